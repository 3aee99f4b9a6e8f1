import { createReactBlockSpec } from "@blocknote/react";
import { useState } from "react";
import { useTranslation } from "../foundations/LanguageContext";
import { HINT_STYLES, HintIcon, effectiveHintStyle, hintColor } from "./hintStyles";

export const hintBlockSpec = createReactBlockSpec(
  { type: "hint", propSchema: { style: { default: "info" } }, content: "inline" },
  {
    render: ({ block, editor, contentRef }) => {
      const style = effectiveHintStyle(block.props.style);
      return (
        <div className="fv-hint" data-hint-style={style} style={{ "--fv-hint-color": hintColor(style) } as React.CSSProperties}>
          <div className="fv-hint-icon" contentEditable={false}>
            <HintStyleButton
              current={style}
              onPick={(picked) => editor.updateBlock(block, { props: { style: picked } })}
            />
          </div>
          <div className="fv-hint-content" ref={contentRef} />
        </div>
      );
    },
  },
);

function HintStyleButton({ current, onPick }: { current: ReturnType<typeof effectiveHintStyle>; onPick: (style: string) => void }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const label = t(HINT_STYLES.find((entry) => entry.style === current)!.label);
  return (
    <>
      <button
        type="button"
        className="fv-hint-iconbtn"
        title={t("hint.changeStyle", { style: label })}
        onMouseDown={(event) => event.preventDefault()}
        onClick={() => setOpen((was) => !was)}
      >
        <HintIcon style={current} size={16} />
      </button>
      {open && (
        <>
          <div className="fv-hint-close" onMouseDown={(event) => event.preventDefault()} onClick={() => setOpen(false)} />
          <div className="fv-hint-menu" role="menu">
            {HINT_STYLES.map((entry) => (
              <button
                key={entry.style}
                type="button"
                role="menuitem"
                className="fv-hint-menu-item"
                data-style={entry.style}
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => {
                  setOpen(false);
                  onPick(entry.style);
                }}
              >
                <HintIcon style={entry.style} size={14} />
                <span>{t(entry.label)}</span>
                {entry.style === current && <span className="fv-hint-check">✓</span>}
              </button>
            ))}
          </div>
        </>
      )}
    </>
  );
}
