// Every example of the CommonMark specification goes through import and export;
// an example counts as kept when the exported Markdown renders to the same HTML
// as the original (both rendered by the reference renderer).
import { HtmlRenderer, Parser } from "commonmark";
import { it } from "vitest";
import { blocksToMarkdown } from "../../editor/markdown/blocksToMarkdown";
import { markdownToBlocks } from "../../editor/markdown/markdownToBlocks";

interface Example {
  markdown: string;
  section: string;
  number: number;
}

const parser = new Parser();
const renderer = new HtmlRenderer();
const render = (markdown: string) => renderer.render(parser.parse(markdown)).replace(/\s+/g, " ").trim();

it("CommonMark examples through import and export", async () => {
  const { tests } = (await import("commonmark-spec")) as { tests: Example[] };
  let kept = 0;
  const failures = new Map<string, { total: number; failed: number[] }>();
  for (const example of tests) {
    const entry = failures.get(example.section) ?? { total: 0, failed: [] };
    failures.set(example.section, entry);
    entry.total++;
    let same: boolean;
    try {
      const exported = await blocksToMarkdown(await markdownToBlocks(example.markdown));
      same = render(exported) === render(example.markdown);
    } catch {
      same = false;
    }
    if (same) kept++;
    else entry.failed.push(example.number);
  }
  console.log(`kept ${kept} of ${tests.length} examples (${((100 * kept) / tests.length).toFixed(1)} %)`);
  const rows = [...failures].filter(([, entry]) => entry.failed.length).sort((a, b) => b[1].failed.length - a[1].failed.length);
  for (const [section, entry] of rows) {
    console.log(`${section}: ${entry.failed.length} of ${entry.total} differ (e.g. ${entry.failed.slice(0, 4).join(", ")})`);
  }
});
