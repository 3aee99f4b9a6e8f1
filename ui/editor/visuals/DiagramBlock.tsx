import { createReactBlockSpec } from "@blocknote/react";
import { FLOWCHART_SOURCE } from "../visualDefaults";
import { VisualCard } from "./VisualCard";
import "./visuals.css";

export const diagramBlockSpec = createReactBlockSpec(
  { type: "diagram", propSchema: { source: { default: FLOWCHART_SOURCE } }, content: "none" },
  { render: () => <VisualCard kind="diagram" /> },
);
