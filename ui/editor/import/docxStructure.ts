// What the .docx converter reads but does not carry into its HTML on its own:
// list levels given by Word's numbered list styles or by indentation, code set
// in a monospace font or a code style, and a table's header row marked only by
// bold text. Works on the converter's document tree before it writes HTML.

/** The converter's document tree, as far as this reads it. */
export interface DocxElement {
  type: string;
  children?: DocxElement[];
  styleName?: string | null;
  font?: string | null;
  isBold?: boolean;
  isHeader?: boolean;
  value?: string;
  numbering?: { level: string; isOrdered: boolean } | null;
  indent?: { start?: string | null } | null;
}

/** Style names the style map turns into code blocks and inline code. */
export const CODE_PARAGRAPH_STYLE = "fv:code-paragraph";
export const CODE_RUN_STYLE = "fv:code-run";

// "Mono" as a word: "Liberation Mono", "DejaVu Sans Mono", but not "Monotype Corsiva".
const MONOSPACE_FONT =
  /\bmono(space)?\b|courier|consolas|menlo|monaco|lucida console|lucida sans typewriter|source code|fira code|cascadia|inconsolata|andale|fixedsys/i;
const CODE_PARAGRAPH = /code|preformatted|macro text|plain text|verbatim/i;
const CODE_CHARACTER = /code|verbatim|typewriter|keyboard|html sample/i;
// Word's built-in "List Bullet 2", "List Number 3", …: the level lives in the style's name.
const LEVELLED_LIST_STYLE = /^list (bullet|number) ([2-9])$/i;
const HEADING_STYLE = /heading|title/i;
// Word sets list levels half an inch (720 twips) apart.
const LEVEL_STEP = 720;
const MAX_LEVEL = 4;

const textOf = (element: DocxElement): string => (element.type === "text" ? (element.value ?? "") : (element.children ?? []).map(textOf).join(""));

function runsOf(element: DocxElement): DocxElement[] {
  if (element.type === "run") return [element];
  return (element.children ?? []).flatMap(runsOf);
}

const isCodeRun = (run: DocxElement) => MONOSPACE_FONT.test(run.font ?? "") || CODE_CHARACTER.test(run.styleName ?? "");

/** A paragraph all of whose text is in a monospace font or a code character style. */
function isCodeParagraph(paragraph: DocxElement): boolean {
  if (CODE_PARAGRAPH.test(paragraph.styleName ?? "")) return true;
  const runs = runsOf(paragraph).filter((run) => textOf(run).trim() !== "");
  return runs.length > 0 && runs.every(isCodeRun);
}

function markCodeRuns(element: DocxElement): DocxElement {
  if (element.type === "run") return isCodeRun(element) ? { ...element, styleName: CODE_RUN_STYLE } : element;
  return element.children ? { ...element, children: element.children.map(markCodeRuns) } : element;
}

/** List level from a numbered list style's name, or from indentation deeper than the list's first item. */
function listLevel(paragraph: DocxElement, listStart: number | null): DocxElement["numbering"] {
  const numbering = paragraph.numbering;
  const styled = LEVELLED_LIST_STYLE.exec(paragraph.styleName ?? "");
  if (styled) {
    const level = Math.min(MAX_LEVEL, Number(styled[2]) - 1);
    return { level: String(level), isOrdered: numbering?.isOrdered ?? styled[1]!.toLowerCase() === "number" };
  }
  if (!numbering || numbering.level !== "0") return numbering;
  const start = Number(paragraph.indent?.start);
  if (!Number.isFinite(start) || listStart === null) return numbering;
  const level = Math.min(MAX_LEVEL, Math.round((start - listStart) / LEVEL_STEP));
  return level > 0 ? { ...numbering, level: String(level) } : numbering;
}

function transformParagraph(paragraph: DocxElement, inTable: boolean, listStart: number | null): DocxElement {
  const numbering = listLevel(paragraph, listStart);
  const listed = numbering ? { ...paragraph, numbering } : paragraph;
  // List items, headings and table cells keep their kind; their code shows as inline code.
  if (!numbering && !inTable && !HEADING_STYLE.test(paragraph.styleName ?? "") && isCodeParagraph(paragraph)) {
    return { ...paragraph, styleName: CODE_PARAGRAPH_STYLE };
  }
  return markCodeRuns(listed);
}

/** The first row is a header row when it repeats as one, or when all of its text is bold. */
function markHeaderRow(table: DocxElement): DocxElement {
  const rows = table.children ?? [];
  const first = rows[0];
  if (!first || first.type !== "tableRow" || first.isHeader || rows.length < 2) return table;
  const runs = runsOf(first).filter((run) => textOf(run).trim() !== "");
  if (runs.length === 0 || !runs.every((run) => run.isBold)) return table;
  return { ...table, children: [{ ...first, isHeader: true }, ...rows.slice(1)] };
}

function transformChildren(children: readonly DocxElement[], inTable: boolean): DocxElement[] {
  let listStart: number | null = null;
  return children.map((child) => {
    if (child.type === "paragraph") {
      // Indentation is measured from the first item of each run of list paragraphs.
      if (!child.numbering && !LEVELLED_LIST_STYLE.test(child.styleName ?? "")) listStart = null;
      else if (listStart === null)
        listStart = Number.isFinite(Number(child.indent?.start)) && child.indent?.start != null ? Number(child.indent.start) : LEVEL_STEP;
      return transformParagraph(child, inTable, listStart);
    }
    listStart = null;
    return transformElement(child, inTable);
  });
}

function transformElement(element: DocxElement, inTable: boolean): DocxElement {
  const nested = inTable || element.type === "table";
  const transformed = element.children ? { ...element, children: transformChildren(element.children, nested) } : element;
  return element.type === "table" ? markHeaderRow(transformed) : transformed;
}

export function transformDocxDocument(document: DocxElement): DocxElement {
  return transformElement(document, false);
}
