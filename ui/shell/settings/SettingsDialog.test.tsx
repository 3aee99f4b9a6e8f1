import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { LanguageContext } from "../../foundations/LanguageContext";
import { DEFAULT_SETTINGS, type Settings } from "../../foundations/settings";
import { startLoopbackHost, type HostAnswer, type LoopbackHost } from "../../foundations/testing/loopbackHost";
import { deferred } from "../testing/workspaceHost";
import { DEFAULT_OWNERSHIP_NOTICE, PRODUCT_WEBSITE } from "./buildSettings";
import { SettingsDialog } from "./SettingsDialog";

// The cloud and version commands, answered the way each test sets them.
type Answer = () => HostAnswer | Promise<HostAnswer>;
const answers = new Map<string, Answer>();
let host: LoopbackHost;
beforeAll(async () => {
  const answer = (name: string) => () => (answers.get(name) ?? (() => ({ json: null })))();
  host = await startLoopbackHost({
    cloud_account: answer("cloud_account"),
    cloud_login: answer("cloud_login"),
    cloud_logout: answer("cloud_logout"),
    app_version: answer("app_version"),
  });
});
afterAll(() => host.close());
beforeEach(() => {
  answers.clear();
  host.requests.length = 0;
  host.visit();
});
afterEach(cleanup);

const calls = (command: string) => host.requests.filter((request) => request.command === command).length;

/** The dialog as the shell holds it: each record it sends becomes the current one. */
function open(initial: Partial<Settings> = {}, language: "en" | "de" = "en") {
  const changes: Settings[] = [];
  const onClose = vi.fn();
  let current: Settings = { ...DEFAULT_SETTINGS, ...initial };
  function Shell() {
    const [settings, setSettings] = useState(current);
    return (
      <SettingsDialog
        settings={settings}
        onChange={(next) => {
          changes.push(next);
          current = next;
          setSettings(next);
        }}
        onClose={onClose}
      />
    );
  }
  const view = render(
    <LanguageContext.Provider value={language}>
      <button type="button" data-testid="opener">
        Settings…
      </button>
      <Shell />
    </LanguageContext.Provider>,
  );
  return {
    changes,
    onClose,
    current: () => current,
    reopen() {
      view.unmount();
      return open(current, language);
    },
  };
}

const pressed = (testId: string) => screen.getByTestId(testId).getAttribute("aria-pressed") === "true";
const ringed = (testId: string) => screen.getByTestId(testId).classList.contains("fv-ringed");
const tab = (name: string) => fireEvent.click(screen.getByTestId(`settings-tab-${name}`));

