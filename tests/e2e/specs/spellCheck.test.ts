// The spell-check setting reaches the web engine's checker through the host, also on a system
// in the C locale, and the setting says so when the chosen language has no dictionary.

import { execFileSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { Home, until } from "../harness/processes";
import { openPage, openWorkspace, writeWorkspace } from "../harness/workspacePages";

const NOTICE = '[data-testid="setting-spellcheck-missing"]';

describe(`spell checking (${engine})`, () => {
  const home = new Home();
  let app: App;
  beforeAll(async () => {
    // Nothing but the C locale: the system names no language at all.
    app = await App.launch({ home, env: { LANG: "C.UTF-8", LANGUAGE: "", LC_ALL: "", LC_MESSAGES: "" } });
    await app.element('[data-testid="open-workspace"]');
  });
  afterAll(async () => {
    await app?.quit();
  });

  const openSettings = async () => {
    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-settings"]');
    await app.element('[data-testid="settings-dialog"]');
  };
  const closeSettings = async () => {
    await app.session.actions([{ type: "key", id: "kb", actions: [{ type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }]);
    await until("the dialog to close", async () => ((await app.session.findAll('[data-testid="settings-dialog"]')).length === 0 ? true : undefined));
  };
  const pick = async (code: string) => {
    const choice = `[data-testid="setting-spellcheck-${code}"]`;
    await app.element(choice);
    await app.session.execute(`document.querySelector(arguments[0]).scrollIntoView({ block: "center" });`, choice);
    await app.click(choice);
  };

  it("checks the interface language under the C locale", async () => {
    const answer = await app.invoke("spell_check", { setting: "auto", language: "en" });
    if (engine === "webkit") {
      expect(answer).toEqual({ enabled: true, languages: [{ code: "en", dictionary: "en_US" }] });
    } else {
      // The browser checks with its own dictionaries; the host server has no checker to set.
      expect(answer).toBeNull();
    }
  });

  it("says so in the setting when the chosen language has no dictionary", async (context) => {
    if (engine !== "webkit") return context.skip("only the desktop app's checker is set by the host; a browser checks by itself");
    // A language the machine has no dictionary for, as the checker itself reports.
    let lacking: string | undefined;
    for (const code of ["fr", "es", "it", "pt"]) {
      const answer = await app.invoke("spell_check", { setting: code, language: "en" });
      if (answer && !answer.enabled) {
        lacking = code;
        break;
      }
    }
    if (!lacking) return context.skip("every offered language has a dictionary here: nothing to report on");
    const name = new Intl.DisplayNames(["en"], { type: "language" }).of(lacking);

    await openSettings();
    await pick(lacking);
    const notice = await app.element(NOTICE);
    expect(await app.session.text(notice)).toMatch(new RegExp(`^No dictionary for ${name} is installed`));
    // German is installed by the set-up: the notice goes.
    await pick("de");
    await until("the notice to go", async () => ((await app.session.findAll(NOTICE)).length === 0 ? true : undefined));
    await closeSettings();
  });

  // The checker underlines a word only once it is typed; the underline is drawn red below it.
  it("marks words outside the chosen language, English and then German", async (context) => {
    if (engine !== "webkit") return context.skip("only the desktop app's checker is set by the host; a browser checks by itself");
    await openWorkspace(app, writeWorkspace(app, { "page-one": [{ id: "p1", type: "paragraph", content: "start" }] }));
    await openPage(app, "page-one");
    const type = async (text: string) => {
      await app.session.click(await app.element('[data-id="p1"] .bn-inline-content'));
      await app.session.actions([{ type: "key", id: "kb", actions: [{ type: "keyDown", value: "\uE010" }, { type: "keyUp", value: "\uE010" }] }]);
      for (const key of text) {
        await app.session.actions([{ type: "key", id: "kb", actions: [{ type: "keyDown", value: key }, { type: "keyUp", value: key }] }]);
      }
    };
    const underlined = (word: string) =>
      until(`a spelling mark under "${word}"`, async () => {
        const box = await app.session.execute<{ x: number; y: number; width: number } | null>(
          `const text = document.querySelector('[data-id="p1"] .bn-inline-content').textContent;
           const node = document.createTreeWalker(document.querySelector('[data-id="p1"] .bn-inline-content'), NodeFilter.SHOW_TEXT).nextNode();
           const at = node ? node.data.lastIndexOf(arguments[0]) : -1;
           if (at < 0 || !text) return null;
           const range = document.createRange();
           range.setStart(node, at);
           range.setEnd(node, at + arguments[0].length);
           const r = range.getBoundingClientRect();
           const scale = devicePixelRatio;
           return { x: Math.round(r.left * scale), y: Math.round((r.bottom - 4) * scale), width: Math.round(r.width * scale) };`,
          word,
        );
        if (!box) return undefined;
        const png = Buffer.from(await app.session.screenshot(), "base64");
        const rgb = execFileSync("convert", ["png:-", "-crop", `${box.width}x10+${box.x}+${box.y}`, "+repage", "-depth", "8", "rgb:-"], { input: png });
        let red = 0;
        for (let i = 0; i + 2 < rgb.length; i += 3) if (rgb[i]! > 170 && rgb[i + 1]! < 110 && rgb[i + 2]! < 110) red++;
        return red >= 3 ? true : undefined;
      });

    await openSettings();
    await pick("en");
    await closeSettings();
    await type(" Fenster ");
    await underlined("Fenster");

    await openSettings();
    await pick("de");
    await closeSettings();
    await type("window ");
    await underlined("window");
  });
});
