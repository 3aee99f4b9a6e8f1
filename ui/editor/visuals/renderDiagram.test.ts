import { afterEach, describe, expect, it } from "vitest";
import { chartPalette } from "./visualTheme";
import {
  createDiagramRenderer,
  diagramErrorText,
  ganttConfig,
  isGanttSource,
  parsedLineOrigins,
  RenderSuperseded,
  withoutEmbeddedContent,
  type DiagramConfig,
  type DiagramRenderer,
} from "./renderDiagram";

/** Records what the system asks of the renderer; `svgs` are handed out in turn. */
function stubRenderer(svgs: string[] = [], parseError?: Error) {
  const calls = {
    configs: [] as DiagramConfig[],
    parsed: [] as string[],
    rendered: [] as [string, string][],
    containers: [] as (Element | undefined)[],
    onParse: undefined as (() => void) | undefined,
    onRender: undefined as (() => void) | undefined,
  };
  const renderer: DiagramRenderer = {
    initialize: (config) => void calls.configs.push(config),
    parse: async (text) => {
      calls.parsed.push(text);
      calls.onParse?.();
      if (parseError) throw parseError;
      return {};
    },
    render: async (id, text, container) => {
      calls.rendered.push([id, text]);
      calls.containers.push(container);
      calls.onRender?.();
      return { svg: svgs.shift() ?? `<svg id="${id}"><g/></svg>` };
    },
  };
  return { renderer, calls };
}

afterEach(() => {
  document.body.innerHTML = "";
});

describe("createDiagramRenderer", () => {
  it("numbers renders fv-mmd-1, fv-mmd-2, … across calls and renders again when the SVG holds no group", async () => {
    const { renderer, calls } = stubRenderer(["<svg></svg>", "<svg>second</svg>", "<svg><g></g></svg>"]);
    const render = createDiagramRenderer(async () => renderer);
    expect(await render("graph TD; A-->B")).toBe("<svg>second</svg>");
    expect(await render("graph TD; B-->C")).toBe("<svg><g></g></svg>");
    expect(calls.rendered).toEqual([
      ["fv-mmd-1", "graph TD; A-->B"],
      ["fv-mmd-2", "graph TD; A-->B"],
      ["fv-mmd-3", "graph TD; B-->C"],
    ]);
  });

  it("checks the syntax first and renders nothing when it fails", async () => {
    const { renderer, calls } = stubRenderer([], new Error("Parse error on line 1:\ngraph TD; A-->\n---^"));
    const render = createDiagramRenderer(async () => renderer);
    await expect(render("graph TD; A-->")).rejects.toThrow("Parse error on line 1:");
    expect(calls.parsed).toEqual(["graph TD; A-->"]);
    expect(calls.rendered).toEqual([]);
  });

  it("loads the renderer once, and keeps failing with a failed load", async () => {
    let loads = 0;
    const failing = createDiagramRenderer(async () => {
      loads++;
      throw new Error("chunk failed to load");
    });
    await expect(failing("a")).rejects.toThrow("chunk failed to load");
    await expect(failing("b")).rejects.toThrow("chunk failed to load");
    expect(loads).toBe(1);

    const { renderer } = stubRenderer();
    let goodLoads = 0;
    const working = createDiagramRenderer(async () => {
      goodLoads++;
      return renderer;
    });
    await Promise.all([working("a"), working("b")]);
    expect(goodLoads).toBe(1);
  });

  it("initialises the renderer on every render, strict, with the base theme and the app's colours and font", async () => {
    const app = document.createElement("div");
    app.className = "app dark";
    app.style.setProperty("--foreground", "#fafafa");
    app.style.setProperty("--font-ui", "Test Sans, sans-serif");
    document.body.appendChild(app);
    const { renderer, calls } = stubRenderer();
    const render = createDiagramRenderer(async () => renderer);
    await render("a");
    app.classList.replace("dark", "light");
    await render("b");

    expect(calls.configs).toHaveLength(2);
    const [dark, light] = calls.configs as [DiagramConfig, DiagramConfig];
    expect(dark).toMatchObject({
      startOnLoad: false,
      securityLevel: "strict",
      theme: "base",
      layout: "dagre",
      fontFamily: "Test Sans, sans-serif",
      themeVariables: { darkMode: true, fontFamily: "Test Sans, sans-serif", fontSize: "14px" },
    });
    const variables = dark.themeVariables;
    expect(variables.primaryTextColor).toBe(variables.textColor);
    expect(variables.primaryColor).toBe(variables.secondaryColor);
    expect(variables.tertiaryColor).toBe(variables.background);
    expect([1, 2, 3, 4, 5, 6, 7, 8].map((n) => variables[`pie${n}`])).toEqual(chartPalette(true));
    expect(light.themeVariables.darkMode).toBe(false);
    expect(light.themeVariables.pie1).toBe(chartPalette(false)[0]);
  });
});

