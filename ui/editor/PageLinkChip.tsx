// A page link drawn as a chip of plain elements rather than a React view: a page
// with many links would otherwise pay a React render for each one as it opens.

import { createInlineContentSpec } from "@blocknote/core";
import { pageIconNode } from "../foundations/PageIcon";
import { translate } from "../foundations/translate";
import { currentPageLinkResolver, watchPageLinkResolver } from "./pageLinkResolver";

/** Fills the chip from the page it links to: its live title and icon, or struck through when the page is gone. */
function drawChip(chip: HTMLElement, icon: HTMLElement, text: HTMLElement, pageId: string, label: string): void {
  const page = currentPageLinkResolver().lookup(pageId);
  // The stored label stays what it was when the link was made; the chip shows the live title.
  const shown = page ? page.title || label || translate("pageLink.untitled") : label || translate("pageLink.untitled");
  chip.classList.toggle("missing", !page);
  chip.title = page ? shown : translate("pageLink.deleted");
  icon.replaceChildren(pageIconNode(page?.icon || "🔗"));
  text.textContent = shown;
}

export const pageLinkSpec = createInlineContentSpec(
  { type: "pageLink", propSchema: { pageId: { default: "" }, label: { default: "" } }, content: "none" } as const,
  {
    render: (inlineContent, _update, _editor, _node, getPos) => {
      const { pageId, label } = inlineContent.props;
      const chip = document.createElement("span");
      chip.className = "page-link-chip";
      chip.dataset.pageId = pageId;
      chip.contentEditable = "false";
      const icon = document.createElement("span");
      icon.className = "page-link-icon";
      const text = document.createElement("span");
      text.className = "page-link-label";
      chip.append(icon, text);
      const draw = () => drawChip(chip, icon, text, pageId, label);
      draw();
      // Neither caret placement nor any other handler: the editor never sees the press.
      const stop = (event: Event) => {
        event.preventDefault();
        event.stopPropagation();
      };
      chip.addEventListener("mousedown", stop);
      chip.addEventListener("click", (event) => {
        stop(event);
        const resolver = currentPageLinkResolver();
        if (resolver.lookup(pageId)) resolver.openPage(pageId);
      });
      // Only a chip in the editor follows the tree; one drawn for the clipboard is gone at once.
      if (getPos() === undefined) return { dom: chip };
      const unwatch = watchPageLinkResolver(draw);
      return { dom: chip, destroy: () => void unwatch() };
    },
  },
);
