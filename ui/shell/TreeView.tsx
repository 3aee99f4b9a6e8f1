// The page tree in the sidebar. Only the rows in view are drawn, so a
// workspace of many thousand pages scrolls as lightly as a small one. The tree
// comes back scrolled as it was left in its workspace, and follows the open
// page: a page opened from elsewhere is scrolled into sight.

import { memo, useCallback, useEffect, useEffectEvent, useLayoutEffect, useMemo, useRef, useState, type DragEvent } from "react";
import { registerPendingSave } from "../foundations/windowLifecycle";
import { useTranslation } from "../foundations/LanguageContext";
import { dropFiles, hasFiles, type FileImportCallbacks } from "./droppedFiles";
import { PageIcon } from "../foundations/PageIcon";
import { ChevronRightIcon, FolderPlusIcon, PencilIcon, PlusIcon, TrashIcon } from "./icons";
import { dropPosition, isFolder, type DropPosition, type PageNode } from "./tree";
import { flushTreeScroll, rememberedTreeScroll, rememberTreeScroll, scrollToShow } from "./treeFollow";

export const ROW_HEIGHT = 28;
const OVERSCAN = 12;

export interface TreeViewProps extends FileImportCallbacks {
  /** The workspace whose scroll offset the tree keeps. */
  workspacePath: string | null;
  pages: PageNode[];
  selectedId: string | null;
  collapsed: ReadonlySet<string>;
  autoRenameId: string | null;
  onSelect: (node: PageNode) => void;
  onToggleExpand: (id: string) => void;
  onNewPage: (parentId: string | null) => void;
  onNewFolder: (parentId: string | null) => void;
  onRename: (id: string, title: string) => void;
  onDelete: (id: string) => void;
  onMove: (movedId: string, targetId: string, position: DropPosition) => void;
  onContextMenu: (node: PageNode, x: number, y: number) => void;
}

interface Row {
  node: PageNode;
  depth: number;
}

function visibleRows(pages: PageNode[], collapsed: ReadonlySet<string>): Row[] {
  const rows: Row[] = [];
  const walk = (list: PageNode[], depth: number) => {
    for (const node of list) {
      rows.push({ node, depth });
      if (node.children.length && !collapsed.has(node.id)) walk(node.children, depth + 1);
    }
  };
  walk(pages, 0);
  return rows;
}

/** The pointer's offset inside the row, in the row's own pixels whatever the zoom. */
function offsetInRow(event: DragEvent<HTMLElement>, row: HTMLElement): number {
  let y = event.nativeEvent.offsetY;
  for (let element = event.target as HTMLElement | null; element && element !== row;) {
    y += element.offsetTop;
    element = element.offsetParent as HTMLElement | null;
  }
  return y;
}

/** Scrolls the row into sight; a row already in sight leaves the tree where it is. */
function showRow(element: HTMLElement, index: number): void {
  const top = scrollToShow(index, ROW_HEIGHT, element.scrollTop, element.clientHeight);
  if (top !== null) element.scrollTop = top;
}

