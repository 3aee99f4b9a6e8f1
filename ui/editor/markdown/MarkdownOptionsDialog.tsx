import { useState } from "react";
import { useTranslation } from "../../foundations/LanguageContext";
import { Modal } from "../../foundations/Modal";
import type { SplitLevel } from "./importTree";
import "./markdownDialogs.css";

export type MarkdownOptionsRequest =
  | { kind: "import"; title: string; resolve: (answer: { mapping: "single" | "split"; level: SplitLevel } | null) => void }
  | { kind: "export"; title: string; resolve: (answer: "folder" | "combined" | null) => void }
  | { kind: "images"; title: string; resolve: (answer: "files" | "embed" | null) => void };

/**
 * One page or a split tree for an import; a folder of files or one combined
 * file for an export; for a one-file export with embedded images, image files
 * beside it or the images kept inside it.
 */
export function MarkdownOptionsDialog({ request, onDone }: { request: MarkdownOptionsRequest; onDone: () => void }) {
  const { t } = useTranslation();
  // Starts at H1 every time, whatever the setting says.
  const [level, setLevel] = useState<SplitLevel>(1);
  const finish = (answer: unknown) => {
    (request.resolve as (value: unknown) => void)(answer);
    onDone();
  };
  const choice = (id: string, title: string, desc: string, answer: unknown) => (
    <button type="button" className="fv-md-choice" data-testid={`md-option-${id}`} onClick={() => finish(answer)}>
      <div className="fv-md-choice-title">{title}</div>
      <div className="fv-md-choice-desc">{desc}</div>
    </button>
  );
  return (
    <Modal onClose={() => finish(null)} overlayClassName="fv-md-backdrop" overlayTestId="md-options" className="fv-md-panel">
      <h3 className="fv-md-title">
        {request.kind === "import"
          ? t("app.mdImportTitle", { title: request.title })
          : request.kind === "images"
            ? t("mdOptions.imagesTitle", { title: request.title || t("app.untitled") })
            : t("app.mdExportTitle", { title: request.title || t("app.untitled") })}
      </h3>
      {request.kind === "import" ? (
        <>
          {choice("single", t("mdOptions.singleTitle"), t("mdOptions.singleDesc"), { mapping: "single", level })}
          {choice("split", t("mdOptions.splitTitle"), t("mdOptions.splitDesc"), { mapping: "split", level })}
          <div className="fv-md-levels">
            <span>{t("mdOptions.splitAt")}</span>
            {([1, 2, 3] as const).map((value) => (
              <button
                key={value}
                type="button"
                data-testid={`md-level-${value}`}
                className={`fv-md-button${value === level ? " selected" : ""}`}
                onClick={() => setLevel(value)}
              >
                H{value}
              </button>
            ))}
          </div>
        </>
      ) : request.kind === "images" ? (
        <>
          {choice("image-files", t("mdOptions.imageFilesTitle"), t("mdOptions.imageFilesDesc"), "files")}
          {choice("image-embed", t("mdOptions.imageEmbedTitle"), t("mdOptions.imageEmbedDesc"), "embed")}
        </>
      ) : (
        <>
          {choice("folder", t("mdOptions.folderTitle"), t("mdOptions.folderDesc"), "folder")}
          {choice("combined", t("mdOptions.combinedTitle"), t("mdOptions.combinedDesc"), "combined")}
        </>
      )}
      <div className="fv-md-buttons">
        <button type="button" className="fv-md-button" data-testid="md-options-cancel" onClick={() => finish(null)}>
          {t("mdOptions.cancel")}
        </button>
      </div>
    </Modal>
  );
}
