import { INLINE_CONTENT_TYPES, KNOWN_BLOCK_TYPES, PROP_DEFAULTS, type Block, type InlineItem, type TextRun } from "./document";

// A stored page, or a converted one, may hold what the editor component cannot take: a
// member of the wrong kind, a style it has no mark for, an item where only text may
// stand. Such a part is brought into a form the editor holds (the rest is passed on
// as it is, the very same objects), and every change is named, so the caller can
// say what it shows differently from what the file holds. Types this version does
// not know are not touched: those pages are refused whole (`unsupportedTypes`).

export type FitChange = { kind: "style"; name: string } | { kind: "item" } | { kind: "block" };

export interface FittedDocument {
  blocks: Block[];
  changes: FitChange[];
}

const BOOLEAN_STYLES: ReadonlySet<string> = new Set(["bold", "italic", "underline", "strike", "code", "superscript", "subscript"]);
const STRING_STYLES: ReadonlySet<string> = new Set(["textColor", "backgroundColor"]);

// Props the component reads as numbers; any other prop takes the kind of its default.
const NUMBER_PROPS: ReadonlySet<string> = new Set(["start", "previewWidth"]);

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

class Fitter {
  readonly changes: FitChange[] = [];
  private readonly seenIds = new Set<string>();

  note(change: FitChange): void {
    if (!this.changes.some((known) => known.kind === change.kind && (known.kind !== "style" || known.name === (change as { name: string }).name))) {
      this.changes.push(change);
    }
  }

  blocks(list: unknown): Block[] {
    const out: Block[] = [];
    for (const entry of Array.isArray(list) ? list : []) {
      const block = this.block(entry);
      if (block) out.push(block);
    }
    return out;
  }

  private block(entry: unknown): Block | undefined {
    if (!isObject(entry)) {
      this.note({ kind: "block" });
      return undefined;
    }
    let block = entry as unknown as Block;
    const patch: Partial<Record<keyof Block, unknown>> = {};
    let changed = false;
    const set = (member: keyof Block, value: unknown) => {
      patch[member] = value;
      changed = true;
    };

    if (typeof block.type !== "string") {
      // A typeless block is what the component reads as a paragraph; one with nothing to show goes.
      if (typeof block.content !== "string" && !Array.isArray(block.content)) {
        this.note({ kind: "block" });
        return undefined;
      }
      set("type", "paragraph");
      this.note({ kind: "block" });
    }
    const type = (patch.type as string | undefined) ?? block.type;
    if (!KNOWN_BLOCK_TYPES.has(type)) return changed ? ({ ...block, ...patch } as Block) : block;

    // Two blocks of one id would be told apart by the component on its own, renumbering one
    // of them after the page is open: the second gets a fresh id here, before anything is drawn.
    if (typeof block.id === "string" && block.id !== "") {
      if (this.seenIds.has(block.id)) {
        set("id", undefined);
        this.note({ kind: "block" });
      } else {
        this.seenIds.add(block.id);
      }
    }

    const props = this.props(type, block.props);
    if (props !== block.props) set("props", props);

    const content = this.content(type, block.content);
    if (content !== block.content) set("content", content);

    if (block.children !== undefined && !Array.isArray(block.children)) {
      this.note({ kind: "block" });
      set("children", []);
    } else if (Array.isArray(block.children)) {
      const children = this.blocks(block.children);
      if (children.length !== block.children.length || children.some((child, index) => child !== block.children![index])) set("children", children);
    }

    if (!changed) return block;
    block = { ...block, ...patch } as Block;
    for (const member of Object.keys(patch) as (keyof Block)[]) if (patch[member] === undefined) delete block[member];
    return block;
  }

  private props(type: string, props: unknown): Record<string, unknown> | undefined {
    if (props === undefined) return undefined;
    if (!isObject(props)) {
      this.note({ kind: "block" });
      return undefined;
    }
    const defaults = PROP_DEFAULTS[type] ?? {};
    let out: Record<string, unknown> | undefined;
    for (const [name, value] of Object.entries(props)) {
      if (value === undefined) continue;
      const fallback = defaults[name];
      const expected = NUMBER_PROPS.has(name) ? "number" : fallback === undefined ? undefined : typeof fallback;
      let fits = expected === undefined || typeof value === expected;
      if (fits && name === "level" && type === "heading") fits = Number.isInteger(value) && (value as number) >= 1 && (value as number) <= 6;
      if (fits && expected === "number") fits = Number.isFinite(value);
      if (fits) continue;
      out ??= { ...props };
      delete out[name];
      this.note({ kind: "block" });
    }
    return out ?? props;
  }

