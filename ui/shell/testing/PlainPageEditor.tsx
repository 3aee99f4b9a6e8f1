// A plain page editor for the shell's component tests: it keeps the block
// editor's contract (whole document to `onSave` on the block editor's autosave
// schedule, saved at once when torn down or when the window closes, focus once on
// request) and edits the text of the top-level blocks one line each. Blocks
// without inline text, children and properties pass through untouched, so every
// document it saves is valid. The shell itself draws the real `PageEditor`.

import { useEffect, useEffectEvent, useLayoutEffect, useRef, useState } from "react";
import { AutosaveSchedule } from "../../editor/autosaveSchedule";
import { inlineText, type Block } from "../../editor/document";
import type { PageEditorProps } from "../../editor/PageEditor";
import type { SaveOptions } from "../../editor/handOver";

const hasText = (block: Block) => block.content === undefined || typeof block.content === "string" || Array.isArray(block.content);

function newParagraph(text = ""): Block {
  return {
    id: crypto.randomUUID(),
    type: "paragraph",
    props: { textColor: "default", backgroundColor: "default", textAlignment: "left" },
    content: text ? [{ type: "text", text, styles: {} }] : [],
    children: [],
  };
}

function withText(block: Block, text: string): Block {
  return { ...block, content: text ? [{ type: "text", text, styles: {} }] : [] };
}

/**
 * Like the block editor, one stays across page switches: each `loadKey` draws the page anew
 * (with the save it came with), and while not `active` it has saved and shows nothing.
 */
export function PlainPageEditor(props: PageEditorProps) {
  return <PlainPage key={props.loadKey} {...props} />;
}

function PlainPage({ initialContent, onSave, autoFocus, onAutoFocused, theme, active, registerHandOver }: PageEditorProps) {
  const [blocks, setBlocks] = useState<Block[]>(() => (initialContent?.length ? [...initialContent] : [newParagraph()]));
  const latest = useRef(blocks);
  const dirty = useRef(false);
  const firstField = useRef<HTMLInputElement>(null);
  // The page this one was drawn for: later props may name the next page already.
  const [save] = useState(() => (options?: SaveOptions) => {
    dirty.current = false;
    return onSave(latest.current, options);
  });
  const [schedule] = useState(() => new AutosaveSchedule());
  const focused = useEffectEvent(() => onAutoFocused?.());

  useEffect(() => {
    if (!active || !autoFocus) return;
    const frame = requestAnimationFrame(() => {
      const field = firstField.current;
      if (field) {
        field.focus();
        field.setSelectionRange(field.value.length, field.value.length);
      }
      focused();
    });
    return () => cancelAnimationFrame(frame);
    // Focus once, right after the page shows.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active]);

  // Torn down or put aside with a change still waiting: save it at once, so switching pages
  // loses nothing; the shell asks the same through the hand-over, before it reads on.
  const flush = useEffectEvent((options?: SaveOptions) => {
    if (!dirty.current) return schedule.cancel();
    const result = save(options);
    schedule.saved(result);
    return result;
  });
  useLayoutEffect(() => {
    if (!active) flush();
  }, [active]);
  useEffect(() => {
    const unregister = registerHandOver?.((options) => flush(options));
    return () => {
      unregister?.();
      flush();
    };
    // The shell's registry is one for the editor's life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const change = (next: Block[]) => {
    latest.current = next;
    setBlocks(next);
    dirty.current = true;
    schedule.changed(() => {
      if (dirty.current) schedule.saved(save());
    });
  };

  if (!active) return null;
  return (
    <div className={`fv-plain-editor ${theme}`} data-testid="page-editor">
      {blocks.map((block, index) =>
        hasText(block) ? (
          <input
            key={block.id ?? index}
            ref={index === 0 ? firstField : undefined}
            className={`fv-plain-line fv-plain-${block.type}`}
            data-testid="editor-line"
            value={inlineText(block.content)}
            onChange={(event) => change(blocks.map((b, i) => (i === index ? withText(b, event.target.value) : b)))}
            onKeyDown={(event) => {
              if (event.key !== "Enter") return;
              event.preventDefault();
              const next = [...blocks.slice(0, index + 1), newParagraph(), ...blocks.slice(index + 1)];
              change(next);
              const parent = event.currentTarget.parentElement;
              requestAnimationFrame(() => {
                const fields = parent?.querySelectorAll("input");
                (fields?.[index + 1] as HTMLInputElement | undefined)?.focus();
              });
            }}
          />
        ) : (
          <div key={block.id ?? index} className="fv-plain-block" data-testid="editor-block">
            {block.type}
          </div>
        ),
      )}
    </div>
  );
}
