// Takes the screenshots the AppStream metainfo shows: the real desktop app, a small workspace of
// our own, one page open in the light theme and again in the dark one. Run by
// packaging/screenshots.sh, which keeps the PNGs it writes small.

import { execFileSync } from "node:child_process";
import { join } from "node:path";

import { App } from "../../tests/e2e/harness/app";
import { openPage, openWorkspace, writeWorkspace } from "../../tests/e2e/harness/workspacePages";

const OUT = process.env.FV_SCREENSHOT_DIR ?? ".";

const text = (content: string) => [{ type: "text", text: content, styles: {} }];
const block = (id: string, type: string, content?: string, props: object = {}) => ({
  id,
  type,
  props,
  content: content === undefined ? undefined : text(content),
  children: [],
});

const PAGES = [
  { id: "guide", title: "Release guide", icon: "🚀" },
  { id: "notes", title: "Meeting notes", icon: "📝" },
  { id: "faq", title: "Questions and answers" },
  { id: "glossary", title: "Glossary", icon: "📚" },
];

const GUIDE = [
  block("h", "heading", "Release guide", { level: 1 }),
  block("intro", "paragraph", "Every release follows the same few steps, from the last merge to the announcement."),
  block("tip", "hint", "Freeze the branch a day before the release, so the tests run on what ships.", { style: "info" }),
  block("s1", "checkListItem", "Run the full test suite", { checked: true }),
  block("s2", "checkListItem", "Write the release notes", { checked: true }),
  block("s3", "checkListItem", "Build and check the package", { checked: false }),
  block("flow", "diagram", undefined, { source: "graph LR\n  merge[Merge] --> test[Test]\n  test --> pkg[Package]\n  pkg --> ship[Ship]" }),
  block("code", "codeBlock", "make package\nlintian build/folvane-docs_*.deb", { language: "bash" }),
];

describe("screenshots", () => {
  it("capture a page in the light and the dark theme", async () => {
    const app = await App.launch();
    try {
      const dir = writeWorkspace(app, { guide: GUIDE }, { pages: PAGES });
      await openWorkspace(app, dir);
      await openPage(app, "guide");
      await app.element('[data-content-type="diagram"] .fv-visual-svg > svg', 60000);
      const shot = async (name: string) => {
        // Let late fonts and the highlighter settle before the picture.
        await new Promise((resolve) => setTimeout(resolve, 1500));
        // The X window itself, as a person sees it: the web view's own snapshot can stall on a busy machine.
        const window = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Folvane Docs$"], { encoding: "utf8" });
        execFileSync("import", ["-window", window.trim().split("\n")[0], join(OUT, name)]);
      };
      await app.session.execute("document.activeElement?.blur?.()");
      await shot("page.png");
      await app.click('[data-testid="theme-toggle"]');
      await app.element('[data-content-type="diagram"] .fv-visual-svg > svg', 60000);
      await shot("dark.png");
    } finally {
      await app.quit();
    }
  });
});