describe("the settings dialog", () => {
  it("opens on Appearance every time, whichever tab was shown last", () => {
    const dialog = open();
    tab("markdown");
    expect(screen.getByTestId("settings-panel-markdown")).toBeTruthy();
    dialog.reopen();
    expect(screen.getByTestId("settings-panel-appearance")).toBeTruthy();
    expect(screen.getByTestId("settings-tab-appearance").getAttribute("aria-selected")).toBe("true");
  });

  it.each([
    ["appearance", "language", "de"],
    ["appearance", "theme", "dark"],
    ["appearance", "basePreset", "slate"],
    ["appearance", "uiFont", "jetbrains"],
    ["appearance", "spellcheck", "fr"],
    ["appearance", "width", "full"],
    ["markdown", "mdExportLayout", "combined"],
    ["markdown", "mdImportMapping", "split"],
    ["markdown", "mdSplitLevel", 3],
    ["markdown", "mdPasteBehavior", "plain"],
  ] as const)("%s: a click on %s %s sends the record with that one field changed and fills the button", (tabName, field, value) => {
    const dialog = open();
    tab(tabName);
    fireEvent.click(screen.getByTestId(`setting-${field}-${value}`));
    expect(dialog.changes).toEqual([{ ...DEFAULT_SETTINGS, [field]: value }]);
    expect(pressed(`setting-${field}-${value}`)).toBe(true);
    expect(pressed(`setting-${field}-${DEFAULT_SETTINGS[field]}`)).toBe(false);
  });

  it("labels every spell-check choice in German, the language codes aside", () => {
    open({}, "de");
    const labels = Array.from(screen.getByRole("group", { name: "Rechtschreibprüfung" }).querySelectorAll("button")).map((b) => b.textContent);
    expect(labels).toEqual(["Automatisch", "Aus", "EN", "DE", "FR", "ES", "IT", "PT"]);
  });

  it("draws each font's button in that font", () => {
    open();
    expect(screen.getByTestId("setting-uiFont-cascadia").style.fontFamily).toContain("Cascadia Code");
    expect(screen.getByTestId("setting-uiFont-system").style.fontFamily).toContain("system-ui");
  });

  it("applies the zoom on every step of the slider taken without a press, in steps of 5 from 80 to 160", () => {
    const dialog = open();
    const slider = screen.getByTestId("setting-zoom") as HTMLInputElement;
    expect([slider.min, slider.max, slider.step]).toEqual(["80", "160", "5"]);
    fireEvent.change(slider, { target: { value: "105" } });
    fireEvent.change(slider, { target: { value: "125" } });
    expect(dialog.changes.map((settings) => settings.zoom)).toEqual([105, 125]);
    expect(screen.getByTestId("setting-zoom-value").textContent).toBe("125%");
  });

  it("keeps the window's zoom while the slider is dragged and applies the value where the pointer is let go", () => {
    const dialog = open();
    const slider = screen.getByTestId("setting-zoom") as HTMLInputElement;
    fireEvent.pointerDown(slider);
    fireEvent.change(slider, { target: { value: "115" } });
    fireEvent.change(slider, { target: { value: "140" } });
    expect(dialog.changes).toEqual([]);
    expect(screen.getByTestId("setting-zoom-value").textContent).toBe("140%");
    // Let go outside the slider: the dialog still hears it.
    fireEvent.pointerUp(document.body);
    expect(dialog.changes.map((settings) => settings.zoom)).toEqual([140]);
    expect(slider.value).toBe("140");
    fireEvent.pointerUp(document.body);
    expect(dialog.changes).toHaveLength(1);
  });

  it("shows a picked swatch ringed after reopening, with the custom button plain", () => {
    const dialog = open();
    fireEvent.click(screen.getByTestId("setting-accent-ff9f6b"));
    expect(dialog.current().accent).toBe("#ff9f6b");
    dialog.reopen();
    expect(ringed("setting-accent-ff9f6b")).toBe(true);
    expect(ringed("setting-accent-7c9cff")).toBe(false);
    expect(ringed("setting-accent-custom")).toBe(false);
    expect(screen.getByTestId("setting-accent-custom").style.background).toBe("");
    expect(pressed("setting-accent-default")).toBe(false);
  });

  it("fills the custom button with a custom accent such as 2a9d8f, and opens the picker from it", () => {
    open({ accent: "#2a9d8f" });
    const custom = screen.getByTestId("setting-accent-custom");
    expect(custom.style.background).toMatch(/#2a9d8f|rgb\(42, 157, 143\)/);
    expect(ringed("setting-accent-custom")).toBe(true);
    expect(ACCENT_RINGS()).toEqual([]);
    fireEvent.click(custom);
    expect((screen.getByTestId("color-hex") as HTMLInputElement).value).toBe("#2a9d8f");
  });

  it("starts the picker from 7c9cff when the accent is not custom, sets the accent as it changes, and Default closes it", () => {
    const dialog = open({ accent: "#ffd166" });
    fireEvent.click(screen.getByTestId("setting-accent-custom"));
    expect(ringed("setting-accent-custom")).toBe(true);
    expect((screen.getByTestId("color-hex") as HTMLInputElement).value).toBe("#7c9cff");
    fireEvent.change(screen.getByTestId("color-hex"), { target: { value: "#1E40AF" } });
    expect(dialog.current().accent).toBe("#1e40af");
    expect(screen.getByTestId("setting-accent-custom").style.background).toMatch(/#1e40af|rgb\(30, 64, 175\)/);
    fireEvent.click(screen.getByTestId("setting-accent-default"));
    expect(dialog.current().accent).toBe("default");
    expect(screen.queryByTestId("color-picker")).toBeNull();
    expect(pressed("setting-accent-default")).toBe(true);
  });

  it("disables the split level for a single page yet keeps showing the stored level", () => {
    const dialog = open({ mdImportMapping: "single", mdSplitLevel: 2 });
    tab("markdown");
    for (const level of [1, 2, 3]) expect((screen.getByTestId(`setting-mdSplitLevel-${level}`) as HTMLButtonElement).disabled).toBe(true);
    expect(pressed("setting-mdSplitLevel-2")).toBe(true);
    fireEvent.click(screen.getByTestId("setting-mdImportMapping-split"));
    expect((screen.getByTestId("setting-mdSplitLevel-3") as HTMLButtonElement).disabled).toBe(false);
    expect(dialog.current()).toMatchObject({ mdImportMapping: "split", mdSplitLevel: 2 });
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(document.activeElement ?? document, { key: "Escape" })],
    ["a click on the overlay", () => fireEvent.mouseDown(screen.getByTestId("settings-overlay"))],
    ["the × button", () => fireEvent.click(screen.getByTestId("settings-close"))],
    ["Done", () => fireEvent.click(screen.getByTestId("settings-done"))],
  ])("closes by %s", (_, close) => {
    const dialog = open();
    close();
    expect(dialog.onClose).toHaveBeenCalledTimes(1);
  });

  it("stays open for a click inside the panel", () => {
    const dialog = open();
    fireEvent.mouseDown(screen.getByTestId("settings-dialog"));
    expect(dialog.onClose).not.toHaveBeenCalled();
  });

  it("keeps the keyboard inside while open and gives the focus back on closing", () => {
    const opener = document.createElement("button");
    document.body.appendChild(opener);
    opener.focus();
    const dialog = open();
    expect(document.activeElement).toBe(screen.getByTestId("settings-tab-appearance"));
    const panel = screen.getByTestId("settings-dialog");
    act(() => screen.getByTestId("settings-close").focus());
    fireEvent.keyDown(panel, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(screen.getByTestId("settings-done"));
    fireEvent.keyDown(panel, { key: "Tab" });
    expect(document.activeElement).toBe(screen.getByTestId("settings-close"));
    act(() => screen.getByTestId("opener").focus());
    expect(panel.contains(document.activeElement)).toBe(true);
    cleanup();
    expect(document.activeElement).toBe(opener);
    opener.remove();
    expect(dialog.onClose).not.toHaveBeenCalled();
  });

  it("moves between tabs with the arrow keys", () => {
    open();
    const tabs = screen.getByRole("tablist");
    fireEvent.keyDown(tabs, { key: "ArrowRight" });
    expect(document.activeElement).toBe(screen.getByTestId("settings-tab-markdown"));
    expect(screen.getByTestId("settings-panel-markdown")).toBeTruthy();
    fireEvent.keyDown(tabs, { key: "ArrowLeft" });
    fireEvent.keyDown(tabs, { key: "ArrowLeft" });
    expect(screen.getByTestId("settings-panel-about")).toBeTruthy();
  });
});

function ACCENT_RINGS(): string[] {
  return screen
    .queryAllByTestId(/^setting-accent-[0-9a-f]{6}$/)
    .filter((swatch) => swatch.classList.contains("fv-ringed"))
    .map((swatch) => swatch.title);
}

describe("the Account tab", () => {
  const account =
    (json: unknown): Answer =>
    () => ({ json });

  it("asks for the account once, when the dialog opens, and shows Loading… until the host answers", async () => {
    const gate = deferred();
    answers.set("cloud_account", async () => (await gate.promise, { json: null }));
    open();
    // Asked before the tab is ever shown.
    await waitFor(() => expect(calls("cloud_account")).toBeGreaterThan(0));
    tab("account");
    expect(screen.getByTestId("account-loading").textContent).toBe("Loading…");
    gate.resolve();
    expect((await screen.findByTestId("sign-in")).textContent).toBe("Sign in / Register");
    expect(screen.getByTestId("account-section").textContent).toContain("Create a free account (or sign in)");
    const asked = calls("cloud_account");
    tab("about");
    tab("account");
    expect(screen.getByTestId("sign-in")).toBeTruthy();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(calls("cloud_account")).toBe(asked);
  });

  it.each([
    [{ email: "ana@example.org", name: "Ana" }, "ana@example.org"],
    [{ email: "", name: "Ana" }, "Ana"],
    [{ email: "", name: "" }, "Account"],
  ])("names the signed-in account %j as %s", async (given, shown) => {
    answers.set("cloud_account", account(given));
    open();
    tab("account");
    expect((await screen.findByTestId("account-name")).textContent).toBe(shown);
  });

  it("counts a failing account query as signed out", async () => {
    answers.set("cloud_account", () => ({ error: "keyring is locked" }));
    open();
    tab("account");
    await screen.findByTestId("sign-in");
    expect(screen.queryByTestId("account-error")).toBeNull();
  });

  it.each([
    ["en", "This build of Folvane Docs has no cloud account"],
    ["de", "Diese Version von Folvane Docs hat kein Cloud-Konto"],
  ] as const)("in a build without a cloud account says so (%s), with no sign-in to press", async (language, sentence) => {
    answers.set("cloud_account", () => ({ error: "cloud sign-in is not configured in this build" }));
    open({}, language);
    tab("account");
    expect((await screen.findByTestId("account-unavailable")).textContent).toContain(sentence);
    expect(screen.queryByTestId("sign-in")).toBeNull();
    expect(screen.queryByTestId("account-loading")).toBeNull();
    expect(screen.getByTestId("account-section").textContent).not.toContain("browser");
  });

  it("shows the host's sign-in failures in German", async () => {
    answers.set("cloud_login", () => ({ error: "login timed out — no response from the browser" }));
    open({}, "de");
    tab("account");
    fireEvent.click(await screen.findByTestId("sign-in"));
    expect((await screen.findByTestId("account-error")).textContent).toBe("Die Anmeldung hat zu lange gedauert: Der Browser hat nicht geantwortet.");
  });

  it("waits for the browser with the button disabled, then shows the account", async () => {
    const gate = deferred();
    answers.set("cloud_login", async () => (await gate.promise, { json: { email: "ana@example.org", name: "Ana" } }));
    open();
    tab("account");
    fireEvent.click(await screen.findByTestId("sign-in"));
    const button = screen.getByTestId("sign-in") as HTMLButtonElement;
    await waitFor(() => expect(button.textContent).toBe("Waiting for browser…"));
    expect(button.disabled).toBe(true);
    gate.resolve();
    expect((await screen.findByTestId("account-name")).textContent).toBe("ana@example.org");
  });

  it("shows a failed sign-in's text and lets the user try again", async () => {
    answers.set("cloud_login", () => ({ error: "sign-in timed out" }));
    open();
    tab("account");
    fireEvent.click(await screen.findByTestId("sign-in"));
    expect((await screen.findByTestId("account-error")).textContent).toBe("sign-in timed out");
    const button = screen.getByTestId("sign-in") as HTMLButtonElement;
    expect(button.disabled).toBe(false);
    expect(button.textContent).toBe("Sign in / Register");
  });

  it("signs out to the signed-out state, or shows why it could not", async () => {
    answers.set("cloud_account", account({ email: "ana@example.org", name: "Ana" }));
    answers.set("cloud_logout", () => ({ error: "keyring is locked" }));
    open();
    tab("account");
    fireEvent.click(await screen.findByTestId("sign-out"));
    expect((await screen.findByTestId("account-error")).textContent).toBe("keyring is locked");
    expect(screen.getByTestId("account-name")).toBeTruthy();
    answers.set("cloud_logout", account(null));
    fireEvent.click(screen.getByTestId("sign-out"));
    await screen.findByTestId("sign-in");
    expect(screen.queryByTestId("account-error")).toBeNull();
    expect(calls("cloud_logout")).toBe(2);
  });
});

describe("the About tab", () => {
  it("shows the version once known, no website row when the build names none, and the ownership notice before the description", async () => {
    answers.set("app_version", () => ({ json: "0.14.2" }));
    open();
    tab("about");
    await waitFor(() => expect(screen.getByTestId("about-version").textContent).toBe("0.14.2"));
    expect(PRODUCT_WEBSITE).toBe("");
    expect(screen.queryByTestId("about-website")).toBeNull();
    expect(screen.getByTestId("about-product").textContent).not.toContain("Website");
    expect(screen.getByTestId("about-description").textContent).toBe(
      `${DEFAULT_OWNERSHIP_NOTICE} A local-first documentation editor. Your documents stay on your computer; cloud backups are optional.`,
    );
  });

  it("asks for the version each time the tab is shown and keeps … when the host cannot tell", async () => {
    answers.set("app_version", () => ({ error: "no version" }));
    open();
    tab("about");
    await waitFor(() => expect(calls("app_version")).toBe(1));
    expect(screen.getByTestId("about-version").textContent).toBe("…");
    tab("appearance");
    tab("about");
    await waitFor(() => expect(calls("app_version")).toBe(2));
  });
});
