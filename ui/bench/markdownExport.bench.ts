import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { bench, describe } from "vitest";
import type { Block } from "../editor/document";
import { exportFileList, type ExportNode } from "../editor/markdown/exportTree";

// Export of the biggest subtree of a 10,000-page workspace as a folder of files,
// against writing the same number of files holding the pages' stored JSON, in
// the same run. The workspace: ten top-level pages, each the root of a tree of
// 1,000 pages (9 children, 90 grandchildren, 900 great-grandchildren); pages of
// 5 to 60 blocks like the store benchmark's.

let seed = 11;
const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
const pick = <T>(list: readonly T[]) => list[Math.floor(random() * list.length)]!;
const VOCABULARY = Array.from({ length: 3000 }, (_, i) => `v${i.toString(36)}${"aeiou"[i % 5]}`);
const TYPES = ["paragraph", "paragraph", "paragraph", "heading", "bulletListItem", "checkListItem", "codeBlock"];

function page(): Block[] {
  return Array.from({ length: 5 + Math.floor(random() * 56) }, () => {
    const type = pick(TYPES);
    const text = Array.from({ length: 4 + Math.floor(random() * 57) }, () => pick(VOCABULARY)).join(" ");
    return {
      type,
      props: type === "heading" ? { level: 1 + Math.floor(random() * 3) } : {},
      content: [{ type: "text", text, styles: random() < 0.1 ? { bold: true } : {} }],
      children: [],
    } as Block;
  });
}

const documents = new Map<string, Block[]>();
let count = 0;
function tree(depth: number): ExportNode {
  const id = `page-${count++}`;
  documents.set(id, page());
  const children = depth < 3 ? Array.from({ length: depth === 0 ? 9 : 10 }, () => tree(depth + 1)) : [];
  return { id, title: `Page ${id}`, kind: "page", children };
}
const roots = Array.from({ length: 10 }, () => tree(0));
const biggest = roots[0]!;
const stored = new Map([...documents].map(([id, blocks]) => [id, JSON.stringify(blocks)]));
const load = async (id: string) => JSON.parse(stored.get(id) ?? "[]") as Block[];

function writeAll(files: { rel_path: string; content: string }[]) {
  const dir = mkdtempSync(join(tmpdir(), "fv-export-"));
  try {
    for (const file of files) {
      const path = join(dir, file.rel_path);
      mkdirSync(dirname(path), { recursive: true });
      writeFileSync(path, file.content);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const subtreeIds: string[] = [];
const walk = (node: ExportNode) => {
  subtreeIds.push(node.id);
  node.children?.forEach(walk);
};
walk(biggest);

describe(`export of a ${subtreeIds.length}-page subtree of a ${count}-page workspace`, () => {
  bench("reference: write the stored page JSON as files", () => {
    writeAll(subtreeIds.map((id) => ({ rel_path: `${id}.json`, content: stored.get(id)! })));
  }, { iterations: 3 });
  bench("exportFileList and writing the files", async () => {
    writeAll(await exportFileList(biggest, load));
  }, { iterations: 2, warmupIterations: 0 });
});
