import { appTexts } from "./appTexts";
import { commonTexts } from "./commonTexts";
import { editorTexts } from "./editorTexts";
import { historyTexts } from "./historyTexts";
import { historyBinTexts } from "./historyBinTexts";
import { historyPanelTexts } from "./historyPanelTexts";
import { mdOptionsCloudTexts } from "./mdOptionsCloudTexts";
import { noticeTexts } from "./noticeTexts";
import { settingsAboutTexts } from "./settingsAboutTexts";
import { shortcutsTexts } from "./shortcutsTexts";
import { sidebarTexts } from "./sidebarTexts";
import { smallGroupsTexts } from "./smallGroupsTexts";
import { topbarTexts } from "./topbarTexts";
import { visualsTexts } from "./visualsTexts";

/** The group tables, in their fixed order. */
export const GROUP_TABLES = [
  commonTexts,
  appTexts,
  sidebarTexts,
  topbarTexts,
  settingsAboutTexts,
  editorTexts,
  mdOptionsCloudTexts,
  smallGroupsTexts,
  visualsTexts,
  shortcutsTexts,
  noticeTexts,
  historyTexts,
  historyBinTexts,
  historyPanelTexts,
] as const;

export const EN = {
  ...commonTexts.en,
  ...appTexts.en,
  ...sidebarTexts.en,
  ...topbarTexts.en,
  ...settingsAboutTexts.en,
  ...editorTexts.en,
  ...mdOptionsCloudTexts.en,
  ...smallGroupsTexts.en,
  ...visualsTexts.en,
  ...shortcutsTexts.en,
  ...noticeTexts.en,
  ...historyTexts.en,
  ...historyBinTexts.en,
  ...historyPanelTexts.en,
};

export type TranslationKey = keyof typeof EN;

export const DE: Record<TranslationKey, string> = {
  ...commonTexts.de,
  ...appTexts.de,
  ...sidebarTexts.de,
  ...topbarTexts.de,
  ...settingsAboutTexts.de,
  ...editorTexts.de,
  ...mdOptionsCloudTexts.de,
  ...smallGroupsTexts.de,
  ...visualsTexts.de,
  ...shortcutsTexts.de,
  ...noticeTexts.de,
  ...historyTexts.de,
  ...historyBinTexts.de,
  ...historyPanelTexts.de,
};
