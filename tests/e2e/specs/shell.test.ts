// The application shell as a user meets it: the page tree, pages that save
// themselves, the bin, and workspaces that change under the open page.

import { ChildProcess, execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, readlinkSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { Home, sleep, until } from "../harness/processes";
import { folder, openWorkspace, page, paragraph, scratchWorkspaces, type TreeNode as Node } from "../harness/workspacePages";

const workspaces = scratchWorkspaces("ws");

const manifest = (dir: string) => JSON.parse(readFileSync(join(dir, "manifest.json"), "utf8"));
const pageFile = (dir: string, id: string) => readFileSync(join(dir, "pages", `${id}.json`), "utf8");

const row = (id: string) => `[data-testid="tree-row"][data-id="${id}"]`;

// The page editor is reached only through what every editor has: a focusable
// text area in the page column, and the text it shows.
async function focusPageEnd(app: App) {
  // The caret goes to the end of the page's first line of text.
  await until("an editable page", () =>
    app.session.execute<boolean>(
      `const field = document.querySelector('.editor-wrap input, .editor-wrap textarea, .editor-wrap [contenteditable="true"]');
       if (!field) return false;
       field.focus();
       if ("setSelectionRange" in field) { field.setSelectionRange(field.value.length, field.value.length); return true; }
       const text = document.createTreeWalker(field, NodeFilter.SHOW_TEXT).nextNode();
       if (!text) return false;
       const range = document.createRange();
       range.setStart(text, text.length);
       range.collapse(true);
       const selection = getSelection();
       selection.removeAllRanges();
       selection.addRange(range);
       return true;`,
    ),
  );
}

function pageText(app: App): Promise<string> {
  return app.session.execute<string>(
    `const wrap = document.querySelector('.editor-wrap');
     if (!wrap) return "";
     const fields = [...wrap.querySelectorAll("input, textarea")];
     return fields.length ? fields.map((field) => field.value).join("\\n") : wrap.innerText;`,
  );
}

/** Row actions show while the pointer is over the row: move there, then click. */
async function hoverAndClick(app: App, rowCss: string, buttonCss: string) {
  const target = await app.element(rowCss);
  await app.session.actions([
    {
      type: "pointer",
      id: "mouse",
      parameters: { pointerType: "mouse" },
      actions: [{ type: "pointerMove", origin: target, x: 0, y: 0, duration: 0 }],
    },
  ]);
  await app.click(`${rowCss} ${buttonCss}`);
}

async function rowTitles(app: App): Promise<string[]> {
  return app.session.execute<string[]>(
    `return [...document.querySelectorAll('[data-testid="tree-title"]')].map((e) => e.textContent);`,
  );
}

describe(`the page tree and the page pipeline (${engine})`, () => {
  let app: App;
  beforeAll(async () => {
    app = await App.launch();
  });
  afterAll(async () => {
    await app?.quit();
  });

  it("names a new page after the heading typed into it, and Untitled again when it is emptied", async () => {
    const dir = workspaces.write([]);
    await openWorkspace(app, dir);
    await app.click('[data-testid="new-page"]');
    await app.element('[data-testid="page-column"]');
    await until("the new page's heading to take the focus", () =>
      app.session.execute<boolean>("return !!document.activeElement?.closest('.editor-wrap')"),
    );
    await app.typeKeys("Meeting notes");
    await until("the sidebar to show the new title", async () => (await rowTitles(app))[0] === "Meeting notes");
    await until("the manifest to carry it", () => manifest(dir).pages[0]?.title === "Meeting notes");
    const id = manifest(dir).pages[0].id;
    // The manifest is written first, the page right after it.
    await until("the page file", () => JSON.parse(pageFile(dir, id))[0]?.content?.[0]?.text === "Meeting notes");
    expect(JSON.parse(pageFile(dir, id))[0].type).toBe("heading");
    await app.typeKeys("\uE003".repeat("Meeting notes".length));
    await until("the title to fall back", async () => (await rowTitles(app))[0] === "Untitled");
  });

  it("saves the last keystrokes into the workspace they were typed in when switching within 600 ms", async () => {
    const other = workspaces.write([page("z")], {}, "other");
    const dir = workspaces.write([page("p")], { p: [paragraph("start")] }, "first");
    await openWorkspace(app, other);
    await openWorkspace(app, dir);
    await app.click(row("p"));
    await until("the page's text", async () => (await pageText(app)).includes("start"));
    await app.click('[data-testid="workspace-button"]');
    await focusPageEnd(app);
    await app.typeKeys(" late");
    await app.click('[data-testid="recent-workspace"][title$="/other"]');
    await app.waitForText('[data-testid="workspace-name"]', "other");
    await until("the keystrokes on disk", () => pageFile(dir, "p").includes("start late"));
    expect(existsSync(join(other, "pages", "p.json"))).toBe(false);
  });

  it("shows the page opened last when two are opened in quick succession", async () => {
    const dir = workspaces.write([page("a"), page("b")], { a: [paragraph("text of A")], b: [paragraph("text of B")] });
    await openWorkspace(app, dir);
    await app.session.execute(
      `document.querySelector(arguments[0]).click(); document.querySelector(arguments[1]).click();`,
      row("a"),
      row("b"),
    );
    await until("B's text", async () => (await pageText(app)).includes("text of B"));
    await sleep(500);
    expect(await pageText(app)).not.toContain("text of A");
  });

  it("sets the version a chart nested in a list item needs once, and writes only the page after that", async () => {
    const list = { type: "bulletListItem", content: [{ type: "text", text: "item", styles: {} }], children: [
      { type: "chart", props: { spec: "{}" }, children: [] },
    ] };
    const dir = workspaces.write([page("c")], { c: [paragraph("see the chart"), list] });
    await openWorkspace(app, dir);
    await app.click(row("c"));
    await until("the page's text", async () => (await pageText(app)).includes("see the chart"));
    await focusPageEnd(app);
    await app.typeKeys("!");
    await until("the version in the manifest", () => manifest(dir).minAppVersion === "0.14.0");
    const written = statSync(join(dir, "manifest.json")).mtimeMs;
    await app.typeKeys("?");
    await until("the second save", () => pageFile(dir, "c").includes("see the chart!?"));
    expect(statSync(join(dir, "manifest.json")).mtimeMs).toBe(written);
    expect(JSON.parse(pageFile(dir, "c"))[1].children[0].type).toBe("chart");
  });

  it("keeps a page another program added to the manifest when the tree is edited next", async () => {
    const dir = workspaces.write([page("top"), page("m")], { m: [paragraph("body")] });
    await openWorkspace(app, dir);
    // A second writer (another instance, a sync tool) replaces the manifest after this window read it.
    writeFileSync(join(dir, "manifest.json"), JSON.stringify({ version: 1, pages: [page("top"), page("m"), page("theirs")] }, null, 2));
    await hoverAndClick(app, row("m"), '[data-testid="row-rename"]');
    await app.element('[data-testid="rename-field"]');
    await app.typeKeys("Mine\uE007");
    await until("both changes on disk", () => manifest(dir).pages.map((node: Node) => node.title).join() === "TOP,Mine,THEIRS");
    await until("the tree shows both", async () => (await rowTitles(app)).join() === "TOP,Mine,THEIRS");
  });

  it("renames inline: Enter commits, an empty name is Untitled, a new folder from the sidebar menu starts renamed", async () => {
    const dir = workspaces.write([page("r")], { r: [paragraph("body")] });
    await openWorkspace(app, dir);
    await hoverAndClick(app, row("r"), '[data-testid="row-rename"]');
    await app.element('[data-testid="rename-field"]');
    await app.typeKeys("Plans\uE007");
    await until("the new title on disk", () => manifest(dir).pages[0].title === "Plans");
    await until("the page file's title", () => existsSync(join(dir, "pages", "r.json")) && pageFile(dir, "r").includes("body"));
    await hoverAndClick(app, row("r"), '[data-testid="row-rename"]');
    await app.element('[data-testid="rename-field"]');
    await app.typeKeys("\uE003\uE007");
    await until("Untitled on disk", () => manifest(dir).pages[0].title === "Untitled");

    const tree = await app.element('[data-testid="page-tree"]');
    await app.rightClick(tree, 0, 60);
    await app.click('[data-testid="menu-new-folder"]');
    await app.element('[data-testid="rename-field"]');
    // Lower case: WebKit's driver delivered a capital here in lower case, and case is not the point.
    await app.typeKeys("archive\uE007");
    await until("the folder on disk", () => manifest(dir).pages[1]?.title === "archive" && manifest(dir).pages[1].kind === "folder");
  });

  it("closes the open page when it goes to the bin", async () => {
    const dir = workspaces.write([page("a"), page("b")], { a: [paragraph("A")] });
    await openWorkspace(app, dir);
    await app.click(row("a"));
    await app.element('[data-testid="page-column"]');
    await app.rightClick(await app.element(row("a")));
    await app.click('[data-testid="menu-move-to-bin"]');
    await app.element('[data-testid="no-page"]');
    await until("the bin on disk", () => manifest(dir).trash?.[0]?.node.id === "a");
    expect(await rowTitles(app)).toEqual(["B"]);
  });

  it("restores a page whose parent went to the bin after it at the end of the root", async () => {
    const dir = workspaces.write([folder("f", [page("c")]), page("d")]);
    await openWorkspace(app, dir);
    await app.rightClick(await app.element(row("c")));
    await app.click('[data-testid="menu-move-to-bin"]');
    await app.rightClick(await app.element(row("f")));
    await app.click('[data-testid="menu-move-to-bin"]');
    await app.click('[data-testid="bin-toggle"]');
    await hoverAndClick(app, '[data-testid="bin-row"][data-id="c"]', '[data-testid="bin-restore"]');
    await until("the restore on disk", () => manifest(dir).pages.map((n: Node) => n.id).join() === "d,c");
    expect(manifest(dir).trash.map((entry: { node: Node }) => entry.node.id)).toEqual(["f"]);
  });

  it("changes nothing on disk for a drag onto the node's own descendant, and moves for a sound one", async () => {
    const dir = workspaces.write([folder("f", [folder("g", [page("h")])]), page("k")]);
    await openWorkspace(app, dir);
    const before = readFileSync(join(dir, "manifest.json"), "utf8");
    const drag = (from: string, to: string, fraction: number) =>
      app.session.execute(
        `const [from, to, fraction] = arguments;
         const source = document.querySelector(from), target = document.querySelector(to);
         const data = new DataTransfer();
         const box = target.getBoundingClientRect();
         const at = { bubbles: true, cancelable: true, dataTransfer: data, clientX: box.left + 20, clientY: box.top + box.height * fraction };
         source.dispatchEvent(new DragEvent("dragstart", at));
         target.dispatchEvent(new DragEvent("dragover", at));
         target.dispatchEvent(new DragEvent("drop", at));
         source.dispatchEvent(new DragEvent("dragend", at));`,
        from,
        to,
        fraction,
      );
    await drag(row("f"), row("h"), 0.5);
    await drag(row("f"), row("g"), 0.9);
    await drag(row("f"), row("f"), 0.5);
    await sleep(800);
    expect(readFileSync(join(dir, "manifest.json"), "utf8")).toBe(before);
    await drag(row("k"), row("g"), 0.5);
    await until("the sound move on disk", () => manifest(dir).pages[0].children[0].children.map((n: Node) => n.id).join() === "h,k");
  });

  it("limits the sidebar to 232 and 480 pixels and follows the pointer at zoom 125 %", async () => {
    await app.session.execute(`localStorage.setItem("fv2:settings", JSON.stringify({ zoom: 125, sidebarWidth: 300 }));`);
    await app.reload();
    await app.element('[data-testid="resize-handle"]');
    // The strip is 4 pixels wide at the sidebar's edge; aim at its middle in window pixels.
    const handleAt = () =>
      app.session.execute<[number, number]>(
        `const handle = document.querySelector('[data-testid="resize-handle"]');
         const z = parseFloat(getComputedStyle(document.getElementById("root")).zoom) || 1;
         let x = 0, y = 0;
         for (let e = handle; e; e = e.offsetParent) { x += e.offsetLeft; y += e.offsetTop; }
         return [Math.round((x + 2) * z), Math.round((y + handle.offsetHeight / 2) * z)];`,
      );
    const width = () => app.session.execute<number>(`return JSON.parse(localStorage.getItem("fv2:settings")).sidebarWidth`);
    const dragBy = async (dx: number) => {
      const [x, y] = await handleAt();
      await app.session.actions([
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [
            { type: "pointerMove", origin: "viewport", x, y, duration: 0 },
            { type: "pointerDown", button: 0 },
            { type: "pointerMove", origin: "viewport", x: Math.max(1, x + dx), y, duration: 100 },
            { type: "pointerUp", button: 0 },
          ],
        },
      ]);
    };
    await dragBy(100);
    expect(await width()).toBe(380);
    await dragBy(-600);
    expect(await width()).toBe(232);
    await dragBy(600);
    expect(await width()).toBe(480);
    // Element clicks aim by client rectangles, which WebKit reports unzoomed: back to 100 %.
    await app.session.execute(`localStorage.removeItem("fv2:settings");`);
    await app.reload();
  });

  it("exports the workspace as a .zip and imports it again as a new folder through the dialogs", async () => {
    const dir = workspaces.write([page("a", [page("a1")]), page("b")], { a: [paragraph("kept")] }, "Handbook");
    await openWorkspace(app, dir);
    const out = workspaces.folder();
    const zip = join(out, "Handbook.zip");
    await app.answerDialog(zip);
    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-export-workspace"]');
    await app.click('[data-testid="export-workspace-confirm"]');
    await until("the archive", () => existsSync(zip) && statSync(zip).size > 0);

    const into = join(out, "restored");
    mkdirSync(into);
    await app.answerDialog(zip);
    await app.answerDialog(into);
    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-import-workspace"]');
    const opened = await until("the imported folder to be the open one", async () => {
      const path = await app.session.execute<string>(`return localStorage.getItem("fv2:workspace")`);
      return path.startsWith(into) ? path : undefined;
    });
    await until("its tree", async () => (await rowTitles(app)).join() === "A,A1,B");
    await app.waitForText('[data-testid="version-card"]', /· 3 pages$/);
    expect(readFileSync(join(opened, "pages", "a.json"), "utf8")).toContain("kept");
  });

  it("shows the host's error over the welcome screen when the last workspace's folder is gone", async () => {
    const dir = workspaces.write([page("a")]);
    await openWorkspace(app, dir);
    // The host makes a missing folder anew; one whose place is taken by a file it can't.
    const parent = join(dir, "..");
    rmSync(parent, { recursive: true, force: true });
    writeFileSync(parent, "not a folder");
    await app.reload();
    await app.waitForText('[data-testid="error-bar"]', /Not a directory|File exists/);
    await app.element('[data-testid="no-workspace"]');
  });
});

