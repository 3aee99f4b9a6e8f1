import { describe, expect, it } from "vitest";
import { hexToHsv, hexToRgb, hsvToHex, hsvToRgb, isHexColor, pointerFraction, rgbToHex, rgbToHsv } from "./colorModel";

describe("the colour model", () => {
  it.each([
    // hex, red, green, blue, hue, saturation, value
    ["#ff0000", 255, 0, 0, 0, 1, 1],
    ["#00ff00", 0, 255, 0, 120, 1, 1],
    ["#0000ff", 0, 0, 255, 240, 1, 1],
    ["#ffff00", 255, 255, 0, 60, 1, 1],
    ["#00ffff", 0, 255, 255, 180, 1, 1],
    ["#ff00ff", 255, 0, 255, 300, 1, 1],
    ["#ff0080", 255, 0, 128, 329.88, 1, 1],
    ["#000000", 0, 0, 0, 0, 0, 0],
    ["#ffffff", 255, 255, 255, 0, 0, 1],
    ["#808080", 128, 128, 128, 0, 0, 0.502],
    ["#2a9d8f", 42, 157, 143, 172.7, 0.732, 0.616],
    ["#7c9cff", 124, 156, 255, 225.34, 0.514, 1],
  ])("%s is rgb %i %i %i and hsv %d %d %d, both ways", (hex, r, g, b, h, s, v) => {
    expect(hexToRgb(hex)).toEqual({ r, g, b });
    const hsv = rgbToHsv({ r, g, b });
    expect(hsv.h).toBeCloseTo(h, 1);
    expect(hsv.s).toBeCloseTo(s, 2);
    expect(hsv.v).toBeCloseTo(v, 2);
    expect(hsvToRgb(hsv)).toEqual({ r, g, b });
    expect(hsvToHex(hsv)).toBe(hex);
  });

  it("comes back to the same colour from hue, saturation and value for every channel level", () => {
    for (let n = 0; n < 256; n += 3) {
      for (const hex of [rgbToHex({ r: n, g: 255 - n, b: (n * 7) % 256 }), rgbToHex({ r: (n * 5) % 256, g: n, b: 200 })]) {
        expect(hsvToHex(hexToHsv(hex))).toBe(hex);
      }
    }
  });

  it.each(["", "#abc", "4fd8ff", "#12345g", "#1234567", "red", " #123456"])("reads %j, which is no colour, as 79/216/255", (text) => {
    expect(isHexColor(text)).toBe(false);
    expect(hexToRgb(text)).toEqual({ r: 79, g: 216, b: 255 });
  });

  it("takes hex digits in either case and writes them lower-case", () => {
    expect(isHexColor("#2A9D8F")).toBe(true);
    expect(hsvToHex(hexToHsv("#2A9D8F"))).toBe("#2a9d8f");
  });

  it("wraps the hue at 360 and keeps channels inside 0 … 255", () => {
    expect(hsvToHex({ h: 360, s: 1, v: 1 })).toBe("#ff0000");
    expect(rgbToHex({ r: -4, g: 300, b: 127.6 })).toBe("#00ff80");
  });

  it.each([
    // pointer, box start, box size, layout size, zoom, fraction
    ["a box measured in window pixels", 150, 100, 200, 200, 1, 0.25],
    ["a zoomed box that WebKit reports in layout pixels", 300, 100, 200, 200, 1.5, 0.5],
    ["a zoomed box that Chromium reports in window pixels", 250, 100, 300, 200, 1.5, 0.5],
    ["a pointer left of the box", 10, 100, 200, 200, 1, 0],
    ["a pointer past the box", 900, 100, 200, 200, 1, 1],
    ["a box of no size", 100, 100, 0, 0, 1, 0],
  ])("places the pointer across %s", (_, pointer, start, size, layout, zoom, fraction) => {
    expect(pointerFraction(pointer, start, size, layout, zoom)).toBeCloseTo(fraction, 5);
  });
});
