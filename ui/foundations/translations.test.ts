import { describe, expect, it } from "vitest";
import { DE, EN, GROUP_TABLES } from "./translations";

// The keys every language must have, group by group, as the interface uses them.
const KEYS_BY_GROUP: Record<string, string> = {
  common: "language languageAuto languageHint done cancel close loading",
  app:
    "unsupportedTitle unsupportedBody crashTitle crashBody reload menuNewPage menuNewFolder menuImportFile " +
    "menuImportFolder menuExportWorkspace menuImportWorkspace menuSettings menuExpandSidebar menuCollapseSidebar " +
    "menuNewPageInFolder menuNewSubpage menuNewFolderInside menuExportMarkdown menuRename menuMoveToBin " +
    "menuDuplicate menuDuplicateWithSubpages menuMoveTo copySuffix moveToTitle moveToPlaceholder moveToTopLevel " +
    "moveToNoMatches moveToHint pageMenu " +
    "dlgChooseWorkspace dlgImportFile dlgImportFolder dlgExportFolder dlgExportWorkspace dlgChooseWorkspaceZip " +
    "dlgImportWorkspaceDest dlgChooseCover filterDocuments filterMarkdown filterWord filterPdf filterZip filterImage " +
    "untitled newFolderTitle mdImportTitle mdExportTitle welcomeText openWorkspace selectPage createPage clickToDismiss " +
    "indexRebuilt indexUnavailable manifestChanged",
  sidebar:
    "untitled folderName addPageInside addFolderInside rename moveToBin expandSidebar collapseSidebar newPage " +
    "settings openOrSwitchWorkspace noWorkspace noRecentWorkspaces removeFromList openFolder searchPages clearSearch " +
    "noMatches tagged clearTag nothingTagged page folder import importFile importFolder noPagesYet tags bin " +
    "emptyBinHint emptyBinTitle emptyBinMessageOne emptyBinMessageOther deletePermanently empty deletedAt restore " +
    "deleteForever deleteForeverMessage deleteForeverMessageWithChildren dragToResize",
  topbar:
    "appName file view openWorkspaceFolder importWorkspace exportWorkspace cloudBackups importFile settings " +
    "expandSidebar collapseSidebar zoom themeAuto themeLight themeDark toggleTheme lightDark noWorkspace pageOne pageOther",
  settings:
    "title tabAppearance tabMarkdown tabAccount tabAbout theme mode baseColor accent accentDefault customColor saturationValue hue font " +
    "fontHint spellcheck spellcheckHint spellcheckMissing spellcheckMissingAuto editor zoom pageWidth optAuto optLight optDark optNarrow optWide optFull optAsk " +
    "optFolder optCombined optSinglePage optSplit optH1 optH2 optH3 optMarkdown optPlain export exportPageWithSubpages " +
    "exportHint import importFileBecomes importSplitAt importHint paste pasteMarkdownLooking pasteHint cloudAccount " +
    "signedInAs accountFallback signOut signInIntro waitingForBrowser signInRegister accountHint",
  about:
    "version website description thirdParty thirdPartyIntro listGenerated searchPlaceholder loadingNotices noMatch noLicenseFile",
  editor:
    "hintTitle hintSubtext ctxSelectAll ctxInsertBlock ctxHeading1 ctxHeading2 ctxHeading3 ctxParagraph ctxBulletList " +
    "ctxNumberedList ctxQuote ctxCodeBlock ctxHint ctxDeleteBlock ctxImportHere ctxCopyMarkdown ctxExportPage " +
    "dlgImportHere filterDocuments filterMarkdown filterWord filterPdf pasteTitle pasteBody pastePlain pasteMarkdown " +
    "pasteHint untitled pageAdapted pasteAdapted pasteFailed adaptedStyles adaptedName adaptedItems adaptedBlocks",
  mdOptions:
    "folderTitle folderDesc combinedTitle combinedDesc singleTitle singleDesc splitTitle splitDesc splitAt cancel",
  cloud:
    "title signInPitch waitingForBrowser signIn signedInAs refreshList backupTooltip openWorkspaceFirst uploading " +
    "backupNow noBackups restoreTooltip restore deleteTooltip deleteTitle deleteMessage deleteForever " +
    "chooseRestoreFolder sizeMB sizeKB restoring deleting",
  hint: "info success warning danger changeStyle",
  toolbar: "superscript subscript",
  code: "showLineNumbers hideLineNumbers",
  pageLink: "deleted untitled",
  pageHeader: "changeCover removeCover changeIcon removeTag tagPlaceholder addTag addIcon addCover",
  backlinks: "title untitled",
  emoji: "removeIcon search noMatches",
  visuals:
    "group chartTitle chartSubtext diagramTitle diagramSubtext tplFlowchart tplSequence tplMindmap tplState tplEr " +
    "tplGantt tplPie template rendering editDiagram closeEditor done editChart typeBar typeLine typeArea typePie " +
    "typeScatter type values rows series addRow removeLastRow addSeries removeLastSeries legend stacked scatterHint",
  shortcuts:
    "title groupApp groupEditor newPage quickSwitcher searchPages zoomIn zoomOut zoomReset toggleSidebar showShortcuts " +
    "quit close or bold italic underline strike code headings paragraph toggleList numberedList bulletList checkList " +
    "indent selectAll undo redo blockMenu pageLinkMenu emojiMenu",
  switcher: "placeholder noMatches hint",
  searchCount: "one other",
  notice:
    "region dismiss cancel undo showInFolder exportedTo movedToBin importedOne importedOther importFailed importing " +
    "importingPages importingFiles saving importCancelled",
};