describe("a render given up for a newer text", () => {
  // Where the render is told its text is out of date, and what it must have done by the end.
  it.each([
    ["before it starts", "before", { parsed: 0, rendered: 0 }],
    ["while the syntax is checked", "parse", { parsed: 1, rendered: 0 }],
    ["while the picture is drawn", "render", { parsed: 1, rendered: 1 }],
  ] as const)("stops %s and fails as superseded, not as a diagram error", async (_when, at, counts) => {
    const { renderer, calls } = stubRenderer();
    const render = createDiagramRenderer(async () => renderer);
    const superseded = new AbortController();
    if (at === "before") superseded.abort();
    if (at === "parse") calls.onParse = () => superseded.abort();
    if (at === "render") calls.onRender = () => superseded.abort();

    await expect(render("graph TD; A-->B", superseded.signal)).rejects.toBeInstanceOf(RenderSuperseded);
    expect({ parsed: calls.parsed.length, rendered: calls.rendered.length }).toEqual(counts);
    // The next render, of the newer text, goes ahead as usual.
    expect(await render("graph TD; B-->C")).toContain("<g");
  });

  it("lets the next diagram through when a given-up render never finishes", async () => {
    const { renderer, calls } = stubRenderer();
    const render = createDiagramRenderer(async () => renderer);
    const plainRender = renderer.render;
    const superseded = new AbortController();
    // The renderer's step waits for ever once its box has left the page.
    renderer.render = (id, text) => {
      calls.rendered.push([id, text]);
      superseded.abort();
      return new Promise(() => {});
    };
    await expect(render("graph TD; A-->B", superseded.signal)).rejects.toBeInstanceOf(RenderSuperseded);
    renderer.render = plainRender;
    expect(await render("graph TD; B-->C")).toContain("<g");
  });

  it("draws in a box of its own that leaves the page when the render is given up, and after every render", async () => {
    const { renderer, calls } = stubRenderer();
    const render = createDiagramRenderer(async () => renderer);
    const seen: { connected: boolean; sandboxed: boolean }[] = [];
    const look = (box: Element | undefined) =>
      seen.push({ connected: !!box?.isConnected, sandboxed: !!box?.parentElement?.matches(".fv-visual-sandbox") });
    const superseded = new AbortController();
    calls.onRender = () => {
      look(calls.containers.at(-1));
      superseded.abort();
      look(calls.containers.at(-1));
    };
    await expect(render("a", superseded.signal)).rejects.toBeInstanceOf(RenderSuperseded);
    // In the out-of-sight box while drawing, taken out the moment it is given up: the
    // renderer's remaining steps measure nothing on the page.
    expect(seen).toEqual([
      { connected: true, sandboxed: true },
      { connected: false, sandboxed: false },
    ]);

    calls.onRender = undefined;
    await render("b");
    const box = calls.containers.at(-1);
    expect(box).toBeInstanceOf(HTMLElement);
    expect(box?.isConnected).toBe(false);
    expect(document.querySelector(".fv-visual-sandbox")?.childElementCount).toBe(0);
  });
});