export function TreeView(props: TreeViewProps) {
  const { pages, collapsed, autoRenameId } = props;
  const { t } = useTranslation();
  const rows = useMemo(() => visibleRows(pages, collapsed), [pages, collapsed]);
  // The row under the pointer. The web view keeps a row hovered after it moved away from under
  // a resting pointer (a page added above it), so the row actions follow the pointer's moves,
  // and when the rows move, the row found again at the pointer's last place.
  const [pointed, setPointed] = useState<string | null>(null);
  const lastPointer = useRef<{ x: number; y: number } | null>(null);
  const pointAgain = () => {
    const at = lastPointer.current;
    const row = at ? document.elementFromPoint(at.x, at.y)?.closest('[data-testid="tree-row"]') : null;
    setPointed(row?.getAttribute("data-id") ?? null);
  };
  const rowsMoved = useEffectEvent(pointAgain);
  useLayoutEffect(() => rowsMoved(), [rows]);
  const scroller = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ top: 0, height: 800 });
  // The same, as last measured, for the effects: reading the box again there
  // would lay out the window in the middle of opening a page.
  const measured = useRef({ top: 0, height: 0 });
  const [renaming, setRenaming] = useState<string | null>(null);
  const [dragged, setDragged] = useState<string | null>(null);
  // Drag events can follow each other before a redraw: the handlers read the id from here.
  const draggedRef = useRef<string | null>(null);
  const [target, setTarget] = useState<{ id: string; position: DropPosition } | null>(null);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const measure = () => {
      measured.current = { top: element.scrollTop, height: element.clientHeight };
      setView({ top: element.scrollTop, height: element.clientHeight || 800 });
    };
    measure();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(element);
    return () => observer?.disconnect();
  }, []);

  // Started from outside (a new folder, the row menu): a new request starts a
  // rename, a redraw of the tree does not.
  const [seenAutoRename, setSeenAutoRename] = useState<string | null>(null);
  if (autoRenameId !== seenAutoRename) {
    setSeenAutoRename(autoRenameId);
    if (autoRenameId !== null && rows.some((row) => row.node.id === autoRenameId)) setRenaming(autoRenameId);
  }
  useEffect(() => {
    const index = renaming === null ? -1 : rows.findIndex((row) => row.node.id === renaming);
    if (scroller.current && index >= 0) showRow(scroller.current, index);
    // Only when a rename starts.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [renaming]);

  // Drawn again (start, after a search, another workspace): back to where the
  // tree was left in this workspace. Then the open page, when it has changed
  // or the tree was drawn anew, is scrolled into sight if it is out of it; it
  // waits for its row when its folders open a moment later.
  const follow = useRef<{ path: string | null; selectedId: string | null; pending: boolean } | null>(null);
  const { workspacePath, selectedId } = props;
  const hasRows = pages.length > 0;
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) {
      follow.current = null;
      return;
    }
    const last = follow.current;
    let pending = last?.pending ?? true;
    if (last === null || last.path !== workspacePath) {
      element.scrollTop = workspacePath === null ? 0 : rememberedTreeScroll(workspacePath);
      measured.current = { top: element.scrollTop, height: element.clientHeight };
      pending = true;
    } else if (last.selectedId !== selectedId) {
      pending = true;
    }
    if (pending && selectedId !== null) {
      const index = rows.findIndex((row) => row.node.id === selectedId);
      const { top, height } = measured.current;
      // Without a height yet there is nothing to show it in: it waits.
      if (index >= 0 && height > 0) {
        const to = scrollToShow(index, ROW_HEIGHT, top, height);
        if (to !== null) {
          element.scrollTop = to;
          measured.current = { top: to, height };
        }
        pending = false;
      }
    }
    follow.current = { path: workspacePath, selectedId, pending };
    const { top, height } = measured.current;
    setView((current) => (current.top === top && current.height === (height || 800) ? current : { top, height: height || 800 }));
  }, [workspacePath, selectedId, rows, hasRows]);

  // The offset is stored once scrolling pauses; what is still waiting goes when the tree or the window does.
  useEffect(() => {
    window.addEventListener("pagehide", flushTreeScroll);
    const unregister = registerPendingSave(flushTreeScroll);
    return () => {
      window.removeEventListener("pagehide", flushTreeScroll);
      unregister();
      flushTreeScroll();
    };
  }, []);

  const first = Math.max(0, Math.floor(view.top / ROW_HEIGHT) - OVERSCAN);
  const last = Math.min(rows.length, Math.ceil((view.top + view.height) / ROW_HEIGHT) + OVERSCAN);

  // The rows get callbacks that never change, reading the latest props and drop target when
  // called: a row then redraws only when its own node or state does, so opening a page
  // redraws the two rows whose selection changed rather than every row in view.
  const latest = useRef({ props, target });
  useLayoutEffect(() => {
    latest.current = { props, target };
  });
  const [rowHandlers] = useState<RowHandlers>(() => {
    const endDrag = () => {
      draggedRef.current = null;
      setDragged(null);
      setTarget(null);
    };
    return {
      onDragStartRow: (id) => {
        draggedRef.current = id;
        setDragged(id);
      },
      onDragOverRow: (event, node) => {
        const files = hasFiles(event.dataTransfer);
        const moving = draggedRef.current;
        if (!files && (moving === null || moving === node.id)) return;
        event.preventDefault();
        event.stopPropagation();
        event.dataTransfer.dropEffect = files ? "copy" : "move";
        const position = files ? "inside" : dropPosition(offsetInRow(event, event.currentTarget), event.currentTarget.offsetHeight, node.kind);
        const current = latest.current.target;
        if (current?.id !== node.id || current.position !== position) {
          // Drag events can follow each other before a redraw.
          latest.current = { ...latest.current, target: { id: node.id, position } };
          setTarget({ id: node.id, position });
        }
      },
      onDragLeaveRow: (event, id) => {
        if (event.relatedTarget instanceof Node && event.currentTarget.contains(event.relatedTarget)) return;
        setTarget((current) => (current?.id === id ? null : current));
      },
      onDropRow: (event, node) => {
        event.preventDefault();
        event.stopPropagation();
        const { props: tree, target: current } = latest.current;
        if (hasFiles(event.dataTransfer)) {
          endDrag();
          void dropFiles(event.dataTransfer.files, node.id, tree);
          return;
        }
        const moving = draggedRef.current;
        if (moving !== null && moving !== node.id) {
          const position =
            current?.id === node.id
              ? current.position
              : dropPosition(offsetInRow(event, event.currentTarget), event.currentTarget.offsetHeight, node.kind);
          tree.onMove(moving, node.id, position);
        }
        endDrag();
      },
      onDragEnd: endDrag,
      onSelect: (node) => latest.current.props.onSelect(node),
      onToggleExpand: (id) => latest.current.props.onToggleExpand(id),
      onNewPage: (parentId) => latest.current.props.onNewPage(parentId),
      onNewFolder: (parentId) => latest.current.props.onNewFolder(parentId),
      onRename: (id, title) => latest.current.props.onRename(id, title),
      onDelete: (id) => latest.current.props.onDelete(id),
      onContextMenu: (node, x, y) => latest.current.props.onContextMenu(node, x, y),
    };
  });
  const { onDragEnd: endDrag } = rowHandlers;
  const endRename = useCallback(() => setRenaming(null), []);

  if (pages.length === 0) {
    return <div className="fv-tree-empty">{t("sidebar.noPagesYet")}</div>;
  }

  return (
    <div
      ref={scroller}
      className="fv-tree"
      data-testid="page-tree"
      role="tree"
      onPointerMove={(event) => {
        lastPointer.current = { x: event.clientX, y: event.clientY };
        const row = event.target instanceof Element ? event.target.closest('[data-testid="tree-row"]') : null;
        setPointed(row?.getAttribute("data-id") ?? null);
      }}
      onPointerLeave={() => {
        lastPointer.current = null;
        setPointed(null);
      }}
      onScroll={(event) => {
        pointAgain();
        const { scrollTop, clientHeight } = event.currentTarget;
        measured.current = { top: scrollTop, height: clientHeight };
        setView({ top: scrollTop, height: clientHeight || 800 });
        if (workspacePath !== null) rememberTreeScroll(workspacePath, scrollTop);
      }}
      onDragOver={(event) => {
        if (hasFiles(event.dataTransfer)) {
          event.preventDefault();
          event.dataTransfer.dropEffect = "copy";
        }
      }}
      onDrop={(event) => {
        // Files on the empty space land at the root; a node dropped there does nothing.
        event.preventDefault();
        if (hasFiles(event.dataTransfer)) void dropFiles(event.dataTransfer.files, null, props);
        endDrag();
      }}
    >
      <div style={{ height: rows.length * ROW_HEIGHT, position: "relative" }}>
        <div style={{ transform: `translateY(${first * ROW_HEIGHT}px)` }}>
          {rows.slice(first, last).map(({ node, depth }) => (
            <TreeRow
              key={node.id}
              node={node}
              depth={depth}
              selected={node.id === props.selectedId}
              pointed={pointed === node.id}
              expanded={!collapsed.has(node.id)}
              renaming={renaming === node.id}
              dragged={dragged === node.id}
              drop={target?.id === node.id ? target.position : null}
              onStartRename={setRenaming}
              onEndRename={endRename}
              handlers={rowHandlers}
            />
          ))}
        </div>
      </div>
    </div>
  );
}

