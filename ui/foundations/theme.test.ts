import { afterEach, describe, expect, it } from "vitest";
import { PALETTE_VARIABLES, PALETTES } from "./palettes";
import { ACCENT_SWATCHES, DEFAULT_SETTINGS, type Settings } from "./settings";
import { accentForeground, applySettings, effectiveTheme, installPalettes, zoomFactor } from "./theme";

describe("accentForeground", () => {
  it.each(ACCENT_SWATCHES.map((swatch) => [swatch]))("puts near-black text on the swatch %s", (swatch) => {
    expect(accentForeground(swatch)).toBe("#111");
  });

  it.each([
    ["#1e40af", "#fff"],
    ["1e40af", "#fff"],
    ["#FFFFFF", "#111"],
    ["#000000", "#fff"],
    ["#abc", "#000"],
    ["", "#000"],
    ["#12345g", "#000"],
    ["#1234567", "#000"],
    ["default", "#000"],
  ])("%s gets %s", (color, expected) => {
    expect(accentForeground(color)).toBe(expected);
  });
});

it.each([
  ["auto", true, "dark"],
  ["auto", false, "light"],
  ["light", true, "light"],
  ["dark", false, "dark"],
])("theme %s with the system preferring dark = %s is %s", (theme, systemDark, expected) => {
  expect(effectiveTheme(theme, systemDark)).toBe(expected);
});

describe("palettes", () => {
  const presets = Object.keys(PALETTES) as (keyof typeof PALETTES)[];

  it("give every preset all sixteen colours in both modes", () => {
    expect(presets).toEqual(["stone", "zinc", "slate", "neutral", "gray"]);
    for (const preset of presets) {
      for (const mode of ["light", "dark"] as const) {
        expect(Object.keys(PALETTES[preset][mode]).sort(), `${preset} ${mode}`).toEqual([...PALETTE_VARIABLES].sort());
      }
    }
  });

  it("share the destructive colours and the dark border and input", () => {
    for (const preset of presets) {
      expect(PALETTES[preset].light.destructive).toBe(PALETTES.stone.light.destructive);
      expect(PALETTES[preset].dark.destructive).toBe(PALETTES.stone.dark.destructive);
      expect(PALETTES[preset].dark.border).toBe("oklch(100% 0 0 / 10%)");
      expect(PALETTES[preset].dark.input).toBe("oklch(100% 0 0 / 15%)");
    }
  });

  it("tint each preset differently, with no chroma at all in neutral", () => {
    const foregrounds = presets.map((preset) => PALETTES[preset].light.foreground);
    expect(new Set(foregrounds).size).toBe(presets.length);
    for (const mode of ["light", "dark"] as const) {
      for (const [name, value] of Object.entries(PALETTES.neutral[mode])) {
        if (name !== "destructive") expect(value, name).toMatch(/^oklch\(\S+ 0 0( \/ \d+%)?\)$/);
      }
    }
  });

  it("keep the stone tones as designed", () => {
    expect(PALETTES.stone.light.background).toBe("oklch(100% 0 0)");
    expect(PALETTES.stone.light.foreground).toBe("oklch(14.7% .004 49.25)");
    expect(PALETTES.stone.light["muted-foreground"]).toBe("oklch(55.3% .013 58.071)");
    expect(PALETTES.stone.dark.background).toBe("oklch(14.7% .004 49.25)");
    expect(PALETTES.stone.dark.primary).toBe("oklch(92.3% .003 48.717)");
    expect(PALETTES.stone.dark.secondary).toBe("oklch(26.8% .007 34.298)");
    expect(PALETTES.stone.dark.ring).toBe("oklch(55.3% .013 58.071)");
  });
});

describe("applySettings", () => {
  const root = () => document.getElementById("root") as HTMLElement;
  const apply = (patch: Partial<Settings>, state = { systemPrefersDark: true, isMac: false, isFullscreen: false }) =>
    applySettings(root(), { ...DEFAULT_SETTINGS, ...patch }, state);

  afterEach(() => {
    document.body.innerHTML = "";
    document.body.className = "";
  });

  function mount() {
    document.body.innerHTML = '<div id="root"></div>';
  }

  it("puts preset and theme classes on the root and the body, replacing the old ones", () => {
    mount();
    apply({ basePreset: "zinc", theme: "auto" });
    apply({ basePreset: "slate", theme: "light" });
    expect(root().className).toBe("app preset-slate light");
    expect([...document.body.classList].sort()).toEqual(["light", "preset-slate"]);
  });

  it("marks macOS and its full screen", () => {
    mount();
    apply({}, { systemPrefersDark: false, isMac: true, isFullscreen: true });
    expect(root().className).toBe("app preset-stone light is-mac is-fullscreen");
  });

  it("sets zoom, font and page width, and an unknown font reads as Inter", () => {
    mount();
    apply({ zoom: 125, uiFont: "jetbrains", width: "narrow" });
    expect(root().style.getPropertyValue("--zoom")).toBe("1.25");
    expect(root().style.getPropertyValue("--font-ui")).toBe('"JetBrains Mono", ui-monospace, monospace');
    expect(root().style.getPropertyValue("--page-max-width")).toBe("640px");
    apply({ uiFont: "comic" as Settings["uiFont"] });
    expect(root().style.getPropertyValue("--font-ui")).toBe('"Inter Variable", Inter, system-ui, sans-serif');
  });

  it("overrides primary and ring with a custom accent and gives them back on default", () => {
    mount();
    apply({ accent: "#1e40af" });
    expect(root().style.getPropertyValue("--primary")).toBe("#1e40af");
    expect(root().style.getPropertyValue("--ring")).toBe("#1e40af");
    expect(root().style.getPropertyValue("--primary-foreground")).toBe("#fff");
    apply({ accent: "default" });
    expect(root().style.getPropertyValue("--primary")).toBe("");
    expect(root().style.getPropertyValue("--primary-foreground")).toBe("");
  });

  it.each([
    ["auto", true, null],
    ["off", false, null],
    ["de", true, "de"],
    ["pt", true, "pt"],
  ] as const)("spell check %s: checking %s, language %s", (spellcheck, checking, lang) => {
    mount();
    apply({ spellcheck: "de" });
    apply({ spellcheck });
    expect(root().spellcheck).toBe(checking);
    expect(root().getAttribute("lang")).toBe(lang);
  });
});

describe("zoomFactor", () => {
  afterEach(() => {
    document.body.innerHTML = "";
  });

  it.each([
    ["1.6", 1.6],
    ["0.8", 0.8],
    ["0", 1],
    ["-2", 1],
  ])("reads zoom %s as %s", (zoom, expected) => {
    document.body.innerHTML = `<div id="root" style="zoom: ${zoom}"></div>`;
    expect(zoomFactor()).toBe(expected);
  });

  it("counts a missing root as no zoom", () => {
    expect(zoomFactor(null)).toBe(1);
  });
});

it("installs the palette rules once", () => {
  installPalettes();
  installPalettes();
  const styles = document.head.querySelectorAll('style[data-fv="palettes"]');
  expect(styles.length).toBe(1);
  expect(styles[0]!.textContent).toContain(".preset-gray.dark {");
});
