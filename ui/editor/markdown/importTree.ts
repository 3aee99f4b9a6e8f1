import { translate } from "../../foundations/translate";
import type { Block } from "../document";
import { frontMatterOf } from "./frontMatter";

export interface Section {
  title: string;
  blocks: Block[];
  children: Section[];
}

export interface ImportNode {
  id: string;
  title: string;
  kind: "page" | "folder";
  children: ImportNode[];
}

export interface PendingSave {
  id: string;
  title: string;
  blocks: Block[];
}

export interface ImportTree {
  roots: ImportNode[];
  saves: PendingSave[];
}

export type ImportMapping = "single" | "split";
export type SplitLevel = 1 | 2 | 3;

/**
 * The text a heading contributes to a title. PDF import writes heading content
 * as a plain string; otherwise only text runs count, so a web link adds nothing.
 */
export function headingText(block: Block): string {
  if (typeof block.content === "string") return block.content;
  if (!Array.isArray(block.content)) return "";
  return block.content.map((item) => (item.type === "text" ? String((item as { text?: unknown }).text ?? "") : "")).join("");
}

export function splitAtHeading(blocks: readonly Block[], level: SplitLevel): { lead: Block[]; sections: Section[] } {
  const lead: Block[] = [];
  const sections: Section[] = [];
  for (const block of blocks) {
    if (block.type === "heading" && Number(block.props?.level ?? 1) === level) {
      sections.push({ title: headingText(block).trim() || "Untitled", blocks: [block], children: [] });
    } else {
      (sections.at(-1)?.blocks ?? lead).push(block);
    }
  }
  if (level < 3) {
    for (const section of sections) {
      const deeper = splitAtHeading(section.blocks, (level + 1) as SplitLevel);
      section.blocks = deeper.lead;
      section.children = deeper.sections;
    }
  }
  return { lead, sections };
}

function singleTitle(blocks: readonly Block[], fallback: string): string {
  // Front matter is the file's, not its title: the heading after it names the page.
  const first = blocks[frontMatterOf(blocks) === undefined ? 0 : 1];
  if (first?.type === "heading") {
    const text = headingText(first).trim();
    if (text !== "") return text;
  }
  return fallback;
}

export function buildImportTree(
  blocks: readonly Block[],
  fallbackTitle: string,
  mapping: ImportMapping,
  level: SplitLevel,
  newId: () => string = () => crypto.randomUUID(),
): ImportTree {
  const saves: PendingSave[] = [];
  const page = (title: string, pageBlocks: Block[], sections: Section[]): ImportNode => {
    const id = newId();
    saves.push({ id, title: title || translate("app.untitled"), blocks: pageBlocks });
    const children = sections.map((section) => page(section.title, section.blocks, section.children));
    return { id, title, kind: "page", children };
  };
  if (mapping === "single") return { roots: [page(singleTitle(blocks, fallbackTitle), [...blocks], [])], saves };
  const { lead, sections } = splitAtHeading(blocks, level);
  if (lead.length === 0 && sections.length > 0) {
    return { roots: sections.map((section) => page(section.title, section.blocks, section.children)), saves };
  }
  return { roots: [page(singleTitle(lead, fallbackTitle), lead, sections)], saves };
}