/** What a row calls back; the same object for the tree's whole life. */
type RowHandlers = Pick<TreeViewProps, "onSelect" | "onToggleExpand" | "onNewPage" | "onNewFolder" | "onRename" | "onDelete" | "onContextMenu"> & {
  onDragStartRow: (id: string) => void;
  onDragOverRow: (event: DragEvent<HTMLDivElement>, node: PageNode) => void;
  onDragLeaveRow: (event: DragEvent<HTMLDivElement>, id: string) => void;
  onDropRow: (event: DragEvent<HTMLDivElement>, node: PageNode) => void;
  onDragEnd: () => void;
};

interface TreeRowProps {
  node: PageNode;
  depth: number;
  selected: boolean;
  /** The pointer is over it: its actions show. */
  pointed: boolean;
  expanded: boolean;
  renaming: boolean;
  dragged: boolean;
  drop: DropPosition | null;
  onStartRename: (id: string) => void;
  onEndRename: () => void;
  handlers: RowHandlers;
}

const TreeRow = memo(function TreeRow({
  node,
  depth,
  selected,
  pointed,
  expanded,
  renaming,
  dragged,
  drop,
  onStartRename,
  onEndRename,
  handlers,
}: TreeRowProps) {
  const { t } = useTranslation();
  const folder = isFolder(node);
  const classes = ["fv-tree-row"];
  if (selected) classes.push("fv-selected");
  if (pointed) classes.push("fv-pointed");
  if (folder) classes.push("fv-folder");
  if (dragged) classes.push("fv-dragged");
  if (drop) classes.push(`fv-drop-${drop}`);
  const stop = (event: { stopPropagation(): void }) => event.stopPropagation();

  return (
    <div
      className={classes.join(" ")}
      role="treeitem"
      aria-selected={selected}
      aria-expanded={node.children.length ? expanded : undefined}
      data-testid="tree-row"
      data-id={node.id}
      style={{ paddingLeft: 6 + 14 * depth, height: ROW_HEIGHT }}
      draggable={!renaming}
      onClick={() => handlers.onSelect(node)}
      onContextMenu={(event) => {
        event.preventDefault();
        event.stopPropagation();
        handlers.onContextMenu(node, event.clientX, event.clientY);
      }}
      onDragStart={(event) => {
        event.dataTransfer.effectAllowed = "move";
        // Some engines start no drag without data.
        event.dataTransfer.setData("text/plain", node.id);
        handlers.onDragStartRow(node.id);
      }}
      onDragOver={(event) => handlers.onDragOverRow(event, node)}
      onDragLeave={(event) => handlers.onDragLeaveRow(event, node.id)}
      onDrop={(event) => handlers.onDropRow(event, node)}
      onDragEnd={handlers.onDragEnd}
    >
      <span className="fv-tree-disclosure">
        {node.children.length > 0 && (
          <button
            type="button"
            className={`fv-icon-button fv-chevron${expanded ? " fv-open" : ""}`}
            data-testid="tree-toggle"
            onClick={(event) => {
              event.stopPropagation();
              handlers.onToggleExpand(node.id);
            }}
          >
            <ChevronRightIcon />
          </button>
        )}
      </span>
      <span className="fv-tree-icon">
        <PageIcon icon={node.icon} folder={folder} />
      </span>
      {renaming ? (
        <RenameField
          initial={node.title}
          placeholder={folder ? t("sidebar.folderName") : t("sidebar.untitled")}
          onCommit={(title) => {
            onEndRename();
            handlers.onRename(node.id, title.trim() || t("sidebar.untitled"));
          }}
          onCancel={onEndRename}
        />
      ) : (
        <span className="fv-tree-title" data-testid="tree-title">
          {node.title || t("sidebar.untitled")}
        </span>
      )}
      {!renaming && (
        <span className="fv-row-actions" onClick={stop}>
          <button type="button" className="fv-icon-button" title={t("sidebar.addPageInside")} onClick={() => handlers.onNewPage(node.id)}>
            <PlusIcon />
          </button>
          {folder && (
            <button type="button" className="fv-icon-button" title={t("sidebar.addFolderInside")} onClick={() => handlers.onNewFolder(node.id)}>
              <FolderPlusIcon />
            </button>
          )}
          <button
            type="button"
            className="fv-icon-button"
            title={t("sidebar.rename")}
            data-testid="row-rename"
            onClick={() => onStartRename(node.id)}
          >
            <PencilIcon />
          </button>
          <button
            type="button"
            className="fv-icon-button"
            title={t("sidebar.moveToBin")}
            data-testid="row-delete"
            onClick={() => handlers.onDelete(node.id)}
          >
            <TrashIcon />
          </button>
        </span>
      )}
    </div>
  );
});

function RenameField({
  initial,
  placeholder,
  onCommit,
  onCancel,
}: {
  initial: string;
  placeholder: string;
  onCommit: (title: string) => void;
  onCancel: () => void;
}) {
  const [text, setText] = useState(initial);
  const done = useRef(false);
  const field = useRef<HTMLInputElement>(null);
  // Focused as soon as it is in the document, before the first key can arrive.
  useLayoutEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);
  const finish = (commit: boolean) => {
    if (done.current) return;
    done.current = true;
    if (commit) onCommit(text);
    else onCancel();
  };
  return (
    <input
      ref={field}
      className="fv-rename-field"
      data-testid="rename-field"
      value={text}
      placeholder={placeholder}
      onChange={(event) => setText(event.target.value)}
      onClick={(event) => event.stopPropagation()}
      onMouseDown={(event) => event.stopPropagation()}
      onKeyDown={(event) => {
        if (event.key === "Enter") {
          event.preventDefault();
          finish(true);
        } else if (event.key === "Escape") {
          event.preventDefault();
          finish(false);
        }
      }}
      onBlur={() => finish(true)}
    />
  );
}
