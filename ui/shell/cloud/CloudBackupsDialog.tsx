// The cloud backups dialog: the signed-in account's backups, backing up the
// open workspace, restoring a backup into a new folder and deleting one. The
// host runs every cloud command off its main thread and reports no progress on
// the way, so a running action shows a moving bar and its own label until the
// answer comes; the window and the dialog's Close stay usable meanwhile.

import { useEffect, useEffectEvent, useId, useRef, useState } from "react";
import { commands } from "../../foundations/commands.generated";
import { useTranslation } from "../../foundations/LanguageContext";
import { Modal } from "../../foundations/Modal";
import type { TranslationKey } from "../../foundations/translate";
import type { CloudAccount, CloudBackup } from "../../foundations/wireTypes";
import { errorText } from "../ShellCore";
import { useDialogs } from "../ShellDialogs";
import { CloseIcon, Glyph, LogInIcon } from "../icons";
import { backupDisplayName, formatBackupTime, formatSize } from "./backupFormat";
import { cloudErrorText, isCloudUnavailable } from "./cloudMessages";
import "./cloud.css";

export interface CloudBackupsDialogProps {
  /** The open workspace, or null when there is none. */
  workspacePath: string | null;
  /** Whether "Back up now" takes the page history along (the `historyIncludeInBackups` setting). */
  includeHistory?: boolean;
  onIncludeHistoryChange?: (includeHistory: boolean) => void;
  /** The folder a restore made; the shell closes the dialog and opens it. */
  onRestored: (path: string) => void;
  onClose: () => void;
}

/** What the dialog is doing: signing in, uploading, deleting, or the name of the backup being restored. */
type Busy = "signin" | "backup" | "delete" | { restoring: string } | null;

const RefreshIcon = () => (
  <Glyph size={14}>
    <path d="M21 12a9 9 0 0 1-15.5 6.2L3 16M3 12a9 9 0 0 1 15.5-6.2L21 8M21 3v5h-5M3 21v-5h5" />
  </Glyph>
);
const CloudUploadIcon = () => (
  <Glyph size={14}>
    <path d="M7 18a5 5 0 0 1-.6-9.96A6 6 0 0 1 18 9a4.5 4.5 0 0 1 0 9M12 12v9M8.5 15.5L12 12l3.5 3.5" />
  </Glyph>
);
const DownloadIcon = () => (
  <Glyph size={13}>
    <path d="M12 3v12M7 10l5 5 5-5M4 21h16" />
  </Glyph>
);

function busyLabel(busy: Exclude<Busy, null>): TranslationKey {
  if (busy === "signin") return "cloud.waitingForBrowser";
  if (busy === "backup") return "cloud.uploading";
  if (busy === "delete") return "cloud.deleting";
  return "cloud.restoring";
}

