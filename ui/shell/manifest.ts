/** The parts of a workspace manifest this screen reads. */
export interface PageNodeLike {
  id?: string;
  title?: string;
  kind?: string;
  children?: unknown;
}

export interface ManifestLike {
  pages?: unknown;
  minAppVersion?: string;
}

/** Every node of the tree, folders included, at any depth. Malformed entries count for nothing. */
export function countNodes(nodes: unknown): number {
  if (!Array.isArray(nodes)) return 0;
  let count = 0;
  for (const node of nodes) {
    if (typeof node !== "object" || node === null) continue;
    count += 1 + countNodes((node as PageNodeLike).children);
  }
  return count;
}

/** The last named segment of a path, split at both kinds of separator. */
export function lastSegment(path: string): string {
  const parts = path.split(/[/\\]/).filter((part) => part !== "");
  return parts[parts.length - 1] ?? path;
}
