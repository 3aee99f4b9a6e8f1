import {
  BlockNoteSchema,
  createCodeBlockSpec,
  defaultBlockSpecs,
  defaultInlineContentSpecs,
  defaultStyleSpecs,
} from "@blocknote/core";
import { CODE_LANGUAGES, highlightLanguage } from "./codeLanguages";
import { hintBlockSpec } from "./HintBlock";
import { pageLinkSpec } from "./PageLinkChip";
import { subscriptSpec, superscriptSpec } from "./scriptStyles";
import { chartBlockSpec, diagramBlockSpec } from "./VisualPlaceholder";

const supportedLanguages = Object.fromEntries(
  CODE_LANGUAGES.map((lang) => [lang.key, { name: lang.name, aliases: [...lang.aliases] }]),
);

const baseCodeBlock = createCodeBlockSpec({ defaultLanguage: "text", indentLineWithTab: true, supportedLanguages });

// The component's own language selector is replaced by the overlay's picker, and
// its renderer refuses a stored language outside the table, which must still
// open (an imported "yml" stays "yml"); so the block draws a bare pre/code.
// The highlighter gets the resolved key, so an alias highlights as its language.
const codeBlockSpec = {
  ...baseCodeBlock,
  implementation: {
    ...baseCodeBlock.implementation,
    meta: {
      ...baseCodeBlock.implementation.meta,
      highlight: (block: { props: Record<string, unknown> }) => highlightLanguage(String(block.props.language ?? "")),
    },
    render: () => {
      const pre = document.createElement("pre");
      const code = document.createElement("code");
      pre.appendChild(code);
      pre.spellcheck = false;
      return { dom: pre, contentDOM: code };
    },
  },
} as typeof baseCodeBlock;

export const pageSchema = BlockNoteSchema.create({
  blockSpecs: {
    ...defaultBlockSpecs,
    codeBlock: codeBlockSpec,
    hint: hintBlockSpec(),
    diagram: diagramBlockSpec(),
    chart: chartBlockSpec(),
  },
  inlineContentSpecs: { ...defaultInlineContentSpecs, pageLink: pageLinkSpec },
  styleSpecs: { ...defaultStyleSpecs, superscript: superscriptSpec, subscript: subscriptSpec },
});

export type PageSchema = typeof pageSchema;
export type PageEditorInstance = typeof pageSchema.BlockNoteEditor;
