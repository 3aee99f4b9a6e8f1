// The quick switcher: part of a title finds a page, which opens.

import { useMemo } from "react";
import { useTranslation } from "../../foundations/LanguageContext";
import type { PageNode } from "../tree";
import { PagePicker } from "./PagePicker";
import { switcherEntries } from "./switcherRank";

export interface QuickSwitcherProps {
  /** The live tree: pages in the bin are not in it, so they are never offered. */
  pages: readonly PageNode[];
  /** Page ids opened lately, newest first. */
  recent: readonly string[];
  /** The chosen page; the switcher is done with it. */
  onOpen: (id: string) => void;
  /** Closed without choosing. */
  onClose: () => void;
}

export function QuickSwitcher({ pages, recent, onOpen, onClose }: QuickSwitcherProps) {
  const { t } = useTranslation();
  const untitled = t("sidebar.untitled");
  const entries = useMemo(() => switcherEntries(pages, untitled), [pages, untitled]);
  const texts = {
    label: t("shortcuts.quickSwitcher"),
    placeholder: t("switcher.placeholder"),
    noMatches: t("switcher.noMatches"),
    hint: t("switcher.hint"),
  };
  // The shell puts the focus back itself, and only when no page was chosen.
  return <PagePicker entries={entries} recent={recent} texts={texts} testId="switcher" onChoose={onOpen} onClose={onClose} returnFocus={false} />;
}
