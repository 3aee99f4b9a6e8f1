import { createReactBlockSpec } from "@blocknote/react";
import { useEffect, useEffectEvent, useRef, useState } from "react";
import { useTranslation } from "../../foundations/LanguageContext";
import { FLOWCHART_SOURCE } from "../visualDefaults";
import { DIAGRAM_TEMPLATES, sourceRows } from "./diagramTemplates";
import { firstErrorLine, renderDiagram } from "./renderDiagram";
import { useNearView } from "./useNearView";
import { VisualEditButton } from "./VisualEditButton";
import { useThemeTick } from "./useThemeTick";
import "./visuals.css";

const EDIT_DELAY_MS = 300;

export const diagramBlockSpec = createReactBlockSpec(
  { type: "diagram", propSchema: { source: { default: FLOWCHART_SOURCE } }, content: "none" },
  {
    render: ({ block, editor }) => (
      <DiagramView
        source={block.props.source}
        onStore={(source) => editor.updateBlock(block.id, { props: { source } })}
      />
    ),
  },
);

interface DiagramViewProps {
  source: string;
  onStore: (source: string) => void;
}

function DiagramView({ source, onStore }: DiagramViewProps) {
  const { t } = useTranslation();
  const shown = source || FLOWCHART_SOURCE;
  const [editing, setEditing] = useState(false);
  const [working, setWorking] = useState(shown);
  const [svg, setSvg] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [boxRef, near] = useNearView<HTMLDivElement>();
  const textareaRef = useRef<HTMLTextAreaElement>(null);
  const mounted = useRef(true);
  const latestRequest = useRef(0);
  const lastStarted = useRef<string | null>(null);
  const displayed = editing ? working : shown;

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const themeTick = useThemeTick(near);

  useEffect(() => {
    if (!near) return;
    const key = `${themeTick}\n${displayed}`;
    if (key === lastStarted.current) return;
    const start = () => {
      lastStarted.current = key;
      const request = ++latestRequest.current;
      const current = () => mounted.current && request === latestRequest.current;
      renderDiagram(displayed).then(
        (picture) => {
          if (!current()) return;
          setSvg(picture);
          setError(null);
        },
        (failure: unknown) => {
          if (current()) setError(firstErrorLine(failure));
        },
      );
    };
    if (!editing) {
      start();
      return;
    }
    const timer = setTimeout(start, EDIT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [near, displayed, editing, themeTick]);

  // No cancel: closing keeps what was typed, and stores it only when it changed.
  const close = () => {
    if (working !== source) onStore(working);
    setEditing(false);
  };

  const open = () => {
    setWorking(shown);
    setEditing(true);
    requestAnimationFrame(() => {
      const area = textareaRef.current;
      if (!area) return;
      area.focus();
      area.setSelectionRange(area.value.length, area.value.length);
    });
  };

  return (
    <div className="fv-visual" data-visual="diagram" contentEditable={false} ref={boxRef}>
      <div className="fv-visual-stage">
        <VisualEditButton editing={editing} editLabel="visuals.editDiagram" onClick={() => (editing ? close() : open())} />
        {svg !== null ? (
          // The renderer drew this under its strict level: no markup in labels, no handlers.
          <div className="fv-visual-svg" dangerouslySetInnerHTML={{ __html: svg }} />
        ) : (
          <div className="fv-visual-loading">{error === null ? t("visuals.rendering") : ""}</div>
        )}
        {error !== null && <div className="fv-visual-error">{error}</div>}
      </div>
      {editing && (
        <DiagramPanel
          text={working}
          textareaRef={textareaRef}
          onText={setWorking}
          onClose={close}
        />
      )}
    </div>
  );
}

interface DiagramPanelProps {
  text: string;
  textareaRef: React.RefObject<HTMLTextAreaElement | null>;
  onText: (text: string) => void;
  onClose: () => void;
}

function DiagramPanel({ text, textareaRef, onText, onClose }: DiagramPanelProps) {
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
            onClick={() => onText(template.source)}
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
        rows={sourceRows(text)}
        value={text}
        onChange={(event) => onText(event.target.value)}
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
