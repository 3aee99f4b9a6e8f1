import { Fragment, memo, useMemo, type CSSProperties, type ReactNode } from "react";
import { useTranslation, type Translate } from "../../foundations/LanguageContext";
import { pluralKey, type AnyKey } from "../../foundations/translate";
import { blockProp, inlineContent, unsupportedTypes, KNOWN_BLOCK_TYPES, type Block, type InlineItem, type Styles } from "../document";
import { effectiveHintStyle, hintColor, HintIcon, HINT_STYLES } from "../hintStyles";
import { compareVersions, unchangedBlocks, type BlockChange, type ChangeCounts, type RowChange } from "./compareVersions";
import type { TextPiece } from "./wordDiff";
import "./historyPreview.css";

// A version of a page drawn read-only, on its own or with the changes the
// current page made to it. It is drawn by its own small renderer rather than an
// editor: nothing in it can be edited or focused for typing, links do not
// navigate, and a long page costs one pass of plain elements.

export type HistoryPreviewMode = "changes" | "version";

export interface HistoryPreviewProps {
  /** The stored version to show. */
  version: readonly Block[];
  /** The page as it is now; in "changes" mode the preview shows how it differs from `version`. */
  current: readonly Block[];
  mode: HistoryPreviewMode;
  /** The translation to use; the interface language's by default. */
  translate?: Translate;
}

/** "3 changes (1 added, 2 removed)", or "No changes". */
export function changeSummary(counts: ChangeCounts, t: Translate): string {
  const total = counts.added + counts.removed + counts.moved + counts.changed;
  if (total === 0) return t("history.noChanges");
  const parts = (
    [
      ["added", "history.countAdded"],
      ["removed", "history.countRemoved"],
      ["moved", "history.countMoved"],
      ["changed", "history.countChanged"],
    ] as const
  )
    .filter(([kind]) => counts[kind] > 0)
    .map(([kind, key]) => t(key, { count: counts[kind] }));
  return `${t(pluralKey("history.changes", total), { count: total })} (${parts.join(", ")})`;
}

export function HistoryPreview({ version, current, mode, translate }: HistoryPreviewProps) {
  const own = useTranslation().t;
  const t = translate ?? own;
  const comparison = useMemo(() => (mode === "changes" ? compareVersions(version, current) : null), [mode, version, current]);
  const blocks = useMemo(() => comparison?.blocks ?? unchangedBlocks(version), [comparison, version]);
  const unknown = useMemo(() => unsupportedTypes(version), [version]);
  return (
    <section className="fv-history-preview" aria-label={t("history.preview")} data-mode={mode}>
      {comparison && (
        <p className="fv-history-summary" role="status">
          {changeSummary(comparison.counts, t)}
        </p>
      )}
      {unknown.length > 0 && (
        <p className="fv-history-notice" role="note">
          {t("history.unsupported", { types: unknown.join(", ") })}
        </p>
      )}
      <article className="fv-history-doc">
        <BlockList changes={blocks} t={t} />
      </article>
    </section>
  );
}

const LIST_TYPES: ReadonlySet<string> = new Set(["bulletListItem", "numberedListItem", "checkListItem", "toggleListItem"]);

interface ViewProps {
  change: BlockChange;
  t: Translate;
}

/** Blocks in order, with each run of list items of one kind in one list element. */
const BlockList = memo(function BlockList({ changes, t }: { changes: BlockChange[]; t: Translate }) {
  const out: ReactNode[] = [];
  for (let i = 0; i < changes.length;) {
    const type = changes[i]!.block.type;
    if (!LIST_TYPES.has(type)) {
      out.push(<BlockView key={i} change={changes[i]!} t={t} />);
      i++;
      continue;
    }
    const first = i;
    const items: ReactNode[] = [];
    for (; i < changes.length && changes[i]!.block.type === type; i++) items.push(<ListItemView key={i} change={changes[i]!} t={t} />);
    if (type === "numberedListItem") {
      const start = blockProp(changes[first]!.block, "start");
      out.push(
        <ol key={first} className="fv-history-list" start={typeof start === "number" ? start : undefined}>
          {items}
        </ol>,
      );
    } else {
      out.push(
        <ul
          key={first}
          className={`fv-history-list fv-history-list-${type === "checkListItem" ? "check" : type === "toggleListItem" ? "toggle" : "bullet"}`}
        >
          {items}
        </ul>,
      );
    }
  }
  return <>{out}</>;
});