  private content(type: string, content: unknown): Block["content"] {
    if (content === undefined) return undefined;
    if (type === "table") return this.table(content);
    if (!INLINE_CONTENT_TYPES.has(type)) {
      // Blocks without text of their own: an empty leftover is harmless, anything else cannot be drawn.
      const empty = content === "" || (Array.isArray(content) && content.length === 0);
      if (empty) return content as Block["content"];
      this.note({ kind: "block" });
      return undefined;
    }
    if (typeof content === "string") return content;
    if (!Array.isArray(content)) {
      this.note({ kind: "block" });
      return [];
    }
    return type === "codeBlock" ? this.codeText(content) : this.inline(content);
  }

  /** A code block holds plain text: links and page links in it become their text. */
  private codeText(items: unknown[]): InlineItem[] {
    const fitted = this.inline(items);
    if (!fitted.some((item) => item.type === "link" || item.type === "pageLink")) return fitted;
    this.note({ kind: "item" });
    return fitted.flatMap((item): InlineItem[] => {
      if (item.type === "link") return (item as { content: TextRun[] }).content.map((run) => ({ ...run, styles: {} }));
      if (item.type === "pageLink") {
        const label = (item as { props?: { label?: unknown } }).props?.label;
        return typeof label === "string" && label !== "" ? [{ type: "text", text: label, styles: {} }] : [];
      }
      return [item];
    });
  }

  inline(items: unknown[], inLink = false): InlineItem[] {
    let out: InlineItem[] | undefined;
    items.forEach((entry, index) => {
      const fitted = this.item(entry, inLink);
      if (out === undefined && fitted.length === 1 && fitted[0] === entry) return;
      out ??= items.slice(0, index) as InlineItem[];
      out.push(...fitted);
    });
    return out ?? (items as InlineItem[]);
  }

  private item(entry: unknown, inLink: boolean): InlineItem[] {
    if (typeof entry === "string") {
      // The component reads a bare string as a text run, except inside a link.
      if (!inLink) return [entry as unknown as InlineItem];
      this.note({ kind: "item" });
      return entry === "" ? [] : [{ type: "text", text: entry, styles: {} }];
    }
    if (!isObject(entry) || typeof entry.type !== "string") {
      this.note({ kind: "item" });
      return [];
    }
    if (entry.type === "text") return this.run(entry);
    if (entry.type === "link") return inLink ? this.linkText(entry) : this.link(entry);
    if (entry.type === "pageLink") {
      if (inLink) {
        this.note({ kind: "item" });
        const label = isObject(entry.props) ? entry.props.label : undefined;
        return typeof label === "string" && label !== "" ? [{ type: "text", text: label, styles: {} }] : [];
      }
      return [this.pageLink(entry)];
    }
    return [entry as InlineItem];
  }

  private run(entry: Record<string, unknown>): InlineItem[] {
    if (typeof entry.text !== "string") {
      this.note({ kind: "item" });
      return [];
    }
    const styles = entry.styles;
    if (styles === undefined || styles === null) return [entry as unknown as InlineItem];
    if (!isObject(styles)) {
      this.note({ kind: "item" });
      return [{ ...entry, styles: {} } as unknown as InlineItem];
    }
    let kept: Record<string, unknown> | undefined;
    for (const [name, value] of Object.entries(styles)) {
      if (BOOLEAN_STYLES.has(name) || (STRING_STYLES.has(name) && (typeof value === "string" || value === undefined))) continue;
      kept ??= { ...styles };
      delete kept[name];
      // A colour that is no name is a malformed run; a style of another name is one this version lacks.
      this.note(STRING_STYLES.has(name) ? { kind: "item" } : { kind: "style", name });
    }
    return [kept ? ({ ...entry, styles: kept } as unknown as InlineItem) : (entry as unknown as InlineItem)];
  }

  private link(entry: Record<string, unknown>): InlineItem[] {
    if (typeof entry.href !== "string") {
      // Without a target it is no link: its text stays.
      this.note({ kind: "item" });
      return this.linkText(entry);
    }
    const content = entry.content;
    if (content === undefined || typeof content === "string") return [entry as unknown as InlineItem];
    if (!Array.isArray(content)) {
      this.note({ kind: "item" });
      return [{ ...entry, content: [] } as unknown as InlineItem];
    }
    const runs = this.inline(content, true);
    return [runs === content ? (entry as unknown as InlineItem) : ({ ...entry, content: runs } as unknown as InlineItem)];
  }

