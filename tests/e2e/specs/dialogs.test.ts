// Every dialog, sheet and menu over an open page in the real app: what is typed while one is
// open stays in it (the page file on disk is unchanged afterwards), a click inside its box never
// closes it, and the About tab's component list is drawn inside the settings dialog.

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { sleep, until } from "../harness/processes";
import { treeRow } from "../harness/workspacePages";
import { CONTROL, editorPage, text, type Doc } from "./editorPage";

const ESCAPE = "\uE00C";
const TYPED = "apache";

let app: App;
const page = editorPage(() => app);

beforeAll(async () => {
  app = await App.launch();
});
afterAll(async () => {
  await app?.quit();
});

const GOALS: Doc = [{ id: "goals", type: "heading", props: { level: 1 }, content: "Goals" }];
const BINNED = [{ id: "old-page", title: "Old page" }];

const present = (css: string) => app.session.execute<boolean>(`return !!document.querySelector(arguments[0])`, css);
const editorText = () =>
  app.session.execute<string>(`return document.querySelector('[data-testid="page-column"] .bn-editor')?.textContent ?? ""`);

async function openSettings(tab: "appearance" | "about") {
  await app.click('[data-testid="topbar-file"]');
  await app.click('[data-testid="file-settings"]');
  await app.click(`[data-testid="settings-tab-${tab}"]`);
}

interface Case {
  name: string;
  /** Opens it over the page, whose caret is at the end of its heading. */
  open: () => Promise<void>;
  /** What shows while it is open. */
  shown: string;
  /** Its field, clicked before typing; without one the keys go wherever the focus is. */
  field?: string;
  /** Something inside its box that does nothing when clicked. */
  inside?: string;
  /**
   * Whether the caret is back at the end of the heading once it closed: the shell's own overlays
   * opened by a key from the page give it back; what opens from a menu finds the focus gone already.
   */
  caretBack: boolean;
}

const CASES: Case[] = [
  {
    name: "the settings' About tab",
    open: async () => {
      await openSettings("about");
      await until("the notices to load", async () => (await app.session.findAll('[data-testid="notice"]')).length > 0);
    },
    shown: '[data-testid="settings-dialog"]',
    field: '[data-testid="notices-search"]',
    inside: '[data-testid="notices-intro"]',
    caretBack: false,
  },
  {
    name: "the settings' colour field",
    open: async () => {
      await openSettings("appearance");
      await app.click('[data-testid="setting-accent-custom"]');
    },
    shown: '[data-testid="settings-dialog"]',
    field: '[data-testid="color-hex"]',
    inside: ".fv-dialog-title",
    caretBack: false,
  },
  {
    name: "the quick switcher",
    open: () => page.chord(CONTROL, "p"),
    shown: '[data-testid="switcher-overlay"]',
    field: '[data-testid="switcher-field"]',
    inside: ".fv-switcher-hint",
    caretBack: true,
  },
  {
    name: "Move to",
    open: async () => {
      await app.rightClick(await app.element(treeRow("page-one")));
      await app.click('[data-testid="menu-move-to"]');
    },
    shown: '[data-testid="move-to-overlay"]',
    field: '[data-testid="move-to-field"]',
    inside: ".fv-switcher-hint",
    caretBack: false,
  },
  {
    name: "the shortcuts sheet",
    open: () => page.chord(CONTROL, "/"),
    shown: '[data-testid="shortcuts-sheet"]',
    inside: ".fv-shortcuts-title",
    caretBack: true,
  },
  {
    name: "the confirmation",
    open: async () => {
      await app.click('[data-testid="bin-toggle"]');
      await app.click('[data-testid="bin-empty"]');
    },
    shown: '[data-testid="confirm-overlay"]',
    inside: ".fv-confirm-title",
    caretBack: false,
  },
  {
    name: "the cloud backups",
    open: async () => {
      await app.click('[data-testid="topbar-file"]');
      await app.click('[data-testid="file-cloud-backups"]');
    },
    shown: '[data-testid="cloud-backups-overlay"]',
    inside: ".fv-cloud-title",
    caretBack: false,
  },
  {
    name: "a tree row's menu",
    open: async () => {
      await app.rightClick(await app.element(treeRow("page-one")));
    },
    shown: '[data-testid="context-menu"]',
    caretBack: false,
  },
  {
    name: "the File menu",
    open: () => app.click('[data-testid="topbar-file"]'),
    shown: '[data-testid="file-menu"]',
    caretBack: false,
  },
  {
    name: "the workspace menu",
    open: () => app.click('[data-testid="workspace-button"]'),
    shown: '[data-testid="workspace-menu"]',
    caretBack: false,
  },
  {
    name: "the icon picker",
    open: async () => {
      const column = await app.element('[data-testid="page-column"]');
      await app.session.actions([
        { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: column, x: 0, y: 0, duration: 0 }] },
      ]);
      // The test page has an icon already: a click on it opens the picker.
      await app.click('[data-testid="page-icon"]');
    },
    shown: '[data-testid="icon-picker"]',
    field: '[data-testid="icon-search"]',
    caretBack: false,
  },
];

