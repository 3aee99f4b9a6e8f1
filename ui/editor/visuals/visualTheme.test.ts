import { afterEach, describe, expect, it } from "vitest";
import { chartPalette, onThemeChange, readThemeColors } from "./visualTheme";

describe("readThemeColors", () => {
  afterEach(() => {
    document.body.innerHTML = "";
  });

  it("reads the app element's variables and falls back where one is empty", () => {
    const app = document.createElement("div");
    app.className = "app dark";
    app.style.setProperty("--foreground", "  #fafafa ");
    document.body.appendChild(app);
    const colors = readThemeColors();
    expect(colors.foreground).toBe("#fafafa");
    expect(colors.background).toBe("#1c1917");
    expect(colors.fontUi).toBe("Inter, sans-serif");
    expect(colors.dark).toBe(true);
  });
});

describe("chartPalette", () => {
  it("has eight colours for each theme", () => {
    expect(chartPalette(false)[0]).toBe("#2a78d6");
    expect(chartPalette(true)[7]).toBe("#e66767");
    expect(chartPalette(true)).toHaveLength(8);
  });
});

describe("onThemeChange", () => {
  it("calls subscribers when the body's class changes, and no more after unsubscribing", async () => {
    let calls = 0;
    const stop = onThemeChange(() => calls++);
    document.body.classList.add("dark");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(calls).toBe(1);
    stop();
    document.body.classList.remove("dark");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(calls).toBe(1);
  });
});
