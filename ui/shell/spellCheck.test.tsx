import { act, cleanup, render, screen } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { LanguageContext } from "../foundations/LanguageContext";
import { DEFAULT_SETTINGS, type SpellcheckSetting } from "../foundations/settings";
import { startLoopbackHost, type HostAnswer, type LoopbackHost } from "../foundations/testing/loopbackHost";
import { translateIn } from "../foundations/translate";
import type { SpellCheckState } from "../foundations/wireTypes";
import { AppearanceTab } from "./settings/AppearanceTab";
import { SpellCheck, spellCheck, spellCheckNotice, type SpellCheckReport } from "./spellCheck";
import { deferred } from "./testing/workspaceHost";

const missing = (code: string): SpellCheckState => ({ enabled: false, languages: [{ code, dictionary: null }] });
const checking: SpellCheckState = {
  enabled: true,
  languages: [
    { code: "de", dictionary: "de_DE" },
    { code: "fr", dictionary: null },
  ],
};
const report = (setting: string, state: SpellCheckState | null, error?: string): SpellCheckReport => ({
  setting,
  language: "en",
  state,
  ...(error ? { error } : {}),
});

describe("spellCheckNotice", () => {
  it.each<[string, SpellcheckSetting, SpellCheckReport | null, string, string | null]>([
    ["nothing said before the host answers", "fr", null, "en", null],
    ["off is never a fault", "off", report("off", { enabled: false, languages: [] }), "en", null],
    ["a checker with any dictionary says nothing", "auto", report("auto", checking), "en", null],
    ["a browser checks by itself", "fr", report("fr", null), "en", null],
    ["an answer to an older setting does not count", "de", report("fr", missing("fr")), "en", null],
    [
      "a chosen language without a dictionary is named",
      "fr",
      report("fr", missing("fr")),
      "en",
      "No dictionary for French is installed, so nothing is spell-checked. Install one in the operating system, then restart Folvane Docs.",
    ],
    [
      "named in the interface language",
      "pt",
      report("pt", missing("pt")),
      "de",
      "Für Portugiesisch ist kein Wörterbuch installiert, darum wird nichts geprüft. Installiere eines im Betriebssystem und starte Folvane Docs dann neu.",
    ],
    [
      "auto without any dictionary",
      "auto",
      report("auto", { enabled: false, languages: [{ code: "en", dictionary: null }] }),
      "en",
      "No dictionary for the interface or system language is installed, so nothing is spell-checked. Install one in the operating system, then restart Folvane Docs.",
    ],
    ["the host's refusal is shown as it is", "es", report("es", null, "invalid spell-check setting"), "en", "invalid spell-check setting"],
  ])("%s", (_name, setting, given, language, expected) => {
    const notice = spellCheckNotice(setting, given, language);
    expect(notice && (notice.text ?? translateIn(language, notice.key, notice.values))).toBe(expected);
  });
});

describe("SpellCheck", () => {
  it("keeps the answer to the latest request when an older one arrives last", async () => {
    const first = deferred<SpellCheckState | null>();
    const second = deferred<SpellCheckState | null>();
    const pending = [first, second];
    const check = new SpellCheck(() => pending.shift()!.promise);
    let heard = 0;
    check.subscribe(() => heard++);
    const older = check.apply("fr", "en");
    const newer = check.apply("de", "en");
    second.resolve(checking);
    await newer;
    first.resolve(missing("fr"));
    await older;
    expect(check.getReport()).toEqual(report("de", checking));
    expect(heard).toBe(1);
  });

  it("reports a refused request with the host's text", async () => {
    const check = new SpellCheck(() => Promise.reject("invalid spell-check setting"));
    await check.apply("xx_YY", "en");
    expect(check.getReport()).toEqual(report("xx_YY", null, "invalid spell-check setting"));
  });
});

describe("the spell-check setting", () => {
  let answer: () => HostAnswer = () => ({ json: null });
  let host: LoopbackHost;
  beforeAll(async () => {
    host = await startLoopbackHost({ spell_check: () => answer() });
    host.visit();
  });
  afterAll(() => host.close());
  afterEach(cleanup);

  const show = (setting: SpellcheckSetting) =>
    render(
      <LanguageContext.Provider value="en">
        <AppearanceTab settings={{ ...DEFAULT_SETTINGS, spellcheck: setting }} pick={() => {}} />
      </LanguageContext.Provider>,
    );

  it("says so when the host found no dictionary for the chosen language, and clears when one serves", async () => {
    answer = () => ({ json: missing("it") });
    show("it");
    expect(screen.queryByTestId("setting-spellcheck-missing")).toBeNull();
    await act(() => spellCheck.apply("it", "en"));
    expect(screen.getByTestId("setting-spellcheck-missing").textContent).toMatch(/^No dictionary for Italian is installed/);
    expect(host.requests.at(-1)?.args).toEqual({ setting: "it", language: "en" });

    answer = () => ({ json: { enabled: true, languages: [{ code: "it", dictionary: "it_IT" }] } });
    await act(() => spellCheck.apply("it", "en"));
    expect(screen.queryByTestId("setting-spellcheck-missing")).toBeNull();
  });
});
