// The hint card, drawn as plain elements rather than a React view: a page of many
// hints would otherwise pay a React render for each one as it opens.

import { createBlockSpec } from "@blocknote/core";
import { fitPopup } from "../foundations/menuPlacement";
import { translate } from "../foundations/translate";
import { HINT_STYLES, effectiveHintStyle, hintColor, hintIconElement, type HintStyle } from "./hintStyles";

const keepFocus = (event: Event) => event.preventDefault();

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string): HTMLElementTagNameMap[K] {
  const made = document.createElement(tag);
  made.className = className;
  return made;
}

/** The style menu under the icon, with the layer behind it that closes it. */
function styleMenu(current: HintStyle, onPick: (style: HintStyle) => void, onClose: () => void): HTMLElement[] {
  const backdrop = element("div", "fv-hint-close");
  backdrop.addEventListener("mousedown", keepFocus);
  backdrop.addEventListener("click", onClose);
  const menu = element("div", "fv-hint-menu");
  menu.setAttribute("role", "menu");
  for (const entry of HINT_STYLES) {
    const item = element("button", "fv-hint-menu-item");
    item.type = "button";
    item.setAttribute("role", "menuitem");
    item.dataset.style = entry.style;
    const label = document.createElement("span");
    label.textContent = translate(entry.label);
    item.append(hintIconElement(entry.style, 14), label);
    if (entry.style === current) {
      const check = element("span", "fv-hint-check");
      check.textContent = "✓";
      item.append(check);
    }
    item.addEventListener("mousedown", keepFocus);
    item.addEventListener("click", () => {
      onClose();
      onPick(entry.style);
    });
    menu.append(item);
  }
  return [backdrop, menu];
}

export const hintBlockSpec = createBlockSpec({ type: "hint", propSchema: { style: { default: "info" } }, content: "inline" } as const, {
  render: (block, editor) => {
    const style = effectiveHintStyle(block.props.style);
    const card = element("div", "fv-hint");
    card.dataset.hintStyle = style;
    card.style.setProperty("--fv-hint-color", hintColor(style));
    const iconArea = element("div", "fv-hint-icon");
    iconArea.contentEditable = "false";
    const button = element("button", "fv-hint-iconbtn");
    button.type = "button";
    // Worded when pointed at, so the tooltip follows a change of the interface's language.
    const describe = () => {
      const label = translate(HINT_STYLES.find((entry) => entry.style === style)!.label);
      button.title = translate("hint.changeStyle", { style: label });
    };
    describe();
    button.addEventListener("mouseenter", describe);
    button.append(hintIconElement(style, 16));
    iconArea.append(button);
    // Each card keeps its own menu, open until a style is picked or the layer behind it is clicked.
    let menu: HTMLElement[] = [];
    const close = () => {
      for (const part of menu) part.remove();
      menu = [];
    };
    button.addEventListener("mousedown", keepFocus);
    button.addEventListener("click", () => {
      if (menu.length > 0) return close();
      menu = styleMenu(style, (picked) => editor.updateBlock(block, { props: { style: picked } }), close);
      iconArea.append(...menu);
      // Near the window's bottom it opens upward: all of it stays in sight.
      fitPopup(menu[1]!);
    });
    const content = element("div", "fv-hint-content");
    card.append(iconArea, content);
    return {
      dom: card,
      contentDOM: content,
      // The menu opening and closing is the card's own business, not an edit of the document.
      ignoreMutation: (mutation) => mutation.type !== "selection" && !content.contains(mutation.target),
    };
  },
});
