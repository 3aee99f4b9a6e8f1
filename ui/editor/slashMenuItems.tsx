import { insertOrUpdateBlockForSlashMenu } from "@blocknote/core";
import { getDefaultReactSlashMenuItems, type DefaultReactSuggestionItem } from "@blocknote/react";
import type { Translate } from "../foundations/LanguageContext";
import { HintIcon } from "./hintStyles";
import type { PageEditorInstance } from "./schema";
import { placeByGroup } from "./slashItems";
import { DEFAULT_CHART_SPEC_TEXT, FLOWCHART_SOURCE } from "./visualDefaults";

type NewBlock = Parameters<typeof insertOrUpdateBlockForSlashMenu<never, never, never>>[1];

/** Puts the cursor at the end of a freshly placed block once it is drawn; blocks without text just get the focus. */
export function focusBlockEnd(editor: PageEditorInstance, blockId: string): void {
  requestAnimationFrame(() => {
    try {
      editor.setTextCursorPosition(blockId, "end");
    } catch {
      // No inline content to put a cursor in.
    }
    editor.focus();
  });
}

function insertItem(editor: PageEditorInstance, block: object) {
  const placed = insertOrUpdateBlockForSlashMenu(editor, block as NewBlock);
  focusBlockEnd(editor, placed.id);
}

export function slashMenuItems(editor: PageEditorInstance, t: Translate): DefaultReactSuggestionItem[] {
  const standard = getDefaultReactSlashMenuItems(editor);
  const basicGroup = editor.dictionary.slash_menu.paragraph.group;
  const ours: DefaultReactSuggestionItem[] = [
    {
      title: t("editor.hintTitle"),
      subtext: t("editor.hintSubtext"),
      group: basicGroup,
      aliases: ["hint", "callout", "admonition", "hinweis", "karte"],
      icon: <HintIcon style="info" size={18} />,
      onItemClick: () => insertItem(editor, { type: "hint", props: { style: "info" } }),
    },
    {
      title: t("visuals.chartTitle"),
      subtext: t("visuals.chartSubtext"),
      group: t("visuals.group"),
      aliases: ["chart", "bar", "line", "pie", "plot", "grafik"],
      icon: <ChartIcon />,
      onItemClick: () => insertItem(editor, { type: "chart", props: { spec: DEFAULT_CHART_SPEC_TEXT } }),
    },
    {
      title: t("visuals.diagramTitle"),
      subtext: t("visuals.diagramSubtext"),
      group: t("visuals.group"),
      aliases: ["diagram", "diagramm", "mermaid", "flowchart", "sequence", "mindmap"],
      icon: <WorkflowIcon />,
      onItemClick: () => insertItem(editor, { type: "diagram", props: { source: FLOWCHART_SOURCE } }),
    },
  ];
  return placeByGroup(standard, ours);
}

const ICON = { width: 18, height: 18, viewBox: "0 0 24 24", fill: "none", stroke: "currentColor", strokeWidth: 2, "aria-hidden": true };

function ChartIcon() {
  return (
    <svg {...ICON}>
      <path d="M3 3v16a2 2 0 0 0 2 2h16" />
      <path d="M18 17V9" />
      <path d="M13 17V5" />
      <path d="M8 17v-3" />
    </svg>
  );
}

function WorkflowIcon() {
  return (
    <svg {...ICON}>
      <rect width="8" height="8" x="3" y="3" rx="2" />
      <path d="M7 11v4a2 2 0 0 0 2 2h4" />
      <rect width="8" height="8" x="13" y="13" rx="2" />
    </svg>
  );
}