describe(`dialogs over an open page (${engine})`, () => {
  it.each(CASES.map((row) => [row.name, row] as const))("%s: keys typed into it leave the page file as it was", async (_, row) => {
    await page.openEditor({ "page-one": GOALS }, "page-one", { trash: BINNED });
    await page.caretAtEnd("goals");
    const before = page.pageText("page-one");
    await row.open();
    await app.element(row.shown);
    if (row.field) await app.click(row.field);
    await page.keys(TYPED);
    if (row.field) {
      const value = await app.session.execute<string>(`return document.querySelector(arguments[0]).value`, row.field);
      expect(value.toLowerCase()).toContain(TYPED);
    }
    if (row.inside) {
      await app.click(row.inside);
      await page.keys(TYPED);
      expect(await present(row.shown), "still open after a click inside").toBe(true);
    }
    await page.keys(ESCAPE);
    await until("it to close", async () => !(await present(row.shown)));
    expect(await editorText()).toBe("Goals");
    // Longer than the autosave waits after a change: a keystroke that reached the page is on disk by now.
    await sleep(1500);
    expect(page.pageText("page-one")).toBe(before);
    if (row.caretBack) {
      await page.keys(".");
      expect(text((await page.savedDoc("page-one"))[0])).toBe("Goals.");
    }
  });

  it("draws the About tab's component list inside the dialog, where a click reaches its search field", async () => {
    await page.openEditor({ "page-one": GOALS });
    for (const theme of ["dark", "light"]) {
      await app.session.execute(`localStorage.setItem("fv2:settings", JSON.stringify({ theme: arguments[0] }))`, theme);
      await app.reload();
      await app.element('[data-testid="open-workspace"], [data-testid="workspace-name"]');
      await openSettings("about");
      await until("the notices to load", async () => (await app.session.findAll('[data-testid="notice"]')).length > 0);
      const layout = await app.session.execute<{ outside: string[]; hit: boolean; scrolls: boolean }>(
        `const box = document.querySelector('[data-testid="settings-dialog"]').getBoundingClientRect();
         const body = document.querySelector('.fv-settings-body');
         const outside = ['[data-testid="about-notices"]', '[data-testid="notices-search"]', '[data-testid="notices-list"]', '.fv-dialog-footer']
           .filter((css) => { const r = document.querySelector(css).getBoundingClientRect();
             return r.left < box.left - 1 || r.right > box.right + 1 || (css === '.fv-dialog-footer' ? r.bottom > box.bottom + 1 : false); });
         const field = document.querySelector('[data-testid="notices-search"]');
         field.scrollIntoView({ block: "center" });
         const r = field.getBoundingClientRect();
         const list = document.querySelector('[data-testid="notices-list"]');
         return { outside, hit: document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === field,
                  scrolls: list.scrollHeight > list.clientHeight && body.contains(list) };`,
      );
      expect(layout, theme).toEqual({ outside: [], hit: true, scrolls: true });
      await app.click('[data-testid="notices-search"]');
      expect(await present('[data-testid="settings-dialog"]'), theme).toBe(true);
      await page.keys(ESCAPE);
      await until("the dialog to close", async () => !(await present('[data-testid="settings-dialog"]')));
    }
  });

  // The overlay tells a press in the panel's box from one beside it by the root's zoomed pixels:
  // right at every zoom, in WebKit (which reports boxes unzoomed) as in Chromium.
  it.each([[80], [125], [160]])("at zoom %i %% closes on a press just beside the box, never on one just inside", async (zoom) => {
    await app.session.execute(`localStorage.clear(); localStorage.setItem("fv2:settings", JSON.stringify({ zoom: arguments[0] }))`, zoom);
    await app.reload();
    await app.element('[data-testid="open-workspace"]');
    const press = (x: number, y: number) =>
      app.session.actions([
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [{ type: "pointerMove", origin: "viewport", x: Math.round(x), y: Math.round(y), duration: 0 }, { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }],
        },
      ]);
    for (const side of ["left", "right", "below"] as const) {
      // Through the page's own clicks: the driver places its pointer by unzoomed boxes in WebKit.
      await app.session.execute(`document.querySelector('[data-testid="topbar-file"]').click()`);
      await app.element('[data-testid="file-settings"]');
      await app.session.execute(`document.querySelector('[data-testid="file-settings"]').click()`);
      await app.element('[data-testid="settings-dialog"]');
      // The box's edges in window pixels, found where the panel starts to answer for the point.
      const edge = await app.session.execute<{ left: number; right: number; bottom: number; middle: number }>(
        `const panel = document.querySelector('[data-testid="settings-dialog"]');
         const hit = (x, y) => panel.contains(document.elementFromPoint(x, y));
         let left = 0, right = innerWidth - 1, bottom = innerHeight - 1;
         while (left < innerWidth && !hit(left, 60)) left++;
         while (right > 0 && !hit(right, 60)) right--;
         while (bottom > 0 && !hit(innerWidth / 2, bottom)) bottom--;
         return { left, right, bottom, middle: innerWidth / 2 };`,
      );
      const [inside, beside] = {
        left: [[edge.left + 2, 60], [edge.left - 3, 60]],
        right: [[edge.right - 2, 60], [edge.right + 3, 60]],
        below: [[edge.middle, edge.bottom - 2], [edge.middle, edge.bottom + 3]],
      }[side];
      await press(inside![0]!, inside![1]!);
      expect(await present('[data-testid="settings-dialog"]'), `${side}, inside`).toBe(true);
      await press(beside![0]!, beside![1]!);
      await until(`a press beside the box (${side}) to close it`, async () => !(await present('[data-testid="settings-dialog"]')));
    }
  });
});