  /** The text runs of a link standing where no link can (inside another link, or without a target). */
  private linkText(entry: Record<string, unknown>): InlineItem[] {
    const content = entry.content;
    if (typeof entry.href === "string") this.note({ kind: "item" });
    if (typeof content === "string") return content === "" ? [] : [{ type: "text", text: content, styles: {} }];
    return Array.isArray(content) ? this.inline(content, true) : [];
  }

  private pageLink(entry: Record<string, unknown>): InlineItem {
    const props = entry.props;
    if (props === undefined) return entry as unknown as InlineItem;
    if (!isObject(props)) {
      this.note({ kind: "item" });
      const rest = { ...entry };
      delete rest.props;
      return rest as unknown as InlineItem;
    }
    const bad = ["pageId", "label"].filter((name) => props[name] !== undefined && typeof props[name] !== "string");
    if (bad.length === 0) return entry as unknown as InlineItem;
    this.note({ kind: "item" });
    const fixed = { ...props };
    for (const name of bad) delete fixed[name];
    return { ...entry, props: fixed } as unknown as InlineItem;
  }

  private table(content: unknown): Block["content"] {
    const emptyCell = { type: "tableCell", content: [] };
    if (!isObject(content) || !Array.isArray(content.rows) || content.rows.length === 0) {
      // The component cannot draw a table of no rows: one empty cell stands for it.
      this.note({ kind: "block" });
      const widths = isObject(content) && Array.isArray(content.columnWidths) ? content.columnWidths : [null];
      return { type: "tableContent", columnWidths: widths.length ? widths : [null], rows: [{ cells: [emptyCell] }] } as Block["content"];
    }
    let rowsChanged = false;
    const rows = content.rows.map((row: unknown) => {
      const cells = isObject(row) && Array.isArray(row.cells) ? row.cells : undefined;
      if (!cells || cells.length === 0) {
        rowsChanged = true;
        this.note({ kind: "block" });
        return { cells: [emptyCell] };
      }
      let cellsChanged = false;
      const fitted = cells.map((cell: unknown) => {
        const next = this.cell(cell);
        if (next !== cell) cellsChanged = true;
        return next;
      });
      if (!cellsChanged) return row;
      rowsChanged = true;
      return { ...(row as Record<string, unknown>), cells: fitted };
    });
    let widths = content.columnWidths;
    if (!Array.isArray(widths)) {
      this.note({ kind: "block" });
      widths = [];
    }
    if (!rowsChanged && widths === content.columnWidths) return content as unknown as Block["content"];
    return { ...content, columnWidths: widths, rows } as unknown as Block["content"];
  }

  private cell(cell: unknown): unknown {
    if (typeof cell === "string") return cell;
    if (Array.isArray(cell)) return this.inline(cell);
    if (!isObject(cell)) {
      this.note({ kind: "block" });
      return { type: "tableCell", content: [] };
    }
    let changed: Record<string, unknown> | undefined;
    if (cell.type !== "tableCell") {
      this.note({ kind: "block" });
      changed = { ...cell, type: "tableCell" };
    }
    const content = cell.content;
    if (content !== undefined && typeof content !== "string" && !Array.isArray(content)) {
      this.note({ kind: "block" });
      changed = { ...(changed ?? cell), content: [] };
    } else if (Array.isArray(content)) {
      const fitted = this.inline(content);
      if (fitted !== content) changed = { ...(changed ?? cell), content: fitted };
    }
    if (cell.props !== undefined && !isObject(cell.props)) {
      this.note({ kind: "block" });
      changed = { ...(changed ?? cell) };
      delete changed.props;
    }
    return changed ?? cell;
  }
}

/**
 * The document in a form the editor can hold, with what had to change for it; a
 * document that needed nothing comes back as the very same list of the same blocks.
 */
export function fitDocument(blocks: readonly unknown[]): FittedDocument {
  const fitter = new Fitter();
  const fitted = fitter.blocks(blocks);
  const same = fitted.length === blocks.length && fitted.every((block, index) => block === blocks[index]);
  return { blocks: same ? (blocks as Block[]) : fitted, changes: fitter.changes };
}