const MARKS = {
  added: "history.markAdded",
  removed: "history.markRemoved",
  moved: "history.markMoved",
  changed: "history.markChanged",
} as const;

/** What a screen reader hears before a block that differs: "added", "changed, moved". */
function markerText(change: BlockChange, t: Translate): string {
  if (change.kind === "unchanged") return "";
  const words = [t(MARKS[change.kind])];
  if (change.kind === "changed" && change.moved) words.push(t("history.markMoved"));
  return words.join(", ");
}

// Props whose change the preview shows in place: the text of a caption, diagram or chart,
// a replaced picture, the check box.
const SHOWN_PROPS: ReadonlySet<string> = new Set(["url", "caption", "source", "spec", "checked"]);

/** What a changed block's marked text cannot show: a new block type, another look, a check mark. */
export function changeNotes(change: BlockChange): AnyKey[] {
  if (change.kind !== "changed" || !change.older) return [];
  if (change.members.includes("type")) return ["history.noteType"];
  const notes: AnyKey[] = [];
  if (change.props.includes("checked")) notes.push(blockProp(change.block, "checked") === true ? "history.noteChecked" : "history.noteUnchecked");
  const textSame = change.rows ? change.rows.every((row) => row.kind === "same") : (change.text ?? []).every((piece) => piece.kind === "same");
  if (change.props.some((name) => !SHOWN_PROPS.has(name)) || (change.members.includes("content") && textSame)) notes.push("history.noteFormat");
  return notes;
}

function Notes({ change, t }: ViewProps) {
  const notes = changeNotes(change);
  if (notes.length === 0) return null;
  return <span className="fv-history-note">{notes.map((key) => t(key)).join(" · ")}</span>;
}

function Marker({ change, t }: ViewProps) {
  const text = markerText(change, t);
  return text ? <span className="fv-history-sr">{text}: </span> : null;
}

/** Added and removed blocks stand in ins and del as a whole, so that they are struck or marked as one. */
function Whole({ kind, children }: { kind: BlockChange["kind"]; children: ReactNode }) {
  if (kind === "added") return <ins className="fv-history-whole">{children}</ins>;
  if (kind === "removed") return <del className="fv-history-whole">{children}</del>;
  return <>{children}</>;
}

function blockClass(change: BlockChange, base: string): string {
  return `${base} fv-history-${change.kind}${change.kind === "changed" && change.moved ? " fv-history-moved-too" : ""}`;
}

const BlockView = memo(function BlockView({ change, t }: ViewProps) {
  return (
    <div className={blockClass(change, "fv-history-block")} data-change={change.kind}>
      <Marker change={change} t={t} />
      <Whole kind={change.kind}>
        <BlockBody change={change} t={t} />
      </Whole>
      <Notes change={change} t={t} />
      {change.children.length > 0 && (
        <div className="fv-history-children">
          <BlockList changes={change.children} t={t} />
        </div>
      )}
    </div>
  );
});

const ListItemView = memo(function ListItemView({ change, t }: ViewProps) {
  const block = change.block;
  return (
    <li className={blockClass(change, "fv-history-item")} data-change={change.kind}>
      <Marker change={change} t={t} />
      <Whole kind={change.kind}>
        {block.type === "checkListItem" && (
          <input type="checkbox" className="fv-history-checkbox" checked={blockProp(block, "checked") === true} disabled readOnly />
        )}
        <span className="fv-history-text">
          <TextOf change={change} t={t} />
        </span>
      </Whole>
      <Notes change={change} t={t} />
      {change.children.length > 0 && <BlockList changes={change.children} t={t} />}
    </li>
  );
});

/** A block's text: word by word when it changed, else its inline items with their styles. */
function TextOf({ change, t }: ViewProps) {
  if (change.text) return <Pieces pieces={change.text} t={t} />;
  return <Inline items={inlineContent(change.block) ?? []} t={t} />;
}

