// The pop-up grid of page icons under the header's icon row.

import { useEffect, useRef } from "react";
import { useTranslation } from "../foundations/LanguageContext";

const VS16 = "\uFE0F";

/** The offered icons, in their order; nine carry the emoji presentation selector so they never draw as text. */
export const PAGE_ICONS: readonly string[] = [
  "📄", "📝", "📘", "📗", "📕", "📙", "📚", "📖",
  "📁", "📂", `🗂${VS16}`, `🗃${VS16}`, `🗄${VS16}`, "📦", `🏷${VS16}`, "🔖",
  "⭐", "🔥", "✨", "💡", "🎯", "🚀", `⚙${VS16}`, "🔧",
  `🛠${VS16}`, "🧩", "🔒", "🔑", "🌐", "📡", "💻", `🖥${VS16}`,
  "📊", "📈", "📉", "🧮", `🗓${VS16}`, "✅", "❗", "❓",
  "💬", "📌", "🧠", "🎨", "🧪", "🐛", `☁${VS16}`, "🏠",
];

export function IconPicker({ onChoose, onClose }: { onChoose: (icon: string | null) => void; onClose: () => void }) {
  const { t } = useTranslation();
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    const onClick = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) onClose();
    };
    // Listening from the next turn on, so the click that opened the picker does not close it again.
    const timer = setTimeout(() => document.addEventListener("click", onClick));
    document.addEventListener("keydown", onKey);
    return () => {
      clearTimeout(timer);
      document.removeEventListener("click", onClick);
      document.removeEventListener("keydown", onKey);
    };
  }, [onClose]);

  return (
    <div className="fv-icon-picker" data-testid="icon-picker" ref={box} onClick={(event) => event.stopPropagation()}>
      <div className="fv-icon-grid">
        {PAGE_ICONS.map((icon) => (
          <button type="button" key={icon} className="fv-icon-choice" data-testid="icon-choice" onClick={() => onChoose(icon)}>
            {icon}
          </button>
        ))}
      </div>
      <button type="button" className="fv-icon-remove" data-testid="icon-remove" onClick={() => onChoose(null)}>
        {t("emoji.removeIcon")}
      </button>
    </div>
  );
}
