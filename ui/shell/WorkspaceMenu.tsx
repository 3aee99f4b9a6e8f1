import { useEffect, useRef } from "react";
import { useTranslation } from "../foundations/LanguageContext";
import { useLayer } from "../foundations/useLayer";
import { CheckIcon, CloseIcon, FolderOpenIcon, PlusIcon } from "./icons";
import type { RecentWorkspace } from "./recentWorkspaces";

export interface WorkspaceMenuProps {
  workspaces: RecentWorkspace[];
  current: string | null;
  onClose: () => void;
  onSwitch: (path: string) => void;
  onForget: (path: string) => void;
  onOpenFolder: () => void;
}

/** The recent-workspaces menu under the sidebar's header. */
export function WorkspaceMenu({ workspaces, current, onClose, onSwitch, onForget, onOpenFolder }: WorkspaceMenuProps) {
  const { t } = useTranslation();
  const ref = useRef<HTMLDivElement>(null);
  useLayer(ref, onClose);

  useEffect(() => {
    const outside = (event: MouseEvent) => {
      const target = event.target as Element | null;
      if (ref.current?.contains(target) || target?.closest?.('[data-testid="workspace-button"]')) return;
      onClose();
    };
    document.addEventListener("mousedown", outside, true);
    return () => document.removeEventListener("mousedown", outside, true);
  }, [onClose]);

  return (
    <div ref={ref} className="fv-popup-menu fv-workspace-menu" role="menu" data-testid="workspace-menu">
      {workspaces.length === 0 ? (
        <div className="fv-menu-note">{t("sidebar.noRecentWorkspaces")}</div>
      ) : (
        workspaces.map((workspace) => {
          const isCurrent = workspace.path === current;
          return (
            <div
              key={workspace.path}
              role="menuitem"
              className="fv-recent-row"
              data-testid="recent-workspace"
              title={workspace.path}
              onClick={() => {
                onClose();
                if (!isCurrent) onSwitch(workspace.path);
              }}
            >
              <span className="fv-recent-icon">{isCurrent ? <CheckIcon /> : <FolderOpenIcon />}</span>
              <span className="fv-recent-text">
                <span className="fv-recent-name">{workspace.name}</span>
                <span className="fv-recent-path">{workspace.path}</span>
              </span>
              {!isCurrent && (
                <button
                  type="button"
                  className="fv-icon-button fv-recent-remove"
                  title={t("sidebar.removeFromList")}
                  data-testid="recent-remove"
                  onClick={(event) => {
                    event.stopPropagation();
                    onForget(workspace.path);
                  }}
                >
                  <CloseIcon />
                </button>
              )}
            </div>
          );
        })
      )}
      <div className="fv-menu-separator" role="separator" />
      <button
        type="button"
        role="menuitem"
        className="fv-recent-open"
        data-testid="recent-open-folder"
        onClick={() => {
          onClose();
          onOpenFolder();
        }}
      >
        <PlusIcon /> {t("sidebar.openFolder")}
      </button>
    </div>
  );
}
