import { de as bnGerman, en as bnEnglish } from "@blocknote/core/locales";
import { BlockNoteView } from "@blocknote/mantine";
import "@blocknote/mantine/style.css";
import { FormattingToolbarController, LinkToolbarController, SuggestionMenuController, useCreateBlockNote } from "@blocknote/react";
import { removeAndInsertBlocks } from "@blocknote/core";
import { closeHistory } from "@tiptap/pm/history";
import { EditorState, Selection } from "@tiptap/pm/state";
import { useEffect, useEffectEvent, useLayoutEffect, useMemo, useRef, useState } from "react";
import { ContextMenu, type ContextMenuItem } from "../foundations/ContextMenu";
import { useTranslation } from "../foundations/LanguageContext";
import { PageIcon } from "../foundations/PageIcon";
import { placeContextMenu } from "../foundations/menuPlacement";
import { zoomFactor } from "../foundations/theme";
import { CodeBlockOverlay } from "./CodeBlockOverlay";
import { AutosaveSchedule } from "./autosaveSchedule";
import { completeBlock, type Block } from "./document";
import { changesText, fittedBlocks, holdableBlocks, type HoldableBlocks } from "./holdableBlocks";
import { editorMenuItems } from "./editorContextMenu";
import { EditorToolbar } from "./EditorToolbar";
import {
  codeFence,
  codeHighlighting,
  codeLineNumbers,
  continueBelowLastBlock,
  hintEnter,
  hintFakeCaret,
  insertPageLink,
  leaveLastCodeBlock,
  lineNumbersKey,
  pageLinkSpace,
  selectAllFix,
  tableKeys,
} from "./extensions";
import { sharedHighlighter } from "./highlighter";
import { FollowingLinkToolbar } from "./LinkToolbar";
import { loadLineNumberIds, saveLineNumberIds } from "./lineNumberMemory";
import { takePendingInput, type RegisterHandOver, type SaveOptions } from "./handOver";
import { watchImports, type ImportWatcher, type RegisterLiveEditor } from "./liveEditor";
import { takeDocumentDrop } from "./import/editorImport";
import {
  markdownPasteHandler,
  pasteAsMarkdown,
  pasteAsPlain,
  reportPaste,
  setPasteBehavior,
  setPasteReport,
  type PasteOutcome,
  type PendingPaste,
} from "./markdown/markdownPaste";
import { PastePrompt } from "./markdown/PastePrompt";
import { pageSchema } from "./schema";
import { filterByQuery, matchingPages } from "./slashItems";
import { slashMenuItems } from "./slashMenuItems";
import { storedDocument } from "./storedDocument";
import "./pageEditor.css";

export interface PageListEntry {
  id: string;
  title: string;
  icon?: string;
}

export interface PageEditorProps {
  initialContent: readonly Block[] | null | undefined;
  onSave: (blocks: Block[], options?: SaveOptions) => unknown;
  pages: readonly PageListEntry[];
  pageId: string;
  /**
   * Which load of a page the content, `pageId` and `onSave` belong to. The editor stays
   * on screen across page switches: a new number puts the new page in, after the page
   * it held saved what it had.
   */
  loadKey: number;
  /**
   * False while the next page is read: the editor hands over its waiting change to the
   * page it holds and takes no input until the next `loadKey` arrives.
   */
  active: boolean;
  mdPaste: "ask" | "markdown" | "plain";
  onExportPage?: () => void;
  theme: "light" | "dark";
  autoFocus?: boolean;
  onAutoFocused?: () => void;
  /**
   * Told, once per page, when the page is shown other than its file holds (parts the
   * editor cannot take as stored), and when a paste fails or had to be changed to fit.
   */
  onNotice?: (message: string) => void;
  /**
   * Where the editor puts its hand-over while it is mounted: the shell calls it before it reads
   * another page, re-creates the editor or lets the window go (`urgent`), and waits for what it
   * answers, so the last edits are queued whatever order the screen is torn down in.
   */
  registerHandOver?: RegisterHandOver;
  /** Where the editor puts itself while it is mounted, for the shell's page history. */
  registerLiveEditor?: RegisterLiveEditor;
  /** Told with the page's document right before a file is imported into it. */
  onBeforeImport?: ImportWatcher;
}

const newId = () => crypto.randomUUID();

/** Files dropped or pasted as media stay inside the document as data URLs. */
async function embedFile(file: File): Promise<string> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return `data:${file.type || "image/png"};base64,${btoa(binary)}`;
}

