import { useMemo, useSyncExternalStore, type ComponentType, type ReactNode } from "react";
import { HistoryPreview } from "../editor/history/HistoryPreview";
import { useTranslation } from "../foundations/LanguageContext";
import type { Settings } from "../foundations/settings";
import type { EffectiveTheme } from "../foundations/theme";
import { BacklinksPanel } from "./BacklinksPanel";
import { EditorErrorBoundary } from "./EditorErrorBoundary";
import { HistoryPanel } from "./history/HistoryPanel";
import type { PageHistoryState } from "./history/pageHistory";
import { binnedPageIds } from "./manifestEdits";
import { PageHeader } from "./PageHeader";
import type { DerivedPages } from "./pageLinks";
import type { ShellController, ShellState } from "./ShellController";
import type { PageEditorProps } from "../editor/PageEditor";
import { PageLinkResolverProvider } from "../editor/pageLinkResolver";
import { countTags, findNode, type PageNode } from "./tree";
import { openContextMenu, type ContextMenuItem } from "../foundations/ContextMenu";

export interface MainAreaProps {
  state: ShellState;
  controller: ShellController;
  derived: DerivedPages;
  settings: Settings;
  theme: EffectiveTheme;
  onExportPage?: () => void;
  /** The editor drawn for the open page. */
  pageEditor: ComponentType<PageEditorProps>;
  /** The menu of a page, offered from the page header. */
  pageMenu?: (node: PageNode) => ContextMenuItem[];
}

export function ErrorBar({ error, onDismiss }: { error: string | null; onDismiss: () => void }) {
  const { t } = useTranslation();
  if (error === null) return null;
  return (
    <div className="fv-error-bar" data-testid="error-bar" role="alert" onClick={onDismiss}>
      <span data-testid="error-text">{error}</span> {t("app.clickToDismiss")}
    </div>
  );
}

export function MainArea(props: MainAreaProps) {
  const { state, controller } = props;
  const history = useSyncExternalStore(controller.history.subscribe, controller.history.getState);
  const page = state.path !== null && state.manifest !== null ? state.selectedId : null;
  return (
    <main className="fv-main" data-testid="main-area">
      <ErrorBar error={state.error} onDismiss={controller.clearError} />
      <div className="fv-main-row">
        <div className="fv-main-scroll">
          <MainContent {...props} history={history} />
        </div>
        {history.open && page !== null && (
          <HistoryPanel
            workspacePath={state.path!}
            pageId={page}
            history={controller.history}
            canRestore={state.loaded && state.unsupported === null}
            onFail={controller.fail}
          />
        )}
      </div>
    </main>
  );
}

function Message({ children, testId }: { children: ReactNode; testId: string }) {
  return (
    <div className="fv-main-message" data-testid={testId}>
      {children}
    </div>
  );
}

function MainContent({
  state,
  controller,
  derived,
  settings,
  theme,
  onExportPage,
  pageEditor: PageEditor,
  pageMenu,
  history,
}: MainAreaProps & { history: PageHistoryState }) {
  const { t } = useTranslation();
  const { lookup } = derived;
  const resolver = useMemo(
    () => ({ openPage: (id: string) => void controller.openPage(id), lookup: (id: string) => lookup.get(id) }),
    [controller, lookup],
  );
  const allTags = useMemo(() => countTags(state.manifest?.pages ?? []).map(({ tag }) => tag), [state.manifest]);
  const binned = useMemo(() => binnedPageIds(state.manifest), [state.manifest]);

  if (state.path === null || state.manifest === null) {
    return (
      <Message testId="no-workspace">
        <h1 className="fv-welcome-title">{t("topbar.appName")}</h1>
        <p>{t("app.welcomeText")}</p>
        <button type="button" className="fv-button" data-testid="open-workspace" onClick={controller.chooseWorkspace}>
          {t("app.openWorkspace")}
        </button>
      </Message>
    );
  }
  if (state.selectedId === null) {
    return (
      <Message testId="no-page">
        <p>{t("app.selectPage")}</p>
        <div className="fv-main-buttons">
          {state.manifest.pages.length === 0 && (
            <button type="button" className="fv-button" data-testid="create-page" onClick={() => controller.newPage(null)}>
              {t("app.createPage")}
            </button>
          )}
          <button type="button" className="fv-button fv-outline" data-testid="open-workspace" onClick={controller.chooseWorkspace}>
            {t("app.openWorkspace")}
          </button>
        </div>
      </Message>
    );
  }
  const showing = state.loaded && state.unsupported === null;
  const message = !state.loaded ? (
    <Message testId="page-loading">{t("common.loading")}</Message>
  ) : state.unsupported !== null ? (
    <Message testId="page-unsupported">
      <h2>{t("app.unsupportedTitle")}</h2>
      <p>{t("app.unsupportedBody", { types: state.unsupported.join(", "), version: state.manifest.minAppVersion ?? "" })}</p>
    </Message>
  ) : null;
  // Between pages the editor stays, hidden and read-only, so the next page only swaps its document.
  if (!showing && !state.keepEditor) return message;
  const pageId = state.selectedId;
  const node = showing ? findNode(state.manifest.pages, pageId) : undefined;
  const path = state.path;
  // A version picked in the history panel shows in place of the editor, which stays as it is.
  const preview = showing && history.preview?.pageId === pageId ? history.preview : null;
  return (
    <>
      {message}
      <EditorErrorBoundary resetKey={pageId}>
        <PageLinkResolverProvider value={resolver}>
          <div
            className={`fv-page-column editor-wrap${preview ? " fv-history-previewing" : ""}`}
            data-testid={showing ? "page-column" : undefined}
            style={showing ? undefined : { display: "none" }}
            inert={!showing}
          >
            {node && (
              <PageHeader
                key={`header-${state.editorKey}`}
                node={node}
                workspacePath={path}
                allTags={allTags}
                onSetIcon={(icon) => void controller.setIcon(pageId, icon)}
                onPickCover={() => void controller.pickCover(pageId)}
                onRemoveCover={() => void controller.removeCover(pageId)}
                onSetTags={(tags) => void controller.setTags(pageId, tags)}
                onOpenMenu={pageMenu && ((x, y) => openContextMenu({ x, y }, pageMenu(node)))}
              />
            )}
            {preview && (
              <div className="fv-history-frame" data-testid="history-preview">
                <HistoryPreview version={preview.version} current={preview.current} mode={history.mode} />
              </div>
            )}
            <PageEditor
              initialContent={state.initialContent}
              onSave={controller.saverFor(state.path, pageId)}
              pages={derived.pages}
              pageId={pageId}
              loadKey={state.editorKey}
              active={showing}
              mdPaste={settings.mdPasteBehavior}
              onExportPage={onExportPage}
              theme={theme}
              autoFocus={state.autoFocus}
              onAutoFocused={controller.autoFocused}
              onNotice={controller.fail}
              registerHandOver={controller.registerHandOver}
              registerLiveEditor={controller.registerLiveEditor}
              onBeforeImport={controller.history.beforeImportFor(path, pageId)}
            />
            {showing && (
              <BacklinksPanel
                key={`backlinks-${state.editorKey}`}
                workspacePath={path}
                pageId={pageId}
                refreshKey={state.backlinksRefresh}
                hiddenIds={binned}
                onOpen={(id) => void controller.openPage(id)}
              />
            )}
          </div>
        </PageLinkResolverProvider>
      </EditorErrorBoundary>
    </>
  );
}
