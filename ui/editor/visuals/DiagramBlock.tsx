import { createReactBlockSpec } from "@blocknote/react";
import { useEffect, useEffectEvent, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { useTranslation } from "../../foundations/LanguageContext";
import { FLOWCHART_SOURCE } from "../visualDefaults";
import { DIAGRAM_TEMPLATES, sourceRows } from "./diagramTemplates";
import { diagramErrorText, drawingWidth, isGanttSource, renderDiagram, RenderSuperseded } from "./renderDiagram";
import { NearGate } from "./NearGate";
import { VisualEditButton } from "./VisualEditButton";
import { useThemeTick } from "./useThemeTick";
import "./visuals.css";

const EDIT_DELAY_MS = 300;

export const diagramBlockSpec = createReactBlockSpec(
  { type: "diagram", propSchema: { source: { default: FLOWCHART_SOURCE } }, content: "none" },
  {
    render: ({ block, editor }) => (
      <NearGate visual="diagram" stage={<RenderingNote />}>
        <DiagramView source={block.props.source} onStore={(source) => editor.updateBlock(block.id, { props: { source } })} />
      </NearGate>
    ),
  },
);

function RenderingNote() {
  const { t } = useTranslation();
  return <div className="fv-visual-loading">{t("visuals.rendering")}</div>;
}

interface DiagramViewProps {
  source: string;
  onStore: (source: string) => void;
}

function DiagramView({ source, onStore }: DiagramViewProps) {
  const { t } = useTranslation();
  const shown = source || FLOWCHART_SOURCE;
  const [editing, setEditing] = useState(false);
  // The text the source area opened with; what is typed after lives in `working`.
  const [openedWith, setOpenedWith] = useState(shown);
  const [svg, setSvg] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const textareaRef = useRef<HTMLTextAreaElement>(null);
  const stageRef = useRef<HTMLDivElement>(null);
  // The working text lives here and in the text area, not in state: a key typed
  // into the source renders nothing of this view, so it never waits behind it.
  const working = useRef(shown);
  const pending = useRef<{ timer?: ReturnType<typeof setTimeout>; render?: AbortController; key?: string }>({});
  const lastStarted = useRef<string | null>(null);
  const themeTick = useThemeTick();
  // A Gantt chart is drawn again when its stage changes width; other kinds keep their picture.
  const [stageWidth, setStageWidth] = useState(0);
  const drawnFor = useRef<{ text: string; width: number | undefined }>({ text: shown, width: undefined });

  /** Stops a render not yet finished: waiting for its delay, or between two of its steps. */
  const stopPending = () => {
    const { timer, render, key } = pending.current;
    clearTimeout(timer);
    render?.abort();
    if (render && lastStarted.current === key) lastStarted.current = null;
    pending.current = {};
  };

  const start = (text: string, delay: number) => {
    // A Gantt chart is drawn for the width inside the stage's padding, so that it shows
    // unscaled. Measured for it alone: reading a width lays out the page, on every keystroke.
    const stage = stageRef.current;
    const width = stage && isGanttSource(text) ? drawingWidth(stage.clientWidth - 16) : undefined;
    const key = `${themeTick}\n${width ?? ""}\n${text}`;
    drawnFor.current = { text, width };
    stopPending();
    if (key === lastStarted.current) return;
    const render = new AbortController();
    const finish = () => {
      if (pending.current.render === render) pending.current = {};
    };
    const run = () => {
      lastStarted.current = key;
      renderDiagram(text, render.signal, width).then(
        (picture) => {
          // Put in at the start of a frame, so it is laid out and painted in that frame and not in
          // the frame of a key typed meanwhile; and not at all once such a key has made it out of date.
          requestAnimationFrame(() => {
            if (render.signal.aborted) return;
            finish();
            flushSync(() => {
              setSvg(picture);
              setError(null);
            });
          });
        },
        (failure: unknown) => {
          if (render.signal.aborted || failure instanceof RenderSuperseded) return;
          finish();
          setError(diagramErrorText(failure, text));
        },
      );
    };
    pending.current = { render, key, timer: delay > 0 ? setTimeout(run, delay) : undefined };
    if (delay <= 0) run();
  };
  const startEvent = useEffectEvent(start);

  useEffect(() => {
    if (editing) startEvent(working.current, EDIT_DELAY_MS);
    else startEvent(shown, 0);
  }, [shown, editing, themeTick, stageWidth]);

  useEffect(() => {
    const stage = stageRef.current;
    if (!stage || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      const width = drawingWidth(stage.clientWidth - 16);
      const last = drawnFor.current;
      if (isGanttSource(last.text) && width !== last.width) setStageWidth(width);
    });
    observer.observe(stage);
    return () => observer.disconnect();
  }, []);

  // A result arriving after the block went away is dropped.
  useEffect(() => () => stopPending(), []);

  // A render of the text before stops at its next step.
  const onText = (text: string) => {
    working.current = text;
    start(text, EDIT_DELAY_MS);
  };

  // No cancel: closing keeps what was typed, and stores it only when it changed.
  const close = () => {
    if (working.current !== source) onStore(working.current);
    setEditing(false);
  };

  const open = () => {
    working.current = shown;
    setOpenedWith(shown);
    setEditing(true);
    requestAnimationFrame(() => {
      const area = textareaRef.current;
      if (!area) return;
      area.focus();
      area.setSelectionRange(area.value.length, area.value.length);
    });
  };

  return (
    <div className="fv-visual" data-visual="diagram" contentEditable={false}>
      <div className="fv-visual-stage" ref={stageRef}>
        <VisualEditButton editing={editing} editLabel="visuals.editDiagram" onClick={() => (editing ? close() : open())} />
        {svg !== null ? (
          // The renderer drew this under its strict level: no markup in labels, no handlers.
          <div className="fv-visual-svg" dangerouslySetInnerHTML={{ __html: svg }} />
        ) : (
          <div className="fv-visual-loading">{error === null ? t("visuals.rendering") : ""}</div>
        )}
        {error !== null && <div className="fv-visual-error">{error}</div>}
      </div>
      {editing && <DiagramPanel initial={openedWith} textareaRef={textareaRef} onText={onText} onClose={close} />}
    </div>
  );
}