export function CloudBackupsDialog({ workspacePath, includeHistory = false, onIncludeHistoryChange, onRestored, onClose }: CloudBackupsDialogProps) {
  const { t, language } = useTranslation();
  const titleId = useId();
  // undefined until the first answer; null is signed out.
  const [account, setAccount] = useState<CloudAccount | null | undefined>(undefined);
  // A build without the cloud settings has nothing to offer here but saying so.
  const [unavailable, setUnavailable] = useState(false);
  const [backups, setBackups] = useState<CloudBackup[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState<Busy>(null);
  // The opening refresh runs from the start.
  const [refreshing, setRefreshing] = useState(true);
  const dialogs = useDialogs();

  // Read synchronously, so a second click before the next render can't start a second action.
  const busyRef = useRef(false);
  // A list answer counts only when no later list was asked for meanwhile, whoever asked.
  const listAsked = useRef(0);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const loadList = async (): Promise<void> => {
    const asked = ++listAsked.current;
    const list = await commands.cloudListBackups();
    if (asked === listAsked.current && mounted.current) setBackups(Array.isArray(list) ? list : []);
  };

  const accountAnswered = async (current: CloudAccount | null): Promise<void> => {
    if (!mounted.current) return;
    setAccount(current ?? null);
    if (current) await loadList();
  };

  // The account, then its list; the caller has cleared the error and set `refreshing`.
  const queryAccount = (): Promise<void> =>
    commands
      .cloudAccount()
      .then(accountAnswered)
      .catch((reason: unknown) => {
        if (!mounted.current) return;
        if (isCloudUnavailable(reason)) {
          setUnavailable(true);
          return;
        }
        // Whatever was shown stays; an account never confirmed reads as signed out.
        setAccount((shown) => (shown === undefined ? null : shown));
        setError(errorText(reason));
      })
      .finally(() => mounted.current && setRefreshing(false));

  const refresh = (): void => {
    setError(null);
    setRefreshing(true);
    void queryAccount();
  };

  const guarded = async (marker: Exclude<Busy, null>, action: () => Promise<void>): Promise<void> => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(marker);
    setError(null);
    try {
      await action();
    } catch (reason) {
      if (mounted.current) setError(errorText(reason));
    } finally {
      busyRef.current = false;
      if (mounted.current) setBusy(null);
    }
  };

  const signIn = () =>
    guarded("signin", async () => {
      const signedIn = await commands.cloudLogin();
      if (!mounted.current) return;
      setAccount(signedIn);
      await loadList();
    });

  const backUp = (path: string) =>
    guarded("backup", async () => {
      await commands.cloudBackup({ path, includeHistory });
      await loadList();
    });

  const restore = (backup: CloudBackup) =>
    guarded({ restoring: backup.name }, async () => {
      const parent = await commands.dialogOpen({
        options: { title: t("cloud.chooseRestoreFolder"), directory: true, multiple: false },
      });
      if (typeof parent !== "string" || parent === "") return;
      const folder = await commands.cloudRestore({ blobName: backup.name, parent });
      // A dialog closed while the download ran leaves the window as the user left it; the folder stays on disk.
      if (mounted.current) onRestored(folder);
    });

  const remove = (backup: CloudBackup) =>
    guarded("delete", async () => {
      await commands.cloudDeleteBackup({ blobName: backup.name });
      await loadList();
    });

  // Asked over this dialog, which keeps neither the keys nor the focus while it asks.
  const confirmDelete = (backup: CloudBackup) =>
    dialogs.confirm({
      title: t("cloud.deleteTitle"),
      message: t("cloud.deleteMessage", { name: backupDisplayName(backup.name), date: formatBackupTime(backup.lastModified, language) }),
      confirmLabel: t("cloud.deleteForever"),
      action: () => void remove(backup),
    });

  const onOpen = useEffectEvent(() => void queryAccount());
  useEffect(() => onOpen(), []);

  const disabled = busy !== null;
  const restoringName = typeof busy === "object" && busy !== null ? busy.restoring : null;

  return (
    <Modal
      onClose={onClose}
      overlayClassName="fv-overlay fv-overlay-top"
      overlayTestId="cloud-backups-overlay"
      className="fv-confirm fv-cloud-dialog"
      aria-labelledby={titleId}
      aria-busy={disabled}
    >
      <button type="button" className="fv-icon-button fv-cloud-x" aria-label={t("common.close")} onClick={onClose}>
        <CloseIcon />
      </button>
      <h2 id={titleId} className="fv-cloud-title">
        {t("cloud.title")}
      </h2>
      {error !== null && (
        <div className="fv-cloud-error" role="alert" data-testid="cloud-error">
          {cloudErrorText(error, t)}
        </div>
      )}
      {busy !== null && (
        <div className="fv-cloud-progress" data-testid="cloud-progress">
          <div className="fv-cloud-progress-bar" role="progressbar" aria-label={t(busyLabel(busy))}>
            <span />
          </div>
          <span className="fv-muted">{t(busyLabel(busy))}</span>
        </div>
      )}
      {unavailable ? (
        <p className="fv-muted" data-testid="cloud-unavailable">
          {t("cloud.notInBuild")}
        </p>
      ) : account === undefined ? (
        <p className="fv-muted">{t("common.loading")}</p>
      ) : account === null ? (
        <div className="fv-cloud-signed-out">
          <p>{t("cloud.signInPitch")}</p>
          <button type="button" className="fv-button" data-testid="cloud-sign-in" disabled={disabled} onClick={() => void signIn()}>
            <LogInIcon />
            {busy === "signin" ? t("cloud.waitingForBrowser") : t("cloud.signIn")}
          </button>
        </div>
      ) : (
        <>
          <div className="fv-cloud-account">
            <span className="fv-muted">{t("cloud.signedInAs")}</span>
            <strong data-testid="cloud-account">{account.email || account.name}</strong>
            <span className="fv-gap" />
            <button
              type="button"
              className="fv-icon-button"
              data-testid="cloud-refresh"
              title={t("cloud.refreshList")}
              aria-label={t("cloud.refreshList")}
              disabled={disabled || refreshing}
              onClick={refresh}
            >
              <RefreshIcon />
            </button>
            <button
              type="button"
              className="fv-button fv-small"
              data-testid="cloud-back-up"
              title={workspacePath === null ? t("cloud.openWorkspaceFirst") : t("cloud.backupTooltip")}
              disabled={disabled || workspacePath === null}
              onClick={() => workspacePath !== null && void backUp(workspacePath)}
            >
              <CloudUploadIcon />
              {busy === "backup" ? t("cloud.uploading") : t("cloud.backupNow")}
            </button>
          </div>
          {onIncludeHistoryChange && (
            <label className="fv-cloud-history">
              <input
                type="checkbox"
                data-testid="cloud-include-history"
                checked={includeHistory}
                disabled={disabled}
                onChange={(event) => onIncludeHistoryChange(event.target.checked)}
              />
              {t("history.includeInBackups")}
            </label>
          )}
          {backups.length === 0 ? (
            <p className="fv-muted" data-testid="cloud-empty">
              {t("cloud.noBackups")}
            </p>
          ) : (
            <ul className="fv-cloud-list" data-testid="cloud-list">
              {backups.map((backup) => (
                <li key={backup.name} className="fv-cloud-entry" data-testid="cloud-entry" data-name={backup.name}>
                  <div className="fv-cloud-entry-text">
                    <div className="fv-cloud-entry-name">{backupDisplayName(backup.name)}</div>
                    <div className="fv-cloud-entry-meta fv-muted">
                      {formatBackupTime(backup.lastModified, language)} · {formatSize(backup.size, t)}
                    </div>
                  </div>
                  <button
                    type="button"
                    className="fv-button fv-outline fv-small"
                    data-testid="cloud-restore"
                    title={t("cloud.restoreTooltip")}
                    disabled={disabled}
                    onClick={() => void restore(backup)}
                  >
                    <DownloadIcon />
                    {restoringName === backup.name ? "…" : t("cloud.restore")}
                  </button>
                  <button
                    type="button"
                    className="fv-icon-button"
                    data-testid="cloud-delete"
                    title={t("cloud.deleteTooltip")}
                    aria-label={t("cloud.deleteTooltip")}
                    disabled={disabled}
                    onClick={() => confirmDelete(backup)}
                  >
                    <CloseIcon />
                  </button>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
      <div className="fv-cloud-footer">
        <button type="button" className="fv-button fv-outline fv-small" data-testid="cloud-close" onClick={onClose}>
          {t("common.close")}
        </button>
      </div>
    </Modal>
  );
}