function Pieces({ pieces, t }: { pieces: TextPiece[]; t: Translate }) {
  return (
    <>
      {pieces.map((piece, i) =>
        piece.kind === "same" ? (
          piece.text
        ) : piece.kind === "added" ? (
          <ins key={i} className="fv-history-ins">
            <span className="fv-history-sr">{t("history.markAdded")}: </span>
            {piece.text}
          </ins>
        ) : (
          <del key={i} className="fv-history-del">
            <span className="fv-history-sr">{t("history.markRemoved")}: </span>
            {piece.text}
          </del>
        ),
      )}
    </>
  );
}

function styled(text: string, styles: Styles | undefined): ReactNode {
  let node: ReactNode = text;
  if (!styles) return node;
  if (styles.code) node = <code>{node}</code>;
  if (styles.superscript) node = <sup>{node}</sup>;
  if (styles.subscript) node = <sub>{node}</sub>;
  if (styles.strike) node = <s>{node}</s>;
  if (styles.underline) node = <u>{node}</u>;
  if (styles.italic) node = <em>{node}</em>;
  if (styles.bold) node = <strong>{node}</strong>;
  return node;
}

function Inline({ items, t }: { items: InlineItem[]; t: Translate }) {
  return (
    <>
      {items.map((item, i) => {
        if (typeof item !== "object" || item === null) return null;
        if (item.type === "text") {
          const run = item as { text?: unknown; styles?: Styles };
          return <Fragment key={i}>{styled(typeof run.text === "string" ? run.text : "", run.styles)}</Fragment>;
        }
        if (item.type === "link") {
          // Not an anchor: a followed link would take the whole window away from the app.
          const link = item as { href?: unknown; content?: unknown };
          const runs = Array.isArray(link.content) ? (link.content as InlineItem[]) : [];
          return (
            <span key={i} className="fv-history-link" title={typeof link.href === "string" ? link.href : undefined}>
              <Inline items={runs} t={t} />
            </span>
          );
        }
        if (item.type === "pageLink") {
          const props = (item as { props?: { label?: unknown } }).props;
          const label = typeof props?.label === "string" && props.label !== "" ? props.label : t("pageLink.untitled");
          return (
            <span key={i} className="fv-history-pagelink">
              {label}
            </span>
          );
        }
        return null;
      })}
    </>
  );
}

function headingLevel(block: Block): 1 | 2 | 3 | 4 | 5 | 6 {
  const level = Number(blockProp(block, "level"));
  return (Number.isInteger(level) ? Math.min(6, Math.max(1, level)) : 1) as 1 | 2 | 3 | 4 | 5 | 6;
}

const MEDIA_LABELS: Record<string, string> = { image: "history.image", video: "history.video", audio: "history.audio", file: "history.file" };

function BlockBody({ change, t }: ViewProps) {
  const block = change.block;
  const text = <TextOf change={change} t={t} />;
  switch (block.type) {
    case "paragraph":
      return <p className="fv-history-text">{text}</p>;
    case "heading": {
      const Tag = `h${headingLevel(block)}` as const;
      return <Tag className="fv-history-text">{text}</Tag>;
    }
    case "quote":
      return <blockquote className="fv-history-text">{text}</blockquote>;
    case "codeBlock":
      return (
        <pre className="fv-history-code" data-language={String(blockProp(block, "language") ?? "")}>
          <code>{text}</code>
        </pre>
      );
    case "divider":
      return <hr className="fv-history-divider" />;
    case "hint": {
      const style = effectiveHintStyle(blockProp(block, "style"));
      const label = HINT_STYLES.find((entry) => entry.style === style)!.label;
      return (
        <div
          className="fv-history-hint"
          data-hint-style={style}
          role="note"
          aria-label={t(label)}
          style={{ "--fv-hint-color": hintColor(style) } as CSSProperties}
        >
          <HintIcon style={style} size={16} />
          <div className="fv-history-text">{text}</div>
        </div>
      );
    }
    case "diagram":
    case "chart": {
      const label = t(block.type === "diagram" ? "visuals.diagramTitle" : "visuals.chartTitle");
      const source = String(blockProp(block, block.type === "diagram" ? "source" : "spec") ?? "");
      return (
        <figure className="fv-history-source" aria-label={label}>
          <figcaption className="fv-history-label">{label}</figcaption>
          <pre className="fv-history-code">
            <code>{change.text ? <Pieces pieces={change.text} t={t} /> : source}</code>
          </pre>
        </figure>
      );
    }
    case "table":
      return <TableView change={change} t={t} />;
    case "image":
    case "video":
    case "audio":
    case "file":
      return <MediaView change={change} t={t} />;
    default: {
      const label = KNOWN_BLOCK_TYPES.has(block.type) ? block.type : t("history.unknownBlock", { type: block.type });
      return (
        <div className="fv-history-box" role="group" aria-label={label}>
          <span className="fv-history-label">{label}</span>
          {inlineContent(block) && <div className="fv-history-text">{text}</div>}
        </div>
      );
    }
  }
}

