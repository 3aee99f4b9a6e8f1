// Markdown that real documents hold, imported and pasted: every document that comes
// out must go into the editor as it is, with nothing to repair. The corpus is the
// READMEs shipped in the interface's packages (see the fidelity benchmark).

import { BlockNoteEditor } from "@blocknote/core";
import { describe, expect, it } from "vitest";
import { corpus } from "../../bench/fidelity/corpus";
import { holdableBlocks } from "../holdableBlocks";
import { pageSchema, type PageEditorInstance } from "../schema";
import { markdownToBlocksSync } from "./markdownToBlocks";

const editor = BlockNoteEditor.create({ schema: pageSchema }) as PageEditorInstance;
const newId = () => crypto.randomUUID();

/** What the editor refuses of a document, or nothing when it takes it whole. */
function refusal(markdown: string): string | undefined {
  const blocks = markdownToBlocksSync(markdown);
  const held = holdableBlocks(editor.pmSchema, blocks, newId);
  if (held.changes.length) return `repaired: ${JSON.stringify(held.changes)}`;
  try {
    editor.replaceBlocks(editor.document, held.blocks as never);
  } catch (error) {
    return String(error);
  }
  return undefined;
}

describe("imported Markdown goes into the editor as it is", () => {
  it.each([
    ["code inside link text", "See [the `foo()` docs](https://example.com)"],
    ["a table of contents", "- [`Intl` objects](#intl)\n  - [`Intl.DateTimeFormat`](#intldatetimeformat)\n- [**`Temporal`**](#temporal)"],
    ["code in bold, italic and struck text", "**`a`** *`b`* ~~`c`~~ ***`d`***"],
    ["a heading of code and a link", "## [`useState()`](https://react.dev) hook"],
    ["code links in a table", "| API | Notes |\n|---|---|\n| [`fetch()`](https://x.test) | **`async`** |"],
    ["a reference link with code", "Use [`npm ci`][ci].\n\n[ci]: https://docs.test/ci"],
    ["an autolink in emphasis", "*see <https://example.com> and `x`*"],
    ["code next to raised text", "H^2^O and `x^2^`"],
    ["a linked image beside a code link", "[![badge](https://b.test/x.svg)](https://b.test) [`v1`](https://b.test/v1)"],
    ["a hint holding a code link", '{% hint style="info" %}\nRead [`README`](./README.md) first.\n{% endhint %}'],
  ])("%s", (_name, markdown) => {
    expect(refusal(markdown)).toBeUndefined();
  });

  it("for every README of the corpus", () => {
    const refused = corpus(process.cwd()).flatMap((doc) => {
      const reason = refusal(doc.text);
      return reason === undefined ? [] : [`${doc.name}: ${reason}`];
    });
    expect(refused).toEqual([]);
  }, 60_000);
});
