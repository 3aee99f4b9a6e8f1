import {
  BasicTextStyleButton,
  FormattingToolbar,
  getFormattingToolbarItems,
  useBlockNoteEditor,
  useComponentsContext,
  useEditorState,
} from "@blocknote/react";
import { useTranslation } from "../foundations/LanguageContext";

const VISUAL_TYPES: ReadonlySet<string> = new Set(["diagram", "chart"]);

/** The standard toolbar plus inline code, superscript and subscript; nothing at all over diagrams and charts alone. */
export function EditorToolbar() {
  const editor = useBlockNoteEditor();
  const onlyVisuals = useEditorState({
    editor,
    selector: ({ editor }) => {
      const blocks = editor.getSelection()?.blocks ?? [editor.getTextCursorPosition().block];
      return blocks.length > 0 && blocks.every((block) => VISUAL_TYPES.has(block.type));
    },
  });
  if (onlyVisuals) return null;
  return (
    <FormattingToolbar>
      {...getFormattingToolbarItems()}
      <BasicTextStyleButton basicTextStyle="code" key="codeStyleButton" />
      <ScriptButton style="superscript" key="superscriptButton" />
      <ScriptButton style="subscript" key="subscriptButton" />
    </FormattingToolbar>
  );
}

function ScriptButton({ style }: { style: "superscript" | "subscript" }) {
  const editor = useBlockNoteEditor();
  const Components = useComponentsContext()!;
  const { t } = useTranslation();
  const active = useEditorState({
    editor,
    selector: ({ editor }) => {
      try {
        return style in editor.getActiveStyles();
      } catch {
        // Blocks without inline content have no styles to read.
        return false;
      }
    },
  });
  const label = style === "superscript" ? "x²" : "x₂";
  const tooltip = t(style === "superscript" ? "toolbar.superscript" : "toolbar.subscript");
  return (
    <Components.FormattingToolbar.Button
      className="bn-button fv-script-button"
      data-test={style}
      label={tooltip}
      mainTooltip={tooltip}
      isSelected={active}
      onClick={() => {
        editor.toggleStyles({ [style]: true } as never);
        editor.focus();
      }}
    >
      {label}
    </Components.FormattingToolbar.Button>
  );
}
