import { writeZip } from "./zipWriter";

// A minimal .docx writer for test fixtures: paragraphs with a style, a bold run,
// a run font, list numbering (bullets or numbers, by level), an embedded PNG
// picture, or a table.

export interface DocxParagraph {
  style?: string;
  text?: string;
  bold?: string;
  /** The font of the text run (`w:rFonts`). */
  font?: string;
  /** List numbering on the paragraph itself: level 0 is the top; `indent` is a direct left indent in twips. */
  list?: { level: number; ordered?: boolean; indent?: number };
  imagePng?: Uint8Array;
}

export interface DocxTable {
  rows: string[][];
  /** The first row repeats as a header row on each page (`w:tblHeader`). */
  headerRow?: boolean;
  /** The first row's text is set in bold. */
  boldFirstRow?: boolean;
}

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
const escape = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

const STYLES: Record<string, string> = {
  Title: "Title",
  Quote: "Quote",
  IntenseQuote: "Intense Quote",
  Heading1: "heading 1",
  Heading2: "heading 2",
  HTMLPreformatted: "HTML Preformatted",
  Code: "Code",
  ListBullet: "List Bullet",
  ListBullet2: "List Bullet 2",
};

// Bullets (numId 1) and decimal numbers (numId 2) at three levels. "List Bullet"
// and "List Bullet 2" are list styles as Word builds them in: each has a list of
// its own whose only level (0) names the style, and the paragraphs carry the
// style, not numbering.
const NUMBERING = (() => {
  const level = (index: number, format: string, style?: string) =>
    `<w:lvl w:ilvl="${index}"><w:start w:val="1"/><w:numFmt w:val="${format}"/>${style ? `<w:pStyle w:val="${style}"/>` : ""}<w:lvlText w:val="${format === "bullet" ? "•" : `%${index + 1}.`}"/><w:pPr><w:ind w:left="${720 * (index + 1)}" w:hanging="360"/></w:pPr></w:lvl>`;
  const levels = (format: string) => [0, 1, 2].map((index) => level(index, format)).join("");
  const abstract = (id: number, body: string) => `<w:abstractNum w:abstractNumId="${id}">${body}</w:abstractNum>`;
  const num = (id: number, abstractId: number) => `<w:num w:numId="${id}"><w:abstractNumId w:val="${abstractId}"/></w:num>`;
  return [
    abstract(0, levels("bullet")),
    abstract(1, levels("decimal")),
    abstract(2, level(0, "bullet", "ListBullet")),
    abstract(3, level(0, "bullet", "ListBullet2")),
    num(1, 0),
    num(2, 1),
    num(3, 2),
    num(4, 3),
  ].join("");
})();

const STYLE_NUMBERING: Record<string, number> = { ListBullet: 3, ListBullet2: 4 };

const cell = (text: string, bold: boolean) =>
  `<w:tc><w:p><w:r>${bold ? "<w:rPr><w:b/></w:rPr>" : ""}<w:t xml:space="preserve">${escape(text)}</w:t></w:r></w:p></w:tc>`;

function table({ rows, headerRow, boldFirstRow }: DocxTable): string {
  const body = rows
    .map(
      (row, index) =>
        `<w:tr>${index === 0 && headerRow ? "<w:trPr><w:tblHeader/></w:trPr>" : ""}${row.map((text) => cell(text, index === 0 && !!boldFirstRow)).join("")}</w:tr>`,
    )
    .join("");
  return `<w:tbl><w:tblPr/>${body}</w:tbl>`;
}

function drawing(relId: string): string {
  return `<w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"><wp:extent cx="95250" cy="95250"/><wp:docPr id="1" name="Picture 1" descr="dot"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr><pic:cNvPr id="0" name="dot.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="${relId}"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>`;
}

export function writeDocx(paragraphs: readonly (DocxParagraph | DocxTable)[]): Uint8Array {
  const media: Record<string, Uint8Array> = {};
  const rels: string[] = [
    '<Relationship Id="rIdStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>',
    '<Relationship Id="rIdNumbering" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>',
  ];
  const body = paragraphs
    .map((paragraph, index) => {
      if ("rows" in paragraph) return table(paragraph);
      const style = paragraph.style ? `<w:pStyle w:val="${paragraph.style}"/>` : "";
      const list = paragraph.list
        ? `<w:numPr><w:ilvl w:val="${paragraph.list.level}"/><w:numId w:val="${paragraph.list.ordered ? 2 : 1}"/></w:numPr>${paragraph.list.indent ? `<w:ind w:left="${paragraph.list.indent}" w:hanging="360"/>` : ""}`
        : "";
      const props = style || list ? `<w:pPr>${style}${list}</w:pPr>` : "";
      const font = paragraph.font ? `<w:rPr><w:rFonts w:ascii="${paragraph.font}" w:hAnsi="${paragraph.font}"/></w:rPr>` : "";
      let runs = paragraph.text ? `<w:r>${font}<w:t xml:space="preserve">${escape(paragraph.text)}</w:t></w:r>` : "";
      if (paragraph.bold) runs += `<w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">${escape(paragraph.bold)}</w:t></w:r>`;
      if (paragraph.imagePng) {
        const relId = `rIdImage${index}`;
        media[`word/media/image${index}.png`] = paragraph.imagePng;
        rels.push(
          `<Relationship Id="${relId}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image${index}.png"/>`,
        );
        runs += drawing(relId);
      }
      return `<w:p>${props}${runs}</w:p>`;
    })
    .join("");
  const styles = Object.entries(STYLES)
    .map(([id, name]) => {
      const numbering = STYLE_NUMBERING[id] ? `<w:pPr><w:numPr><w:numId w:val="${STYLE_NUMBERING[id]}"/></w:numPr></w:pPr>` : "";
      return `<w:style w:type="paragraph" w:styleId="${id}"><w:name w:val="${name}"/>${numbering}</w:style>`;
    })
    .join("");
  return writeZip({
    "[Content_Types].xml": `<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/><Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/></Types>`,
    "_rels/.rels": `<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>`,
    "word/_rels/document.xml.rels": `<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">${rels.join("")}</Relationships>`,
    "word/document.xml": `<?xml version="1.0" encoding="UTF-8"?><w:document ${W} ${R}><w:body>${body}</w:body></w:document>`,
    "word/styles.xml": `<?xml version="1.0" encoding="UTF-8"?><w:styles ${W}>${styles}</w:styles>`,
    "word/numbering.xml": `<?xml version="1.0" encoding="UTF-8"?><w:numbering ${W}>${NUMBERING}</w:numbering>`,
    ...media,
  });
}

/** A 1×1 PNG, enough for an image to be carried over. */
export const DOT_PNG = Uint8Array.from(
  atob("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="),
  (char) => char.charCodeAt(0),
);
