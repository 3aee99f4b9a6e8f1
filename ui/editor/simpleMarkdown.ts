import { inlineContent, type Block, type InlineItem } from "./document";

// A plain Markdown rendering for "Copy page as Markdown": enough to carry the
// text and structure of a page. The full conversion, with its escaping and the
// Markdown forms of hints, diagrams and charts, replaces it.

function inlineMarkdown(items: InlineItem[]): string {
  return items
    .map((item) => {
      if (item.type === "text") {
        const run = item as unknown as { text: string; styles?: Record<string, unknown> };
        let text = run.text;
        const styles = run.styles ?? {};
        if (styles.code) text = "`" + text + "`";
        if (styles.bold) text = "**" + text + "**";
        if (styles.italic) text = "*" + text + "*";
        if (styles.strike) text = "~~" + text + "~~";
        return text;
      }
      if (item.type === "link") {
        const link = item as { href: string; content: InlineItem[] };
        return `[${inlineMarkdown(link.content ?? [])}](${link.href})`;
      }
      if (item.type === "pageLink") return String((item as { props?: { label?: string } }).props?.label ?? "");
      return "";
    })
    .join("");
}

function blockMarkdown(block: Block, depth: number, number: number): string {
  const indent = "  ".repeat(depth);
  const text = inlineMarkdown(inlineContent(block) ?? []);
  const props = (block.props ?? {}) as Record<string, unknown>;
  switch (block.type) {
    case "heading":
      return "#".repeat(Number(props.level) || 1) + " " + text;
    case "bulletListItem":
    case "toggleListItem":
      return indent + "- " + text;
    case "numberedListItem":
      return indent + `${number}. ` + text;
    case "checkListItem":
      return indent + (props.checked ? "- [x] " : "- [ ] ") + text;
    case "quote":
      return "> " + text.split("\n").join("\n> ");
    case "hint":
      return "> " + text.split("\n").join("\n> ");
    case "codeBlock":
      return "```" + String(props.language ?? "") + "\n" + text + "\n```";
    case "divider":
      return "---";
    case "diagram":
      return "```mermaid\n" + String(props.source ?? "") + "\n```";
    case "chart":
      return "```folvane-chart\n" + String(props.spec ?? "") + "\n```";
    case "image":
      return `![${String(props.caption ?? "")}](${String(props.url ?? "")})`;
    default:
      return text;
  }
}

export function simpleMarkdown(blocks: readonly Block[], depth = 0): string {
  const parts: string[] = [];
  let number = 0;
  for (const block of blocks) {
    number = block.type === "numberedListItem" ? number + 1 : 0;
    parts.push(blockMarkdown(block, depth, number));
    if (block.children?.length) parts.push(simpleMarkdown(block.children, depth + 1));
  }
  return parts.join(depth === 0 ? "\n\n" : "\n");
}