/** The ids of a document's blocks, top level first. */
function blockIds(doc: EditorState["doc"]): string[] {
  const ids: string[] = [];
  doc.descendants((node) => {
    if (node.type.name === "blockContainer") ids.push(String(node.attrs.id));
    return node.type.name !== "blockContainer";
  });
  return ids;
}

/** The page an editor holds: set when its blocks go in, never from later props (those may name the next page already). */
interface HeldPage {
  loadKey: number;
  pageId: string;
  save: PageEditorProps["onSave"];
  beforeImport: ImportWatcher | undefined;
}

export function PageEditor(props: PageEditorProps) {
  const {
    initialContent,
    onSave,
    pages,
    pageId,
    loadKey,
    active,
    onExportPage,
    theme,
    autoFocus,
    onAutoFocused,
    onNotice,
    registerHandOver,
    registerLiveEditor,
  } = props;
  const { language, t } = useTranslation();
  // Line numbers, the menu and a paste waiting for its answer belong to one page: each is kept
  // with the load it was made for, and a later page does not see it.
  const [lineNumbers, setLineNumbers] = useState(() => ({ loadKey, ids: loadLineNumberIds(pageId) as ReadonlySet<string> }));
  if (active && lineNumbers.loadKey !== loadKey) setLineNumbers({ loadKey, ids: loadLineNumberIds(pageId) });
  const lineNumberIds = lineNumbers.ids;
  const [menu, setMenu] = useState<{ loadKey: number; x: number; y: number; items: ContextMenuItem[] } | null>(null);
  const [column, setColumn] = useState<HTMLElement | null>(null);
  const [paste, setPaste] = useState<{ loadKey: number; pending: PendingPaste | null }>({ loadKey, pending: null });
  if (paste.loadKey !== loadKey) setPaste({ loadKey, pending: null });
  const pendingPaste = active ? paste.pending : null;
  const setPendingPaste = (pending: PendingPaste | null) => setPaste((current) => ({ ...current, pending }));
  const held = useRef<HeldPage | null>(null);
  const dirty = useRef(false);
  // While a page's blocks go in: that change is the page as stored, not an edit to save.
  const loading = useRef(false);
  const firstLoad = useRef(true);
  // The state the editor starts with (one empty paragraph), while it holds no page's blocks.
  const blank = useRef<EditorState | null>(null);

  const editor = useCreateBlockNote(
    {
      schema: pageSchema,
      dictionary: language === "de" ? bnGerman : bnEnglish,
      selectAllBehavior: "document",
      // For blocks that draw a preview beside their source, which none of ours does; it would read
      // the cursor's block and its neighbours as whole blocks after every keystroke.
      disableExtensions: ["sourceBlockWithPreview"],
      uploadFile: embedFile,
      pasteHandler: markdownPasteHandler((pending) => setPendingPaste(pending)) as never,
      extensions: [
        selectAllFix,
        codeFence,
        hintEnter,
        hintFakeCaret,
        pageLinkSpace,
        leaveLastCodeBlock,
        tableKeys,
        codeLineNumbers({ ids: lineNumberIds }),
        codeHighlighting({ createHighlighter: sharedHighlighter }),
      ],
    },
    [],
  );

  // Hands the waiting change to the page the editor holds, whatever page the props name by now.
  const schedule = useMemo(() => new AutosaveSchedule(), []);
  const flush = useMemo(
    () => (options?: SaveOptions) => {
      // Typing the view has drawn but not yet read back (it reads some changes a moment
      // later) becomes part of the document now, and marks it changed, so the save below has it.
      takePendingInput(() => editor.prosemirrorView);
      const page = held.current;
      if (!dirty.current || page === null) {
        schedule.cancel();
        return;
      }
      dirty.current = false;
      const result = page.save(storedDocument(editor.document), options);
      schedule.saved(result);
      return result;
    },
    [editor, schedule],
  );

  // The page's blocks go in once the view is mounted, not as the editor's initial content: the view
  // draws its first document and then redraws every block when the editor's plugins are attached,
  // which on a long page doubles the time to open it. Kept out of the undo history, and the change
  // not counted as an edit, so opening a page neither marks it changed nor can be undone.
  //
  // Between pages the editor state starts over from the editor's first document: a fresh undo
  // history (Ctrl+Z cannot reach into the page before), the cursor at the start, and every plugin's
  // per-page state anew, while the schema, the plugins and the drawn editor around them stay.
  useLayoutEffect(() => {
    if (!active) {
      flush();
      held.current = null;
      // Hidden and inert from now (the page column sees to it) until the next page is in: nothing
      // typed meanwhile can reach a page. The editor's own read-only switch would redraw every block twice.
      const view = editor.prosemirrorView;
      if (view?.hasFocus()) view.dom.blur();
      return;
    }
    if (held.current?.loadKey === loadKey) return;
    flush();
    held.current = { loadKey, pageId, save: onSave, beforeImport: props.onBeforeImport };
    const first = firstLoad.current;
    firstLoad.current = false;
    if (blank.current === null) blank.current = editor.prosemirrorView?.state ?? null;
    // Partial stored blocks (from imports) load with ids and defaults filled in, and what the editor
    // cannot take as stored is shown the nearest way it can (the file stays as it is until an edit);
    // an empty page gets an empty paragraph of its own rather than the one the editor started with.
    const put = (shown: HoldableBlocks | null) => {
      const blocks = shown?.blocks.length ? shown.blocks : first ? [] : [completeBlock({ type: "paragraph" }, newId)];
      const view = editor.prosemirrorView;
      if (!first && view && blank.current) {
        // One new state, drawn in one go: the blocks go into a fresh state before the view sees it.
        const fresh = EditorState.create({ doc: blank.current.doc, plugins: view.state.plugins });
        const tr = fresh.tr;
        removeAndInsertBlocks(tr, blockIds(fresh.doc), blocks as never);
        tr.setSelection(Selection.atStart(tr.doc));
        tr.setMeta(lineNumbersKey, lineNumberIds);
        tr.setMeta("addToHistory", false);
        view.updateState(fresh.apply(tr));
      } else {
        loading.current = true;
        try {
          editor.transact((tr) => {
            if (blocks.length) editor.replaceBlocks(editor.document, blocks as never);
            tr.setMeta("addToHistory", false);
          });
        } finally {
          loading.current = false;
        }
      }
    };
    let shown = initialContent?.length ? fittedBlocks(initialContent, newId) : null;
    try {
      put(shown);
    } catch {
      // Something the repairs do not know of: each block is tried on its own, and shown as far as it can be.
      shown = holdableBlocks(editor.pmSchema, initialContent ?? [], newId);
      put(shown);
    }
    if (shown?.changes.length) onNotice?.(t("editor.pageAdapted", { changes: changesText(shown.changes, t) }));
    // The props of this load are what the page is now; reading them later would read another page's.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor, active, loadKey]);

  // Read at paste time: the setting may change while the page is open.
  useEffect(() => setPasteBehavior(editor, props.mdPaste), [editor, props.mdPaste]);
  useEffect(
    () =>
      setPasteReport(editor, (outcome: PasteOutcome) => {
        if ("error" in outcome) {
          const reason = outcome.error instanceof Error ? outcome.error.message : String(outcome.error);
          onNotice?.(t("editor.pasteFailed", { reason }));
        } else if (outcome.changes.length > 0) {
          onNotice?.(t("editor.pasteAdapted", { changes: changesText(outcome.changes, t) }));
        }
      }),
    [editor, onNotice, t],
  );

  // Autosave: a change marks the page dirty and tells the schedule (a pause saves it, and so
  // does typing that goes on without one); going away saves at once.
  useEffect(() => {
    const offChange = editor.onChange(() => {
      if (loading.current || held.current === null) return;
      dirty.current = true;
      schedule.changed(flush);
    });
    const unregister = registerHandOver?.(flush);
    return () => {
      unregister?.();
      void flush();
      offChange?.();
    };
  }, [editor, flush, schedule, registerHandOver]);

  // The shell's page history reads the document and restores a version through this.
  useEffect(() => {
    watchImports(editor, (current) => held.current?.beforeImport?.(current));
    const unregister = registerLiveEditor?.({
      // Between pages (inactive) it holds none.
      pageId: () => held.current?.pageId ?? null,
      document: () => {
        takePendingInput(() => editor.prosemirrorView);
        return storedDocument(editor.document);
      },
      replaceDocument: (stored) => {
        let blocks: Block[];
        try {
          blocks = fittedBlocks(stored, newId).blocks;
        } catch {
          blocks = holdableBlocks(editor.pmSchema, stored, newId).blocks;
        }
        if (blocks.length === 0) blocks = [completeBlock({ type: "paragraph" }, newId)];
        // One undo step of its own: neither typing just before nor just after joins it.
        editor.transact((tr) => {
          closeHistory(tr);
          editor.replaceBlocks(editor.document, blocks as never);
        });
        editor.transact((tr) => {
          closeHistory(tr);
        });
      },
      focus: () => editor.focus(),
    });
    return () => {
      unregister?.();
      watchImports(editor, null);
    };
  }, [editor, registerLiveEditor]);

  const focused = useEffectEvent(() => onAutoFocused?.());
  useEffect(() => {
    if (!active || !autoFocus) return;
    const frame = requestAnimationFrame(() => {
      try {
        const first = editor.document[0];
        if (first) editor.setTextCursorPosition(first, "end");
      } catch {
        // The first block has no text to hold a cursor.
      }
      editor.focus();
      focused();
    });
    return () => cancelAnimationFrame(frame);
    // Once per page shown, right after its blocks went in.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor, active, loadKey]);

  const changeLineNumbers = (ids: ReadonlySet<string>) => {
    const page = held.current;
    if (page === null) return;
    setLineNumbers({ loadKey: page.loadKey, ids });
    saveLineNumberIds(page.pageId, ids);
    editor.transact((tr) => {
      tr.setMeta(lineNumbersKey, ids);
    });
  };

  const openMenu = (event: React.MouseEvent<HTMLDivElement>) => {
    if (event.shiftKey) return;
    event.preventDefault();
    const target = event.target instanceof Element ? event.target.closest("[data-id]") : null;
    const items = editorMenuItems({ editor, t, targetId: target?.getAttribute("data-id") ?? undefined, onExportPage });
    const place = placeContextMenu({ x: event.clientX, y: event.clientY }, items.length, zoomFactor(event.currentTarget.closest(".app")), {
      width: window.innerWidth,
      height: window.innerHeight,
    });
    setMenu({ loadKey, ...place, items });
  };

  return (
    <div
      className="editor-dnd"
      ref={(element) => setColumn((element?.closest(".editor-wrap") as HTMLElement | null) ?? element?.parentElement ?? null)}
      onContextMenu={openMenu}
      onDragOver={(event) => {
        if (event.dataTransfer.types.includes("Files")) event.preventDefault();
      }}
      onDropCapture={(event) => {
        if (takeDocumentDrop(editor, event.dataTransfer)) {
          event.preventDefault();
          event.stopPropagation();
        }
      }}
    >
      <BlockNoteView editor={editor} theme={theme} formattingToolbar={false} linkToolbar={false} slashMenu={false} className="fv-editor">
        <FormattingToolbarController formattingToolbar={EditorToolbar} />
        <LinkToolbarController linkToolbar={FollowingLinkToolbar} />
        <SuggestionMenuController triggerCharacter="/" getItems={async (query) => filterByQuery(slashMenuItems(editor, t), query)} />
        <SuggestionMenuController
          triggerCharacter="@"
          getItems={async (query) => {
            return matchingPages(pages, query, t("editor.untitled")).map(({ page, title }) => ({
              title,
              icon: (
                <span className="mention-icon">
                  <PageIcon icon={page.icon || "📄"} />
                </span>
              ),
              onItemClick: () => insertPageLink(editor, page.id, title),
            }));
          }}
        />
      </BlockNoteView>
      {/* Below a chart, diagram or code block that ends the page there is otherwise nowhere to click to write on. */}
      <div
        className="fv-editor-tail"
        data-testid="editor-tail"
        onMouseDown={(event) => {
          event.preventDefault();
          continueBelowLastBlock(editor);
        }}
      />
      <CodeBlockOverlay key={loadKey} editor={editor} column={column} lineNumberIds={lineNumberIds} onLineNumberIds={changeLineNumbers} />
      {pendingPaste && (
        <PastePrompt
          onPlain={() => {
            reportPaste(editor, () => pasteAsPlain(editor, pendingPaste.text, pendingPaste.blockId));
            setPendingPaste(null);
          }}
          onMarkdown={() => {
            reportPaste(editor, () => pasteAsMarkdown(editor, pendingPaste.text, pendingPaste.blockId));
            setPendingPaste(null);
          }}
          onClose={() => setPendingPaste(null)}
        />
      )}
      {active && menu?.loadKey === loadKey && <ContextMenu x={menu.x} y={menu.y} items={menu.items} onClose={() => setMenu(null)} />}
    </div>
  );
}
