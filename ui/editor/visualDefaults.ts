/** The diagram a new diagram block starts from (the Flowchart template). */
export const FLOWCHART_SOURCE = ["flowchart LR", "  A[Start] --> B{Decision}", "  B -->|Yes| C[Continue]", "  B -->|No| D[Stop]"].join("\n");

export const DEFAULT_CHART_SPEC = {
  type: "bar",
  data: {
    columns: ["Label", "Series A", "Series B"],
    rows: [
      ["Q1", 4, 2],
      ["Q2", 7, 4],
      ["Q3", 5, 6],
    ],
  },
  options: { legend: true },
};

/** A newly inserted chart stores its spec indented, as a person would write it. */
export const DEFAULT_CHART_SPEC_TEXT = JSON.stringify(DEFAULT_CHART_SPEC, null, 2);
