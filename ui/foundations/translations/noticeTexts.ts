// Notices at the bottom of the window: results of exports, moves to the bin and imports.
const en = {
  "notice.region": "Notifications",
  "notice.dismiss": "Dismiss",
  "notice.cancel": "Cancel",
  "notice.undo": "Undo",
  "notice.titleFollowsHeading":
    "This page takes its title from its first heading, which holds more than text: change the heading to rename the page.",
  "notice.showInFolder": "Show in folder",
  "notice.exportedTo": "Exported to {path}",
  "notice.movedToBin": 'Moved "{title}" to the bin',
  "notice.importedOne": 'Imported "{title}"',
  "notice.importedOther": 'Imported "{title}" as {count} pages',
  "notice.importFailed": 'Could not import "{name}": {reason}',
  "notice.importing": 'Importing "{name}"…',
  "notice.importingPages": 'Importing "{name}": page {done} of {total}',
  "notice.importingFiles": 'Importing "{name}": file {done} of {total}',
  "notice.saving": 'Saving "{name}": page {done} of {total}',
  "notice.importCancelled": 'Import of "{name}" cancelled',
};

const de: Record<keyof typeof en, string> = {
  "notice.region": "Benachrichtigungen",
  "notice.dismiss": "Schließen",
  "notice.cancel": "Abbrechen",
  "notice.undo": "Rückgängig",
  "notice.titleFollowsHeading":
    "Diese Seite nimmt ihren Titel aus ihrer ersten Überschrift, die mehr als Text enthält: Ändere die Überschrift, um die Seite umzubenennen.",
  "notice.showInFolder": "Im Ordner zeigen",
  "notice.exportedTo": "Exportiert nach {path}",
  "notice.movedToBin": "„{title}“ in den Papierkorb verschoben",
  "notice.importedOne": "„{title}“ importiert",
  "notice.importedOther": "„{title}“ als {count} Seiten importiert",
  "notice.importFailed": "„{name}“ konnte nicht importiert werden: {reason}",
  "notice.importing": "„{name}“ wird importiert …",
  "notice.importingPages": "„{name}“ wird importiert: Seite {done} von {total}",
  "notice.importingFiles": "„{name}“ wird importiert: Datei {done} von {total}",
  "notice.saving": "„{name}“ wird gespeichert: Seite {done} von {total}",
  "notice.importCancelled": "Import von „{name}“ abgebrochen",
};

export const noticeTexts = { en, de };
