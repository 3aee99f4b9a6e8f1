// The window's title names where the user is, so the task switcher and the
// window list tell workspaces and pages apart: "Page — Workspace — Folvane Docs".

export const PRODUCT_NAME = "Folvane Docs";

/** The open page's title (null: no page open) and the workspace's name (null: none open). */
export function windowTitle(pageTitle: string | null, workspaceName: string | null): string {
  return [pageTitle, workspaceName, PRODUCT_NAME].filter((part): part is string => part !== null).join(" — ");
}
