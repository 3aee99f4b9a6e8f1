import { de as bnGerman, en as bnEnglish } from "@blocknote/core/locales";
import { BlockNoteView } from "@blocknote/mantine";
import "@blocknote/mantine/style.css";
import { FormattingToolbarController, LinkToolbarController, SuggestionMenuController, useCreateBlockNote } from "@blocknote/react";
import { useEffect, useEffectEvent, useLayoutEffect, useState } from "react";
import { ContextMenu, type ContextMenuItem } from "../foundations/ContextMenu";
import { useTranslation } from "../foundations/LanguageContext";
import { PageIcon } from "../foundations/PageIcon";
import { zoomFactor } from "../foundations/theme";
import { CodeBlockOverlay } from "./CodeBlockOverlay";
import { completeBlock, type Block } from "./document";
import { editorMenuItems } from "./editorContextMenu";
import { editorMenuPosition } from "./editorMenuPlacement";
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
} from "./extensions";
import { sharedHighlighter } from "./highlighter";
import { FollowingLinkToolbar } from "./LinkToolbar";
import { loadLineNumberIds, saveLineNumberIds } from "./lineNumberMemory";
import { registerPendingSave, takePendingInput, type SaveOptions } from "./pendingSaves";
import { takeDocumentDrop } from "./import/editorImport";
import { markdownPasteHandler, pasteAsMarkdown, pasteAsPlain, setPasteBehavior, type PendingPaste } from "./markdown/markdownPaste";
import { PastePrompt } from "./markdown/PastePrompt";
import { pageSchema } from "./schema";
import { filterByQuery } from "./slashItems";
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
  mdPaste: "ask" | "markdown" | "plain";
  onExportPage?: () => void;
  theme: "light" | "dark";
  autoFocus?: boolean;
  onAutoFocused?: () => void;
}

export const AUTOSAVE_DELAY_MS = 600;

const newId = () => crypto.randomUUID();

/** Files dropped or pasted as media stay inside the document as data URLs. */
async function embedFile(file: File): Promise<string> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return `data:${file.type || "image/png"};base64,${btoa(binary)}`;
}

