// Page history: the version list, the preview of a version and its comparison with the page.
const en = {
  "history.preview": "Page version",
  "history.noChanges": "No changes",
  "history.changesOne": "1 change",
  "history.changesOther": "{count} changes",
  "history.countAdded": "{count} added",
  "history.countRemoved": "{count} removed",
  "history.countMoved": "{count} moved",
  "history.countChanged": "{count} changed",
  "history.markAdded": "added",
  "history.markRemoved": "removed",
  "history.markMoved": "moved",
  "history.markChanged": "changed",
  "history.image": "Image",
  "history.video": "Video",
  "history.audio": "Audio",
  "history.file": "File",
  "history.unknownBlock": "Unknown block ({type})",
  "history.unsupported": "This version holds content this version of Folvane Docs cannot display ({types}). It is shown as far as possible.",
};

const de: Record<keyof typeof en, string> = {
  "history.preview": "Seitenversion",
  "history.noChanges": "Keine Änderungen",
  "history.changesOne": "1 Änderung",
  "history.changesOther": "{count} Änderungen",
  "history.countAdded": "{count} hinzugefügt",
  "history.countRemoved": "{count} entfernt",
  "history.countMoved": "{count} verschoben",
  "history.countChanged": "{count} geändert",
  "history.markAdded": "hinzugefügt",
  "history.markRemoved": "entfernt",
  "history.markMoved": "verschoben",
  "history.markChanged": "geändert",
  "history.image": "Bild",
  "history.video": "Video",
  "history.audio": "Audio",
  "history.file": "Datei",
  "history.unknownBlock": "Unbekannter Block ({type})",
  "history.unsupported":
    "Diese Version enthält Inhalte, die diese Version von Folvane Docs nicht anzeigen kann ({types}). Sie wird so weit wie möglich gezeigt.",
};

export const historyTexts = { en, de };
