import { createReactStyleSpec } from "@blocknote/react";

// Raised and lowered text; both may be set on one run, so each is its own mark.
export const superscriptSpec = createReactStyleSpec(
  { type: "superscript", propSchema: "boolean" },
  { render: ({ contentRef }) => <sup ref={contentRef} /> },
);

export const subscriptSpec = createReactStyleSpec(
  { type: "subscript", propSchema: "boolean" },
  { render: ({ contentRef }) => <sub ref={contentRef} /> },
);