function MediaView({ change, t }: ViewProps) {
  const block = change.block;
  const url = String(blockProp(block, "url") ?? "");
  const name = String(blockProp(block, "name") ?? "");
  const caption = String(blockProp(block, "caption") ?? "");
  const label = t(MEDIA_LABELS[block.type]!);
  const olderUrl = change.kind === "changed" && change.older ? String(blockProp(change.older, "url") ?? "") : url;
  const picture = (source: string) => (
    <img className="fv-history-image" src={source} alt={caption || name || label} loading="lazy" decoding="async" />
  );
  let shown: ReactNode;
  if (block.type !== "image" || url === "") {
    shown = (
      <span className="fv-history-label">
        {label}
        {name ? `: ${name}` : ""}
      </span>
    );
  } else if (olderUrl !== url && olderUrl !== "") {
    // A replaced picture: the one the version had, then the one the page has now.
    shown = (
      <>
        <del className="fv-history-del">
          <span className="fv-history-sr">{t("history.markRemoved")}: </span>
          {picture(olderUrl)}
        </del>
        <ins className="fv-history-ins">
          <span className="fv-history-sr">{t("history.markAdded")}: </span>
          {picture(url)}
        </ins>
      </>
    );
  } else {
    shown = picture(url);
  }
  return (
    <figure className="fv-history-media" aria-label={label}>
      {shown}
      {(caption !== "" || (change.text?.length ?? 0) > 0) && (
        <figcaption className="fv-history-text">{change.text ? <Pieces pieces={change.text} t={t} /> : caption}</figcaption>
      )}
    </figure>
  );
}

interface ShownCell {
  kind: RowChange["kind"];
  content: ReactNode;
}

function TableView({ change, t }: ViewProps) {
  const content = change.block.content;
  const table = typeof content === "object" && content !== null && !Array.isArray(content) ? content : undefined;
  const headerCols = typeof table?.headerCols === "number" ? table.headerCols : 0;
  let rows: { kind: RowChange["kind"]; header: boolean; cells: ShownCell[] }[];
  if (change.rows) {
    rows = change.rows.map((row) => ({
      kind: row.kind,
      header: row.header,
      cells: row.cells.map((cell) => ({
        kind: cell.kind,
        content: cell.kind === "same" ? cell.text.map((piece) => piece.text).join("") : <Pieces pieces={cell.text} t={t} />,
      })),
    }));
  } else {
    const headerRows = typeof table?.headerRows === "number" ? table.headerRows : 0;
    rows = (Array.isArray(table?.rows) ? table.rows : []).map((row, index) => ({
      kind: "same",
      header: index < headerRows,
      cells: (Array.isArray(row?.cells) ? row.cells : []).map((cell) => {
        const items = Array.isArray(cell) ? (cell as InlineItem[]) : Array.isArray(cell?.content) ? cell.content : [];
        return { kind: "same", content: <Inline items={items} t={t} /> };
      }),
    }));
  }
  return (
    <div className="fv-history-table-wrap">
      <table className="fv-history-table">
        <tbody>
          {rows.map((row, r) => (
            <tr key={r} className={`fv-history-row-${row.kind}`} data-change={row.kind === "same" ? undefined : row.kind}>
              {row.cells.map((cell, c) => {
                const Cell = row.header || c < headerCols ? "th" : "td";
                return (
                  <Cell key={c} className={`fv-history-cell-${cell.kind}`}>
                    {cell.content}
                  </Cell>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
