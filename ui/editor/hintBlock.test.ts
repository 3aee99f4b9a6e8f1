import { BlockNoteEditor } from "@blocknote/core";
import { afterEach, describe, expect, it } from "vitest";
import { pageSchema } from "./schema";

const editors: { unmount(): void }[] = [];

function editorWith(style: string) {
  const editor = BlockNoteEditor.create({
    schema: pageSchema,
    initialContent: [{ id: "h", type: "hint", props: { style }, content: "Mind the gap" }] as never,
  });
  editor.mount(document.body.appendChild(document.createElement("div")));
  editors.push(editor);
  return editor;
}

const card = () => document.querySelector<HTMLElement>('[data-id="h"] .fv-hint')!;
const click = (element: Element) => element.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
const menuItems = () =>
  [...document.querySelectorAll<HTMLElement>('[data-id="h"] .fv-hint-menu-item')].map((item) => `${item.dataset.style}:${item.textContent}`);

afterEach(() => {
  for (const editor of editors.splice(0)) editor.unmount();
  document.body.replaceChildren();
});

describe("the hint card", () => {
  it.each([
    ["info", "info", "Info hint — click to change style"],
    ["danger", "danger", "Danger hint — click to change style"],
    ["an unknown style as info", "sparkly", "Info hint — click to change style"],
  ])("draws %s, with its colour and the icon's tooltip", (_case, stored, tooltip) => {
    const editor = editorWith(stored);
    const shown = stored === "danger" ? "danger" : "info";
    expect(card().dataset.hintStyle).toBe(shown);
    expect(card().style.getPropertyValue("--fv-hint-color")).toBe(shown === "danger" ? "#ef4444" : "#3b82f6");
    expect(card().querySelector(".fv-hint-iconbtn")!.getAttribute("title")).toBe(tooltip);
    expect(card().querySelector(".fv-hint-content")!.textContent).toBe("Mind the gap");
    // Drawing leaves the stored value alone.
    expect(editor.document[0]!.props).toEqual({ style: stored });
  });

  it("lists the four styles with the current one checked, and sets the one picked", () => {
    const editor = editorWith("success");
    click(card().querySelector(".fv-hint-iconbtn")!);
    expect(menuItems()).toEqual(["info:Info", "success:Success✓", "warning:Warning", "danger:Danger"]);
    click(document.querySelector('[data-id="h"] .fv-hint-menu-item[data-style="warning"]')!);
    expect(editor.document[0]!.props).toEqual({ style: "warning" });
    expect(card().dataset.hintStyle).toBe("warning");
    expect(menuItems()).toEqual([]);
  });

  it.each([
    ["the layer behind it", '[data-id="h"] .fv-hint-close'],
    ["the icon again", '[data-id="h"] .fv-hint-iconbtn'],
  ])("closes its menu without a change on a click on %s", (_case, selector) => {
    const editor = editorWith("info");
    click(card().querySelector(".fv-hint-iconbtn")!);
    expect(menuItems()).toHaveLength(4);
    click(document.querySelector(selector)!);
    expect(menuItems()).toEqual([]);
    expect(editor.document[0]!.props).toEqual({ style: "info" });
    expect(editor.document[0]!.content).toEqual([{ type: "text", text: "Mind the gap", styles: {} }]);
  });
});
