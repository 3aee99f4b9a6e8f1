// A stand-in for the read-only preview of a page version: each block's text on its own line.

import { plainText, type Block } from "../document";

export interface HistoryPreviewProps {
  version: Block[];
  current: Block[];
  mode: "changes" | "version";
}

export function HistoryPreview({ version, mode }: HistoryPreviewProps) {
  return (
    <div className="fv-history-preview-doc" data-mode={mode}>
      {version.map((block, index) => (
        <p key={block.id ?? index}>{plainText([block])}</p>
      ))}
    </div>
  );
}