const EXPECTED_KEYS = Object.entries(KEYS_BY_GROUP)
  .flatMap(([group, names]) => names.split(" ").map((name) => `${group}.${name}`))
  .sort();

const placeholders = (text: string) => [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();

describe("translation tables", () => {
  it("hold exactly the listed keys in both languages", () => {
    expect(Object.keys(EN).sort()).toEqual(EXPECTED_KEYS);
    expect(Object.keys(DE).sort()).toEqual(EXPECTED_KEYS);
  });

  it("keep each group's keys in its own table, English and German alike", () => {
    const groupsOf = (table: Record<string, string>) => [...new Set(Object.keys(table).map((k) => k.split(".")[0]))];
    expect(GROUP_TABLES.map((table) => groupsOf(table.en))).toEqual([
      ["common"],
      ["app"],
      ["sidebar"],
      ["topbar"],
      ["settings", "about"],
      ["editor"],
      ["mdOptions", "cloud"],
      ["hint", "toolbar", "code", "pageLink", "pageHeader", "backlinks", "emoji"],
      ["visuals"],
      ["shortcuts", "switcher", "searchCount"],
      ["notice"],
    ]);
    for (const table of GROUP_TABLES) expect(Object.keys(table.de).sort()).toEqual(Object.keys(table.en).sort());
  });

  it("use the same placeholders and line breaks in German as in English", () => {
    for (const key of EXPECTED_KEYS) {
      const en = EN[key as keyof typeof EN];
      const de = DE[key as keyof typeof DE];
      expect(de.trim(), key).not.toBe("");
      expect(placeholders(de), key).toEqual(placeholders(en));
      expect(de.split("\n").length, key).toBe(en.split("\n").length);
    }
  });

  it("quote titles and names the German way", () => {
    for (const [key, text] of Object.entries(DE)) {
      expect(text, key).not.toMatch(/"/);
      if (/„/.test(text)) expect(text, key).toMatch(/„\{[a-z]+\}“/);
    }
  });

  it.each([
    ["app.untitled", "Untitled", "Ohne Titel"],
    ["backlinks.untitled", "Untitled", "Ohne Titel"],
    ["app.newFolderTitle", "New Folder", "Neuer Ordner"],
    ["common.languageAuto", "Auto", "Automatisch"],
    [
      "common.languageHint",
      "Auto follows your system language. The editor's own menus switch too.",
      "Automatisch folgt der Systemsprache. Die Menüs des Editors wechseln mit.",
    ],
    ["app.mdImportTitle", 'Import "{title}"', "„{title}“ importieren"],
    ["app.mdExportTitle", 'Export "{title}"', "„{title}“ exportieren"],
    [
      "sidebar.emptyBinMessageOther",
      "Permanently delete {count} items from the bin?\nThis cannot be undone.",
      "{count} Elemente endgültig aus dem Papierkorb löschen?\nDas kann nicht rückgängig gemacht werden.",
    ],
    [
      "sidebar.deleteForeverMessageWithChildren",
      'Permanently delete "{title}" and everything inside it?\nThis cannot be undone.',
      "„{title}“ und alles darin endgültig löschen?\nDas kann nicht rückgängig gemacht werden.",
    ],
    ["sidebar.deletedAt", "Deleted {date}", "Gelöscht am {date}"],
    ["topbar.appName", "Folvane Docs", "Folvane Docs"],
    ["topbar.pageOne", "page", "Seite"],
    ["topbar.pageOther", "pages", "Seiten"],
    ["cloud.sizeMB", "{n} MB", "{n} MB"],
    [
      "cloud.deleteMessage",
      'Permanently delete the backup "{name}" from {date}?\nThis cannot be undone.',
      "Das Backup „{name}“ vom {date} endgültig löschen?\nDas lässt sich nicht rückgängig machen.",
    ],
    ["hint.changeStyle", "{style} hint — click to change style", "Hinweis ({style}) — klicken, um den Stil zu ändern"],
    ["mdOptions.cancel", "CANCEL", "ABBRECHEN"],
    ["emoji.removeIcon", "REMOVE ICON", "ICON ENTFERNEN"],
  ])("%s reads as written in both languages", (key, en, de) => {
    expect(EN[key as keyof typeof EN]).toBe(en);
    expect(DE[key as keyof typeof DE]).toBe(de);
  });
});
