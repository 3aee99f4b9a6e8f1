import { describe, expect, it } from "vitest";
import { detectColourEmoji, drawnInColour } from "./emojiFont";

const pixels = (...rgba: number[][]) => new Uint8ClampedArray(rgba.flat());

describe("telling a colour emoji from an empty box", () => {
  it.each([
    ["nothing drawn", pixels([0, 0, 0, 0], [0, 0, 0, 0]), false],
    ["a black outline, as a missing glyph's box", pixels([0, 0, 0, 255], [0, 0, 0, 0]), false],
    ["grey anti-aliased edges", pixels([90, 90, 96, 200], [170, 168, 170, 120]), false],
    ["a coloured pixel that is all but transparent", pixels([255, 160, 0, 30]), false],
    ["the orange fold of the page emoji", pixels([0, 0, 0, 255], [250, 170, 40, 255]), true],
    ["a blue pixel among white ones", pixels([255, 255, 255, 255], [60, 120, 230, 255]), true],
  ])("%s", (_name, drawn, colour) => {
    expect(drawnInColour(drawn)).toBe(colour);
  });

  it("keeps the emoji where no canvas can be drawn on, since nothing can be told", () => {
    const noCanvas = { createElement: () => ({ getContext: () => null }) } as unknown as Document;
    expect(detectColourEmoji(noCanvas)).toBe(true);
  });
});
