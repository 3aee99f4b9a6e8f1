// The page icons with their names and a few words each, in English and German
// (after the Unicode emoji annotations), so the icon picker can be searched. A
// short table of its own: the editor's full emoji data loads in large pieces per
// language, and the picker offers only these 48.

import { fold } from "./quickSwitcher/switcherRank";

const VS16 = "\uFE0F";

/** Icon, English name and words, German name and words; the first phrase is the name. */
const NAMES: readonly (readonly [string, string, string])[] = [
  ["📄", "page, document, paper, file", "Seite, Dokument, Papier, Blatt, Datei"],
  ["📝", "memo, notes, pencil, write", "Notiz, Papier und Bleistift, schreiben, Memo"],
  ["📘", "blue book, reading, library", "blaues Buch, lesen, Bibliothek"],
  ["📗", "green book, reading, library", "grünes Buch, lesen, Bibliothek"],
  ["📕", "closed book, red book, education", "geschlossenes Buch, rotes Buch, lernen"],
  ["📙", "orange book, reading, library", "orangefarbenes Buch, lesen, Bibliothek"],
  ["📚", "books, library, study, knowledge", "Bücher, Bücherstapel, Bibliothek, lernen, Wissen"],
  ["📖", "open book, reading, manual", "offenes Buch, lesen, Handbuch, Anleitung"],
  ["📁", "folder, file folder, files", "Ordner, Akten, Dateien"],
  ["📂", "open folder, file folder", "geöffneter Ordner, offen, Akten"],
  [`🗂${VS16}`, "card index dividers, tabs, organize", "Karteireiter, Register, ordnen"],
  [`🗃${VS16}`, "card file box, archive, records", "Karteikasten, Archiv, Kartei"],
  [`🗄${VS16}`, "file cabinet, archive, filing", "Aktenschrank, Archiv, Ablage"],
  ["📦", "package, box, delivery, release", "Paket, Päckchen, Kiste, Lieferung"],
  [`🏷${VS16}`, "label, tag, price", "Etikett, Schild, Marke"],
  ["🔖", "bookmark, saved", "Lesezeichen, merken"],
  ["⭐", "star, favourite, favorite, important", "Stern, Favorit, wichtig"],
  ["🔥", "fire, hot, flame, urgent", "Feuer, heiß, Flamme, dringend"],
  ["✨", "sparkles, magic, new", "funkelnde Sterne, Glitzer, Magie, neu"],
  ["💡", "light bulb, idea, tip", "Glühbirne, Idee, Tipp, Licht"],
  ["🎯", "bullseye, target, goal, dart", "Zielscheibe, Ziel, Volltreffer, Darts"],
  ["🚀", "rocket, launch, space, release", "Rakete, Start, Weltraum"],
  [`⚙${VS16}`, "gear, settings, cog, configuration", "Zahnrad, Einstellungen, Konfiguration"],
  ["🔧", "wrench, tool, spanner, fix", "Schraubenschlüssel, Werkzeug, reparieren"],
  [`🛠${VS16}`, "hammer and wrench, tools, build", "Hammer und Schraubenschlüssel, Werkzeug, bauen"],
  ["🧩", "puzzle piece, jigsaw, plugin, extension", "Puzzleteil, Puzzle, Erweiterung"],
  ["🔒", "locked, lock, private, security", "Schloss, geschlossen, privat, Sicherheit"],
  ["🔑", "key, password, access", "Schlüssel, Passwort, Zugang"],
  ["🌐", "globe, web, internet, world", "Globus, Web, Internet, Welt"],
  ["📡", "satellite antenna, signal, network", "Satellitenschüssel, Antenne, Signal, Netzwerk"],
  ["💻", "laptop, computer, code", "Laptop, Computer, Rechner, Code"],
  [`🖥${VS16}`, "desktop computer, monitor, screen", "Desktopcomputer, Bildschirm, Monitor"],
  ["📊", "bar chart, statistics, data, graph", "Balkendiagramm, Statistik, Daten, Diagramm"],
  ["📈", "chart increasing, growth, trend up", "Aufwärtstrend, Wachstum, Diagramm, steigend"],
  ["📉", "chart decreasing, trend down, decline", "Abwärtstrend, Rückgang, Diagramm, fallend"],
  ["🧮", "abacus, calculation, maths, math", "Abakus, Rechnen, Berechnung, Mathe"],
  [`🗓${VS16}`, "spiral calendar, calendar, date, schedule", "Spiralkalender, Kalender, Datum, Termin"],
  ["✅", "check mark, done, complete, task", "Häkchen, erledigt, fertig, Aufgabe"],
  ["❗", "exclamation mark, important, warning", "Ausrufezeichen, wichtig, Warnung"],
  ["❓", "question mark, question, help", "Fragezeichen, Frage, Hilfe"],
  ["💬", "speech balloon, comment, chat, discussion", "Sprechblase, Kommentar, Gespräch, Diskussion"],
  ["📌", "pushpin, pin, pinned", "Reißzwecke, Pinnnadel, angeheftet"],
  ["🧠", "brain, think, knowledge, smart", "Gehirn, denken, Wissen, klug"],
  ["🎨", "artist palette, design, art, colours, colors", "Mischpalette, Design, Kunst, Farben"],
  ["🧪", "test tube, experiment, test, lab", "Reagenzglas, Experiment, Test, Labor"],
  ["🐛", "bug, insect, error, defect", "Raupe, Käfer, Fehler, Bug, Insekt"],
  [`☁${VS16}`, "cloud, weather, online", "Wolke, Wetter, online"],
  ["🏠", "house, home, start", "Haus, Zuhause, Startseite"],
];

export interface IconName {
  icon: string;
  /** The name in the language asked for. */
  name: string;
  /** Name and words of both languages, folded for comparing. */
  words: string[];
}

const split = (text: string) => text.split(",").map((part) => part.trim());

const TABLE = NAMES.map(([icon, en, de]) => ({ icon, en: split(en), de: split(de) }));
const FOLDED = TABLE.map((row) => [...row.en, ...row.de].map(fold));

/** The offered icons, in their order; nine carry the emoji presentation selector so they never draw as text. */
export const PAGE_ICONS: readonly string[] = TABLE.map((row) => row.icon);

/** The icon's name in the language ("en" or "de"); empty for an icon not in the table. */
export function iconName(icon: string, language: string): string {
  const row = TABLE.find((candidate) => candidate.icon === icon);
  if (!row) return "";
  return (language === "de" ? row.de : row.en)[0]!;
}

/**
 * The icons whose name or words hold every word typed, in either language,
 * ignoring case and accents, in the picker's order; all of them for blank text.
 * A typed word matches the start of a word ("idee" finds the light bulb,
 * "ordn" the folders), so a short query does not pick up letters from mid-word.
 */
export function searchIcons(text: string): string[] {
  const typed = fold(text).split(" ").filter(Boolean);
  if (typed.length === 0) return [...PAGE_ICONS];
  return PAGE_ICONS.filter((_, index) => {
    const starts = FOLDED[index]!.flatMap((phrase) => phrase.split(/[^\p{L}\p{N}]+/u));
    return typed.every((word) => starts.some((start) => start.startsWith(word)));
  });
}