describe("diagramErrorText", () => {
  const sixLines = "graph TD\n  A --> B\n  B --> C\n  C --> D\n  D --> E\n  E -->";
  // The renderer's own messages for these sources.
  const atEnd = "Parse error on line 7:\n...D  D --> E  E -->\n--------------------^\nExpecting 'AMP', 'COLON', 'NODE_STRING', got 'EOF'";
  it.each([
    ["a text that ends too soon, on its last line", sixLines, atEnd, "Parse error on line 6: Expecting 'AMP', 'COLON', 'NODE_STRING', got 'EOF'"],
    [
      "an error inside the text",
      "sequenceDiagram\n  participant App\n  App->>API Request\n  API-->>App: Response",
      "Parse error on line 3:\n...  App->>API Request  API-->>App: Respo\n----------------------^\nExpecting 'TXT', got 'NEWLINE'",
      "Parse error on line 3: Expecting 'TXT', got 'NEWLINE'",
    ],
    [
      "a text under a front-matter block, counted from the block's first line",
      "---\ntitle: x\n---\ngraph TD\n  A --> B\n  B --> ",
      "Parse error on line 4:\n...  A --> B  B --> \n--------------------^\nExpecting 'AMP', got 'EOF'",
      "Parse error on line 6: Expecting 'AMP', got 'EOF'",
    ],
    [
      "a text after a directive and comment lines",
      "%%{init: {}}%%\n%% a note\ngraph TD\n  A --> B\n  B -->\n  C --> D",
      "Parse error on line 4:\n...B  B -->  C --> D\n-----------^\nExpecting 'AMP', got 'NODE_STRING'",
      "Parse error on line 6: Expecting 'AMP', got 'NODE_STRING'",
    ],
    [
      "a one-line message with line and column",
      'pie showData\n  title Share\n  "A" : 45\n  "B" : x',
      "Parsing failed: Lexer error on line 4, column 9: unexpected character: ->x<- at offset: 46. Parse error on line 4, column 10: Expecting token of type 'NUMBER_PIE'",
      "Parsing failed: Lexer error on line 4, column 9: unexpected character: ->x<- at offset: 46. Parse error on line 4, column 10: Expecting token of type 'NUMBER_PIE'",
    ],
    [
      "a message without a line",
      "graph",
      "No diagram type detected matching given configuration for text: graph",
      "No diagram type detected matching given configuration for text: graph",
    ],
  ])("tells %s", (_, source, message, shown) => {
    expect(diagramErrorText(new Error(message), source)).toBe(shown);
  });

  it.each([
    ["a flowchart that ends too soon", "graph TD\n  A --> B\n  B --> C\n  C --> D\n  D --> E\n  E -->", 6],
    ["a sequence message without its colon", "sequenceDiagram\n  participant App\n  App->>API Request\n  API-->>App: Response", 3],
    ["a flowchart under front matter", "---\ntitle: Plan\n---\ngraph TD\n  A --> B\n  B -->", 6],
    ["a flowchart after a directive and a comment", "%%{init: {}}%%\n%% the plan\ngraph TD\n  A --> B\n  B -->", 5],
    ["a pie with a word for a number", 'pie showData\n  title Share\n  "A" : 45\n  "B" : x', 4],
  ])("counts the renderer's own message in the lines as typed: %s", async (_, source, line) => {
    const renderer = (await import("mermaid")).default;
    renderer.initialize({ startOnLoad: false });
    const failure = await renderer.parse(source).then(
      () => undefined,
      (error: unknown) => error,
    );
    const shown = diagramErrorText(failure, source);
    expect(shown).toMatch(new RegExp(`line ${line}\\b`));
    expect(shown).not.toMatch(/:$/);
    expect(shown).not.toContain("\n");
  });

  it("takes any thrown value", () => {
    expect(diagramErrorText({ message: "No diagram type detected\n" }, "x")).toBe("No diagram type detected");
    expect(diagramErrorText("plain text", "x")).toBe("plain text");
  });

  it("maps the lines the renderer parses to the lines as typed", () => {
    expect(parsedLineOrigins("graph TD\n  A-->B")).toEqual([1, 2]);
    expect(parsedLineOrigins("\n\n%% note\ngraph TD\n\n  A-->B")).toEqual([4, 5, 6]);
    expect(parsedLineOrigins("---\nconfig:\n  theme: dark\n---\ngantt\n  title T")).toEqual([5, 6]);
  });
});

describe("the Gantt layout", () => {
  it.each([
    ["gantt\n  title Plan", true],
    ["  gantt", true],
    ["%%{init: {}}%%\n%% plan\ngantt\n  title Plan", true],
    ["---\ntitle: Plan\n---\ngantt", true],
    ["graph TD\n  gantt --> B", false],
    ["ganttish", false],
    ["", false],
  ])("tells a Gantt source: %j is %j", (source, gantt) => {
    expect(isGanttSource(source)).toBe(gantt);
  });

  it("is drawn as wide as the block shows it, or at the renderer's own width when that is unknown", () => {
    expect(ganttConfig(712.4).useWidth).toBe(712);
    for (const width of [undefined, Number.NaN, 0, 120]) expect(ganttConfig(width)).not.toHaveProperty("useWidth");
    expect(ganttConfig(712).fontSize).toBeGreaterThanOrEqual(12);
  });
});

describe("withoutEmbeddedContent", () => {
  it("takes out what would load or run and keeps the drawing", () => {
    const svg =
      '<svg id="fv-mmd-1"><g class="node" onclick="run()">' +
      '<foreignObject><div><span><p><img src="x" onerror="window.ran=1">Label</p></span></div></foreignObject>' +
      '<a href="javascript:run()"><text>Go</text></a><image href="https://example.org/pixel.png"/>' +
      '<use href="#marker"/></g></svg>';
    const clean = withoutEmbeddedContent(svg);
    expect(clean).not.toMatch(/<img|<image|onerror|onclick|javascript:/i);
    expect(clean).toContain("<p>Label</p>");
    expect(clean).toContain('<use href="#marker">');
    expect(clean).toContain("<text>Go</text>");
  });

  it("is applied to every rendered picture", async () => {
    const { renderer } = stubRenderer(['<svg><g><foreignObject><img src="x"></foreignObject></g></svg>']);
    const render = createDiagramRenderer(async () => renderer);
    expect(await render("a")).toBe("<svg><g><foreignObject></foreignObject></g></svg>");
  });
});