// The desktop app started for a home (the WebDriver's child), found by the HOME in its environment.
function appProcess(home: Home): number {
  const marker = `HOME=${home.path}\0`;
  for (const pid of readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`).endsWith("/folvane-docs") && readFileSync(`/proc/${pid}/environ`, "latin1").includes(marker))
        return Number(pid);
    } catch {
      // gone already, or not ours to read
    }
  }
  throw new Error("no app process for this home");
}

function running(pid: number): boolean {
  try {
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
  } catch {
    return false;
  }
}

function appWindow(pid: number): string {
  const out = execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid), "--name", "Folvane Docs$"], { encoding: "utf8" });
  return out.split("\n").filter(Boolean)[0];
}

// The pause after the i-th key typeFromOutside sends, in ms.
const keyGap = (i: number, seed: number) => 60 + ((seed * 37 + i * 53) % 41);

// Keys pressed through the X server's test extension, as a user's keyboard does, 60 to 100 ms apart.
function typeFromOutside(text: string, seed: number) {
  const args = [...text].flatMap((c, i) => ["key", c === " " ? "space" : c, "sleep", String(keyGap(i, seed) / 1000)]);
  execFileSync("xdotool", args.slice(0, -2));
}

// Busy loops on the machine's cores for at most `ms`, ended by the caller.
function busyCores(count: number, ms: number): ChildProcess[] {
  const loop = `const end = Date.now() + ${ms}; while (Date.now() < end) {}`;
  return Array.from({ length: count }, () => spawn(process.execPath, ["-e", loop], { stdio: "ignore" }));
}

describe.runIf(engine === "webkit")("closing the window", () => {
  it("keeps keystrokes typed less than 600 ms before", async () => {
    const app = await App.launch();
    const dir = workspaces.write([page("q")], { q: [paragraph("draft")] });
    try {
      await openWorkspace(app, dir);
      await app.click(row("q"));
      await until("the page's text", async () => (await pageText(app)).includes("draft"));
      await focusPageEnd(app);
      await app.typeKeys(" final");
      await app.closeWindow();
      await until("the keystrokes on disk", () => pageFile(dir, "q").includes("draft final"));
    } finally {
      await app.quit();
    }
  });

  // A user on a busy machine types a burst and closes at once: the window still holds key
  // events the page has not taken in, and every one of them must reach the page file.
  // No retry: keys lost once are a fault, however rarely it shows.
  it("keeps every key of a burst typed from outside on a loaded machine and closed right after", { retry: 0, timeout: 600_000 }, async () => {
    const home = new Home();
    const dir = workspaces.write([page("q")], { q: [paragraph("start")] });
    const savedText = () => JSON.parse(pageFile(dir, "q"))[0].content[0].text as string;
    const lost: number[] = [];
    try {
      for (let attempt = 1; attempt <= 5; attempt++) {
        const app = await App.launch({ home });
        try {
          if (attempt === 1) {
            await openWorkspace(app, dir);
            await app.click(row("q"));
          }
          const before = savedText();
          await until("the page's text", async () => (await pageText(app)).includes(before), 60_000);
          const pid = appProcess(home);
          // Keys sent through the test extension go to the window with the X keyboard focus.
          execFileSync("xdotool", ["windowfocus", "--sync", appWindow(pid)]);
          await focusPageEnd(app);
          const burst = ` try${attempt}${"abcdefghijklmnopqrstuvwxyz".slice(attempt, attempt + 20)}`;
          const load = busyCores(2, 60_000);
          try {
            typeFromOutside(burst, attempt);
            await app.closeWindow();
            await until("the app to finish closing", async () => !running(pid), 30_000);
          } finally {
            for (const p of load) p.kill("SIGKILL");
          }
          const after = savedText();
          expect((before + burst).startsWith(after), `saved "${after}"`).toBe(true);
          lost.push(before.length + burst.length - after.length);
        } finally {
          await app.quit({ keepHome: true });
        }
      }
      expect(lost, "keys lost per try").toEqual([0, 0, 0, 0, 0]);
    } finally {
      home.remove();
    }
  });
});

// Words of letters typed without stopping: as many keys as fill `ms` at typeFromOutside's pace.
function steadyText(ms: number, seed: number): string {
  const letters = "abcdefghijklmnopqrstuvwxyz";
  let text = "";
  for (let i = 0, planned = 0; planned < ms; planned += keyGap(i, seed), i++) {
    text += i % 7 === 0 ? " " : letters[(seed * 5 + i) % letters.length];
  }
  return text;
}

describe.runIf(engine === "webkit")("killing the app while the user types", () => {
  // Saves come during typing, not only after a pause: a process that is killed mid-sentence
  // has everything up to about two seconds before on disk. Measured on a loaded machine, keys
  // coming from outside as a keyboard's do. No retry: a run that loses more is a fault.
  it("loses at most the keys of the last 2 s of 10 s typed without a pause", { retry: 0, timeout: 600_000 }, async () => {
    const LONGEST_WAIT_MS = 2000;
    const home = new Home();
    const dir = workspaces.write([page("k")], { k: [paragraph("start")] });
    const savedText = () => JSON.parse(pageFile(dir, "k"))[0].content[0].text as string;
    const runs: { typed: number; missing: number; inLast2s: number }[] = [];
    try {
      for (let attempt = 1; attempt <= 3; attempt++) {
        const app = await App.launch({ home });
        try {
          if (attempt === 1) {
            await openWorkspace(app, dir);
            await app.click(row("k"));
          }
          // Started again after the kill: the page shows what reached the disk.
          const before = savedText();
          await until("the page's text", async () => (await pageText(app)).includes(before), 60_000);
          const pid = appProcess(home);
          execFileSync("xdotool", ["windowfocus", "--sync", appWindow(pid)]);
          await focusPageEnd(app);
          const text = steadyText(10_000, attempt);
          const load = busyCores(2, 60_000);
          let elapsed: number;
          try {
            const start = Date.now();
            typeFromOutside(text, attempt);
            elapsed = Date.now() - start;
            process.kill(pid, "SIGKILL");
            await until("the app to be gone", async () => !running(pid), 30_000);
          } finally {
            for (const p of load) p.kill("SIGKILL");
          }
          const after = savedText();
          expect((before + text).startsWith(after), `saved "${after}"`).toBe(true);
          // When each key went out, from the planned gaps stretched over the time the typing took.
          const plannedAt = [...text].map((_, i) => Array.from({ length: i }, (_, j) => keyGap(j, attempt)).reduce((a, b) => a + b, 0));
          const sentAt = plannedAt.map((t) => (t * elapsed) / plannedAt[plannedAt.length - 1]!);
          runs.push({
            typed: text.length,
            missing: before.length + text.length - after.length,
            inLast2s: sentAt.filter((t) => t > elapsed - LONGEST_WAIT_MS).length,
          });
        } finally {
          await app.quit({ keepHome: true });
        }
      }
      const app = await App.launch({ home });
      try {
        const last = savedText();
        await until("the page's text after the last kill", async () => (await pageText(app)).includes(last), 60_000);
      } finally {
        await app.quit({ keepHome: true });
      }
      console.log(`killed mid-typing: ${runs.map((r) => `${r.missing} of ${r.typed} keys missing (${r.inLast2s} in the last 2 s)`).join("; ")}`);
      for (const run of runs) expect(run.missing, JSON.stringify(run)).toBeLessThanOrEqual(run.inLast2s);
    } finally {
      home.remove();
    }
  });
});
