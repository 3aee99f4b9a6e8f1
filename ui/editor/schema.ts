import { BlockNoteSchema, createCodeBlockSpec, defaultBlockSpecs, defaultInlineContentSpecs, defaultStyleSpecs } from "@blocknote/core";
import { highlightLanguage } from "./codeLanguages";
import { hintBlockSpec } from "./HintBlock";
import { pageLinkSpec } from "./PageLinkChip";
import { subscriptSpec, superscriptSpec } from "./scriptStyles";
import { withNumberingOnBlockChanges } from "./textEdits";
import { chartBlockSpec } from "./visuals/ChartBlock";
import { diagramBlockSpec } from "./visuals/DiagramBlock";

// No language list for the component: with one it draws its own language select
// (replaced here by the overlay's picker) and refuses to draw a stored language
// outside the list, which must still open (an imported "yml" stays "yml"). The
// fence shortcut resolves names itself (see `codeFence`).
const baseCodeBlock = createCodeBlockSpec({ defaultLanguage: "text", indentLineWithTab: true });

// The highlighter gets the resolved key, so an alias highlights as its language.
const codeBlockSpec = {
  ...baseCodeBlock,
  implementation: {
    ...baseCodeBlock.implementation,
    meta: {
      ...baseCodeBlock.implementation.meta,
      highlight: (block: { props: Record<string, unknown> }) => highlightLanguage(String(block.props.language ?? "")),
    },
  },
} as typeof baseCodeBlock;

// The component's inline code shuts out every other style and the link, so a link
// whose text is code ("[`foo()`](url)", common in Markdown tables of contents), or
// bold code, cannot even be loaded. Code excludes only itself here: the styles
// nest around it and the link holds it, as Markdown and HTML write them.
const codeStyleSpec = {
  ...defaultStyleSpecs.code,
  implementation: {
    ...defaultStyleSpecs.code.implementation,
    mark: defaultStyleSpecs.code.implementation.mark.extend({ excludes: "code" }),
  },
} as typeof defaultStyleSpecs.code;

export const pageSchema = BlockNoteSchema.create({
  blockSpecs: {
    ...defaultBlockSpecs,
    numberedListItem: withNumberingOnBlockChanges(defaultBlockSpecs.numberedListItem),
    codeBlock: codeBlockSpec,
    hint: hintBlockSpec(),
    diagram: diagramBlockSpec(),
    chart: chartBlockSpec(),
  },
  inlineContentSpecs: { ...defaultInlineContentSpecs, pageLink: pageLinkSpec },
  styleSpecs: { ...defaultStyleSpecs, code: codeStyleSpec, superscript: superscriptSpec, subscript: subscriptSpec },
});

export type PageSchema = typeof pageSchema;
export type PageEditorInstance = typeof pageSchema.BlockNoteEditor;
