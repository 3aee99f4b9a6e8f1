// A colour chosen by saturation and value on an area, hue on a bar, or typed as
// hex. It keeps hue, saturation and value of its own, so that dragging through
// greys does not lose the hue the user had picked.

import { useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { clamp, hexToHsv, hsvToHex, isHexColor, pointerFraction, type Hsv } from "./colorModel";
import { useTranslation } from "./LanguageContext";
import { zoomFactor } from "./theme";
import "./colorPicker.css";

export interface ColorPickerProps {
  /** "#" and six hex digits. */
  color: string;
  /** Always "#" and six lower-case hex digits. */
  onChange: (color: string) => void;
}

/** Position of the pointer in a box, each axis 0 … 1, whatever the zoom and the engine. */
function pointerIn(box: HTMLElement, event: PointerEvent): { x: number; y: number } {
  const rect = box.getBoundingClientRect();
  const zoom = zoomFactor(box.closest(".app"));
  return {
    x: pointerFraction(event.clientX, rect.left, rect.width, box.offsetWidth, zoom),
    y: pointerFraction(event.clientY, rect.top, rect.height, box.offsetHeight, zoom),
  };
}

/** Press, drag and release on a box: the handler follows the pointer until it is let go. */
function useDrag(onPoint: (point: { x: number; y: number }) => void) {
  const dragging = useRef(false);
  return {
    onPointerDown(event: PointerEvent<HTMLElement>) {
      if (event.button !== 0) return;
      event.preventDefault();
      event.currentTarget.focus();
      // Capture keeps the moves coming when the pointer leaves the box mid-drag.
      event.currentTarget.setPointerCapture?.(event.pointerId);
      dragging.current = true;
      onPoint(pointerIn(event.currentTarget, event));
    },
    onPointerMove(event: PointerEvent<HTMLElement>) {
      if (dragging.current) onPoint(pointerIn(event.currentTarget, event));
    },
    onPointerUp(event: PointerEvent<HTMLElement>) {
      dragging.current = false;
      event.currentTarget.releasePointerCapture?.(event.pointerId);
    },
    onPointerCancel() {
      dragging.current = false;
    },
  };
}

/** Arrow keys move by a small step, with Shift by a tenth of the range. */
function arrowStep(event: KeyboardEvent): number {
  return event.shiftKey ? 10 : 1;
}

export function ColorPicker({ color, onChange }: ColorPickerProps) {
  const { t } = useTranslation();
  const [hsv, setHsv] = useState<Hsv>(() => hexToHsv(color));
  const [text, setText] = useState(color);
  const [given, setGiven] = useState(color);
  const hex = hsvToHex(hsv);

  // A colour from outside replaces the picker's own only when it is another colour:
  // its own colour coming back must not reset the hue of a grey.
  if (given !== color) {
    setGiven(color);
    setText(color);
    if (color.toLowerCase() !== hex) setHsv(hexToHsv(color));
  }

  const update = (next: Hsv) => {
    const h = clamp(next.h, 0, 360);
    const s = clamp(next.s, 0, 1);
    const v = clamp(next.v, 0, 1);
    setHsv({ h, s, v });
    onChange(hsvToHex({ h, s, v }));
  };

  const area = useDrag(({ x, y }) => update({ h: hsv.h, s: x, v: 1 - y }));
  const hue = useDrag(({ x }) => update({ ...hsv, h: x * 360 }));

  const onAreaKey = (event: KeyboardEvent) => {
    const step = arrowStep(event) / 100;
    const moves: Record<string, Partial<Hsv>> = {
      ArrowLeft: { s: hsv.s - step },
      ArrowRight: { s: hsv.s + step },
      ArrowUp: { v: hsv.v + step },
      ArrowDown: { v: hsv.v - step },
    };
    const move = moves[event.key];
    if (!move) return;
    event.preventDefault();
    update({ ...hsv, ...move });
  };

  const onHueKey = (event: KeyboardEvent) => {
    const step = arrowStep(event);
    const moves: Record<string, number> = {
      ArrowLeft: hsv.h - step,
      ArrowDown: hsv.h - step,
      ArrowRight: hsv.h + step,
      ArrowUp: hsv.h + step,
      Home: 0,
      End: 360,
    };
    const h = moves[event.key];
    if (h === undefined) return;
    event.preventDefault();
    update({ ...hsv, h });
  };

  const pureHue = hsvToHex({ h: hsv.h, s: 1, v: 1 });
  return (
    <div className="fv-color-picker" data-testid="color-picker">
      <div
        className="fv-color-area"
        data-testid="color-area"
        role="slider"
        tabIndex={0}
        aria-label={t("settings.saturationValue")}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.round(hsv.s * 100)}
        aria-valuetext={hex}
        style={{ background: `linear-gradient(to top, #000, transparent), linear-gradient(to right, #fff, ${pureHue})` }}
        onKeyDown={onAreaKey}
        {...area}
      >
        <span className="fv-color-thumb" style={{ left: `${hsv.s * 100}%`, top: `${(1 - hsv.v) * 100}%`, background: hex }} />
      </div>
      <div
        className="fv-hue-bar"
        data-testid="hue-bar"
        role="slider"
        tabIndex={0}
        aria-label={t("settings.hue")}
        aria-valuemin={0}
        aria-valuemax={360}
        aria-valuenow={Math.round(hsv.h)}
        onKeyDown={onHueKey}
        {...hue}
      >
        <span className="fv-hue-thumb" style={{ left: `${(hsv.h / 360) * 100}%` }} />
      </div>
      <div className="fv-color-row">
        <span className="fv-color-preview" data-testid="color-preview" style={{ background: hex }} />
        <input
          className="fv-color-hex"
          data-testid="color-hex"
          aria-label={t("settings.customColor")}
          spellCheck={false}
          autoComplete="off"
          value={text}
          onChange={(event) => {
            const typed = event.target.value;
            setText(typed);
            if (isHexColor(typed)) update(hexToHsv(typed));
          }}
        />
      </div>
    </div>
  );
}