export function PageEditor(props: PageEditorProps) {
  const { initialContent, onSave, pages, pageId, onExportPage, theme, autoFocus, onAutoFocused } = props;
  const { language, t } = useTranslation();
  const [lineNumberIds, setLineNumberIds] = useState<ReadonlySet<string>>(() => loadLineNumberIds(pageId));
  const [menu, setMenu] = useState<{ x: number; y: number; items: ContextMenuItem[] } | null>(null);
  const [column, setColumn] = useState<HTMLElement | null>(null);
  const [pendingPaste, setPendingPaste] = useState<PendingPaste | null>(null);

  const editor = useCreateBlockNote(
    {
      schema: pageSchema,
      dictionary: language === "de" ? bnGerman : bnEnglish,
      selectAllBehavior: "document",
      // For blocks that draw a preview beside their source, which none of ours does; it would read
      // the cursor's block and its neighbours as whole blocks after every keystroke.
      disableExtensions: ["sourceBlockWithPreview"],
      uploadFile: embedFile,
      pasteHandler: markdownPasteHandler(setPendingPaste) as never,
      extensions: [
        selectAllFix,
        codeFence,
        hintEnter,
        hintFakeCaret,
        pageLinkSpace,
        leaveLastCodeBlock,
        codeLineNumbers({ ids: lineNumberIds }),
        codeHighlighting({ createHighlighter: sharedHighlighter }),
      ],
    },
    [],
  );

  // The page's blocks go in once the view is mounted, not as the editor's initial content: the view
  // draws its first document and then redraws every block when the editor's plugins are attached,
  // which on a long page doubles the time to open it. Kept out of the undo history, and in before
  // the autosave listener below, so opening a page neither marks it changed nor can be undone.
  useLayoutEffect(() => {
    if (!initialContent?.length) return;
    // Partial stored blocks (from imports) load with ids and defaults filled in.
    const blocks = initialContent.map((block) => completeBlock(block, newId));
    editor.transact((tr) => {
      editor.replaceBlocks(editor.document, blocks as never);
      tr.setMeta("addToHistory", false);
    });
    // Once, right after creation.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor]);

  // Read at paste time: the setting may change while the page is open.
  useEffect(() => setPasteBehavior(editor, props.mdPaste), [editor, props.mdPaste]);

  // Autosave: a change marks the page dirty and restarts the timer; going away saves at once.
  const save = useEffectEvent(onSave);
  useEffect(() => {
    let dirty = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const flush = (options?: SaveOptions) => {
      // Typing the view has drawn but not yet read back (it reads some changes a moment
      // later) becomes part of the document now, and marks it changed, so the save below has it.
      takePendingInput(() => editor.prosemirrorView);
      clearTimeout(timer);
      timer = undefined;
      if (!dirty) return;
      dirty = false;
      return save(storedDocument(editor.document), options);
    };
    const offChange = editor.onChange(() => {
      dirty = true;
      clearTimeout(timer);
      timer = setTimeout(flush, AUTOSAVE_DELAY_MS);
    });
    // The window's last save goes ahead of the shell's other queued work.
    const unregister = registerPendingSave(() => flush({ urgent: true }));
    return () => {
      unregister();
      void flush();
      offChange?.();
    };
  }, [editor]);

  const focused = useEffectEvent(() => onAutoFocused?.());
  useEffect(() => {
    if (!autoFocus) return;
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
    // Once, right after creation.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor]);

  const changeLineNumbers = (ids: ReadonlySet<string>) => {
    setLineNumberIds(ids);
    saveLineNumberIds(pageId, ids);
    editor.transact((tr) => {
      tr.setMeta(lineNumbersKey, ids);
    });
  };

  const openMenu = (event: React.MouseEvent<HTMLDivElement>) => {
    if (event.shiftKey) return;
    event.preventDefault();
    const target = event.target instanceof Element ? event.target.closest("[data-id]") : null;
    const place = editorMenuPosition({ x: event.clientX, y: event.clientY }, zoomFactor(event.currentTarget.closest(".app")), {
      width: window.innerWidth,
      height: window.innerHeight,
    });
    setMenu({ ...place, items: editorMenuItems({ editor, t, targetId: target?.getAttribute("data-id") ?? undefined, onExportPage }) });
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
      <BlockNoteView
        editor={editor}
        theme={theme}
        formattingToolbar={false}
        linkToolbar={false}
        slashMenu={false}
        className="fv-editor"
      >
        <FormattingToolbarController formattingToolbar={EditorToolbar} />
        <LinkToolbarController linkToolbar={FollowingLinkToolbar} />
        <SuggestionMenuController
          triggerCharacter="/"
          getItems={async (query) => filterByQuery(slashMenuItems(editor, t), query)}
        />
        <SuggestionMenuController
          triggerCharacter="@"
          getItems={async (query) =>
            filterByQuery(
              pages.map((page) => {
                const title = page.title || t("editor.untitled");
                return {
                  title,
                  icon: <span className="mention-icon"><PageIcon icon={page.icon || "📄"} /></span>,
                  onItemClick: () => insertPageLink(editor, page.id, title),
                };
              }),
              query,
            )
          }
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
      <CodeBlockOverlay editor={editor} column={column} lineNumberIds={lineNumberIds} onLineNumberIds={changeLineNumbers} />
      {pendingPaste && (
        <PastePrompt
          onPlain={() => {
            pasteAsPlain(editor, pendingPaste.text, pendingPaste.blockId);
            setPendingPaste(null);
          }}
          onMarkdown={() => {
            void pasteAsMarkdown(editor, pendingPaste.text, pendingPaste.blockId);
            setPendingPaste(null);
          }}
          onClose={() => setPendingPaste(null)}
        />
      )}
      {menu && <ContextMenu x={menu.x} y={menu.y} items={menu.items} onClose={() => setMenu(null)} />}
    </div>
  );
}
