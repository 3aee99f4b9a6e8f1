// "Move to…": the quick switcher's search over the pages and folders a node can
// move into, with the top level first. The node itself and what lies inside it
// are not offered.

import { useMemo } from "react";
import { useTranslation } from "../../foundations/LanguageContext";
import type { PageNode } from "../tree";
import { PagePicker } from "./PagePicker";
import { fold, moveTargets, type SwitcherEntry } from "./switcherRank";

/** The id that stands for the top level among the targets: no node has an empty id. */
export const TOP_LEVEL = "";

export interface MoveToRequest {
  node: PageNode;
  /** The tree when the dialog opened; the move itself runs on the tree current then. */
  pages: readonly PageNode[];
  /** Moves the node under the chosen parent (null: the top level). */
  move: (parentId: string | null) => void;
}

/** The targets offered: the top level, then every page and folder outside the moved node. */
export function moveToEntries(pages: readonly PageNode[], movedId: string, topLevel: string, untitled: string): SwitcherEntry[] {
  const top: SwitcherEntry = { id: TOP_LEVEL, title: topLevel, trail: [], key: fold(topLevel), order: -1, folder: true };
  return [top, ...moveTargets(pages, movedId, untitled)];
}

export function MoveToDialog({ request, onDone }: { request: MoveToRequest; onDone: () => void }) {
  const { t } = useTranslation();
  const { node, pages } = request;
  const topLevel = t("app.moveToTopLevel");
  const untitled = t("sidebar.untitled");
  const entries = useMemo(() => moveToEntries(pages, node.id, topLevel, untitled), [pages, node.id, topLevel, untitled]);
  const texts = {
    label: t("app.moveToTitle", { title: node.title || untitled }),
    placeholder: t("app.moveToPlaceholder"),
    noMatches: t("app.moveToNoMatches"),
    hint: t("app.moveToHint"),
  };
  return (
    <PagePicker
      entries={entries}
      recent={[]}
      texts={texts}
      testId="move-to"
      onChoose={(id) => {
        onDone();
        request.move(id === TOP_LEVEL ? null : id);
      }}
      onClose={onDone}
    />
  );
}