interface DiagramPanelProps {
  /** The text the source area starts with; from then on it keeps its own. */
  initial: string;
  textareaRef: React.RefObject<HTMLTextAreaElement | null>;
  onText: (text: string) => void;
  onClose: () => void;
}

function DiagramPanel({ initial, textareaRef, onText, onClose }: DiagramPanelProps) {
  const { t } = useTranslation();
  const panelRef = useRef<HTMLDivElement>(null);
  const closeOnEscape = useEffectEvent(onClose);

  // Native listeners, below the editor's own: the editor must see neither the
  // presses in the panel nor the keys typed into the source.
  useEffect(() => {
    const panel = panelRef.current;
    const area = textareaRef.current;
    if (!panel || !area) return;
    const stop = (event: Event) => event.stopPropagation();
    const onKey = (event: KeyboardEvent) => {
      event.stopPropagation();
      if (event.type === "keydown" && event.key === "Escape" && !event.isComposing) {
        event.preventDefault();
        closeOnEscape();
      }
    };
    panel.addEventListener("mousedown", stop);
    for (const type of ["keydown", "keyup", "keypress"] as const) area.addEventListener(type, onKey);
    return () => {
      panel.removeEventListener("mousedown", stop);
      for (const type of ["keydown", "keyup", "keypress"] as const) area.removeEventListener(type, onKey);
    };
  }, [textareaRef]);

  return (
    <div className="fv-visual-panel" ref={panelRef}>
      <div className="fv-visual-row">
        <span className="fv-visual-label">{t("visuals.template")}</span>
        {DIAGRAM_TEMPLATES.map((template) => (
          <button
            key={template.key}
            type="button"
            className="fv-visual-btn"
            data-template={template.key}
            onClick={() => {
              const area = textareaRef.current;
              if (area) {
                area.value = template.source;
                area.rows = sourceRows(template.source);
              }
              onText(template.source);
            }}
          >
            {t(template.label)}
          </button>
        ))}
      </div>
      <textarea
        ref={textareaRef}
        className="fv-visual-source"
        spellCheck={false}
        autoCapitalize="off"
        autoCorrect="off"
        rows={sourceRows(initial)}
        defaultValue={initial}
        onChange={(event) => {
          const area = event.currentTarget;
          const rows = sourceRows(area.value);
          if (area.rows !== rows) area.rows = rows;
          onText(area.value);
        }}
      />
      <div className="fv-visual-row">
        <span className="fv-visual-spacer" />
        <button type="button" className="fv-visual-btn primary" onClick={onClose}>
          {t("visuals.done")}
        </button>
      </div>
    </div>
  );
}
