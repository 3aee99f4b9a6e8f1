// The spell-check setting reaches the web engine's checker through the host, also on a system
// in the C locale, and the setting says so when the chosen language has no dictionary.

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { App, engine } from "../harness/app";
import { Home, until } from "../harness/processes";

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

  it("checks the interface language under the C locale", async () => {
    const answer = await app.invoke("spell_check", { setting: "auto", language: "en" });
    if (engine === "webkit") {
      expect(answer).toEqual({ enabled: true, languages: [{ code: "en", dictionary: "en_US" }] });
    } else {
      // The browser checks with its own dictionaries; the host server has no checker to set.
      expect(answer).toBeNull();
    }
  });

  it.skipIf(engine !== "webkit")("says so in the setting when the chosen language has no dictionary", async () => {
    // A language the machine has no dictionary for, as the checker itself reports.
    let lacking: string | undefined;
    for (const code of ["fr", "es", "it", "pt"]) {
      const answer = await app.invoke("spell_check", { setting: code, language: "en" });
      if (answer && !answer.enabled) {
        lacking = code;
        break;
      }
    }
    if (!lacking) return console.warn("every offered language has a dictionary here: nothing to report on");
    const name = new Intl.DisplayNames(["en"], { type: "language" }).of(lacking);

    await app.click('[data-testid="topbar-file"]');
    await app.click('[data-testid="file-settings"]');
    await app.element('[data-testid="settings-dialog"]');
    const pick = async (code: string) => {
      await app.session.execute(
        `document.querySelector('[data-testid="setting-spellcheck-' + arguments[0] + '"]').scrollIntoView({ block: "center" });`,
        code,
      );
      await app.click(`[data-testid="setting-spellcheck-${code}"]`);
    };
    await pick(lacking);
    const notice = await app.element(NOTICE);
    expect(await app.session.text(notice)).toMatch(new RegExp(`^No dictionary for ${name} is installed`));

    // German is installed by the set-up: the notice goes, and the checker now holds it.
    await pick("de");
    await until("the notice to go", async () => ((await app.session.findAll(NOTICE)).length === 0 ? true : undefined));
    expect(await app.invoke("spell_check", { setting: "de", language: "en" })).toEqual({
      enabled: true,
      languages: [{ code: "de", dictionary: "de_DE" }],
    });
  });
});
