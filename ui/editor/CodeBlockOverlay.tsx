import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "../foundations/LanguageContext";
import { zoomFactor } from "../foundations/theme";
import { languageLabel } from "./codeLanguages";
import { CodeLanguageMenu } from "./CodeLanguageMenu";
import { measureCodeBlocks, type CodeBlockPlace } from "./codeBlockLayout";
import type { PageEditorInstance } from "./schema";

export interface CodeBlockOverlayProps {
  editor: PageEditorInstance;
  /** The page column the overlay is drawn into. */
  column: HTMLElement | null;
  lineNumberIds: ReadonlySet<string>;
  onLineNumberIds: (ids: ReadonlySet<string>) => void;
}

/** The language picker and line-number gutter drawn over every code block. */
export function CodeBlockOverlay({ editor, column, lineNumberIds, onLineNumberIds }: CodeBlockOverlayProps) {
  const { t } = useTranslation();
  const [places, setPlaces] = useState<CodeBlockPlace[]>([]);
  const [activeId, setActiveId] = useState<string | undefined>();
  const [openId, setOpenId] = useState<string | undefined>();
  const frame = useRef(0);

  useEffect(() => {
    if (!column) return;
    // However many events arrive, the layout is measured once per frame.
    const schedule = () => {
      cancelAnimationFrame(frame.current);
      frame.current = requestAnimationFrame(() => {
        const view = editor.prosemirrorView;
        if (!view) return;
        const measured = measureCodeBlocks(view, column, zoomFactor(column.closest(".app")), lineNumberIds);
        // A page without code blocks stays without a re-render on every keystroke, and without
        // reading the cursor's block, which costs a walk to it on a long page.
        if (measured.length === 0) {
          setPlaces((previous) => (previous.length === 0 ? previous : measured));
          return;
        }
        setPlaces(measured);
        try {
          setActiveId(editor.getTextCursorPosition().block.id);
        } catch {
          // No cursor: no code block is the active one.
          setActiveId(undefined);
        }
      });
    };
    schedule();
    const offChange = editor.onChange(schedule);
    const offSelection = editor.onSelectionChange(schedule);
    const resize = new ResizeObserver(schedule);
    resize.observe(column);
    window.addEventListener("resize", schedule);
    return () => {
      cancelAnimationFrame(frame.current);
      offChange?.();
      offSelection?.();
      resize.disconnect();
      window.removeEventListener("resize", schedule);
    };
  }, [editor, column, lineNumberIds]);

  if (!column || places.length === 0) return null;

  const keepFocus = (event: React.MouseEvent) => event.preventDefault();

  // The list had the keys; they go back to the code it was opened over, to the caret
  // where it was, or to the code's end when the caret was in another block.
  const returnToCode = (id: string) => {
    try {
      if (editor.getTextCursorPosition().block.id !== id) editor.setTextCursorPosition(id, "end");
    } catch {
      // The block went away meanwhile: the editor keeps its own caret.
    }
    editor.focus();
  };

  return createPortal(
    <div className="fv-code-overlay">
      {places.map((place) => {
        const on = lineNumberIds.has(place.id);
        const open = openId === place.id;
        return (
          <div key={place.id} data-block-id={place.id}>
            {place.gutter && (
              <div
                className="code-gutter"
                style={{ left: place.gutter.left, width: place.gutter.width, fontSize: place.gutter.fontSize }}
                aria-hidden="true"
              >
                {place.gutter.rows.map((row) => (
                  <div key={row.number} className="code-gutter-row" style={{ top: row.top, height: row.height, lineHeight: `${row.height}px` }}>
                    {row.number}
                  </div>
                ))}
              </div>
            )}
            <div
              className={`code-lang-picker${place.id === activeId ? " active" : ""}${open ? " open" : ""}`}
              style={{ top: place.pickerTop, left: place.pickerLeft }}
            >
              <button
                type="button"
                className="code-lang-trigger"
                data-testid="code-lang-trigger"
                onMouseDown={keepFocus}
                onClick={() => {
                  if (!open) return setOpenId(place.id);
                  setOpenId(undefined);
                  returnToCode(place.id);
                }}
              >
                {languageLabel(place.language)}
                <span className="code-lang-caret">▾</span>
              </button>
              <button
                type="button"
                className={`code-ln-btn${on ? " on" : ""}`}
                title={t(on ? "code.hideLineNumbers" : "code.showLineNumbers")}
                onMouseDown={keepFocus}
                onClick={() => {
                  const next = new Set(lineNumberIds);
                  if (on) next.delete(place.id);
                  else next.add(place.id);
                  onLineNumberIds(next);
                }}
              >
                #
              </button>
              {open && (
                <CodeLanguageMenu
                  current={place.language}
                  onPick={(language) => {
                    setOpenId(undefined);
                    editor.updateBlock(place.id, { props: { language } });
                    returnToCode(place.id);
                  }}
                  onClose={() => {
                    setOpenId(undefined);
                    returnToCode(place.id);
                  }}
                />
              )}
            </div>
          </div>
        );
      })}
    </div>,
    column,
  );
}
