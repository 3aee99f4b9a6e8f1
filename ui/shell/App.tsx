import { useEffect, useEffectEvent, useMemo, useRef, useState, useSyncExternalStore, type ComponentType } from "react";
import { registerPendingSave } from "../foundations/windowLifecycle";
import { PageEditor, type PageEditorProps } from "../editor/PageEditor";
import { ContextMenuHost, openContextMenu } from "../foundations/ContextMenu";
import { commands } from "../foundations/commands.generated";
import { LanguageContext } from "../foundations/LanguageContext";
import { NoticeHost } from "../foundations/Notices";
import { loadSettings, type Settings } from "../foundations/settings";
import { resolveLanguage, setCurrentLanguage } from "../foundations/translate";
import { useAppliedSettings, useSettings } from "../foundations/useSettings";
import { MainArea } from "./MainArea";
import { markdownActions } from "./markdownActions";
import { derivePages } from "./pageLinks";
import { ShellController } from "./ShellController";
import { exportWithHistoryChoice } from "./history/exportWithHistory";
import { DialogHost, DialogsContext, ShellDialogs } from "./ShellDialogs";
import { ShellShortcuts } from "./shortcuts/ShellShortcuts";
import { rowMenu, windowMenu, type MenuActions } from "./shellMenus";
import { Sidebar, type SidebarState } from "./Sidebar";
import { spellCheck } from "./spellCheck";
import { Topbar } from "./Topbar";
import { countTags, flattenPages } from "./tree";
import "./shell.css";

export interface AppProps {
  /** The element the settings are applied to: the mount point of the interface. */
  root: HTMLElement | null;
  initialSettings?: Settings;
  /** Given by tests; the app makes its own otherwise. */
  controller?: ShellController;
  /** The page editor; tests may give a plainer one. */
  pageEditor?: ComponentType<PageEditorProps>;
}

/** The window's full-screen state, which only macOS reports; re-read after every resize. */
function useFullscreen(): boolean {
  const [fullscreen, setFullscreen] = useState(false);
  useEffect(() => {
    if (!/Mac/i.test(navigator.platform || navigator.userAgent)) return;
    let live = true;
    const read = () =>
      commands.windowIsFullscreen().then(
        (value) => live && setFullscreen(value === true),
        // No answer: drawn as a window, which is what every other platform does anyway.
        () => {},
      );
    void read();
    window.addEventListener("resize", read);
    return () => {
      live = false;
      window.removeEventListener("resize", read);
    };
  }, []);
  return fullscreen;
}

export function App({ root, initialSettings, controller: given, pageEditor = PageEditor }: AppProps) {
  const [settings, updateSettings] = useSettings(initialSettings);
  const fullscreen = useFullscreen();
  const theme = useAppliedSettings(root, settings, fullscreen);
  const [controller] = useState(() => given ?? new ShellController());
  const state = useSyncExternalStore(controller.subscribe, controller.getState);
  const [dialogs] = useState(() => new ShellDialogs());
  // The flows read the stored settings when they run, not when they were made.
  const [markdown] = useState(() => markdownActions(controller, () => loadSettings(), dialogs.askMarkdownOptions));
  // Asks whether the page history goes along before the archive's save-file chooser.
  const [exportWorkspace] = useState(
    () => () =>
      void exportWithHistoryChoice({
        hasWorkspace: () => controller.state.path !== null,
        ask: dialogs.askExportWorkspace,
        settings: () => loadSettings(),
        remember: updateSettings,
        exportWorkspace: controller.exportWorkspace,
      }),
  );

  // Code outside components (menus, dialog titles) reads the language from here.
  const language = resolveLanguage(settings.language);
  setCurrentLanguage(language);

  // The web engine's checker follows the setting; "auto" means the interface language first.
  const { spellcheck } = settings;
  useEffect(() => {
    void spellCheck.apply(spellcheck, language);
  }, [spellcheck, language]);

  useEffect(() => {
    void controller.start();
  }, [controller]);

  // Before the window goes, the host asks every pending save to finish: the
  // editor hands over its waiting change, and the shell's queue runs dry.
  useEffect(() => registerPendingSave(controller.saveBeforeClose), [controller]);

  // The editor's own menus speak the interface language: a new one is made,
  // after the old one handed over its last edits.
  const editorLanguage = useRef(language);
  useEffect(() => {
    if (editorLanguage.current === language) return;
    editorLanguage.current = language;
    void controller.recreateEditor();
  }, [controller, language]);

  const derived = useMemo(() => derivePages(state.manifest), [state.manifest]);
  const tags = useMemo(() => countTags(state.manifest?.pages ?? []), [state.manifest]);
  const pageCount = useMemo(() => flattenPages(state.manifest?.pages ?? []).length, [state.manifest]);

  const hasWorkspace = state.path !== null;
  const { sidebarCollapsed } = settings;
  const { manifest } = state;
  // Kept while what they use stays the same, so that the sidebar and the top bar,
  // which take them, are not drawn again when only the open page's content arrives.
  const actions: MenuActions = useMemo(
    () => ({
      hasWorkspace,
      sidebarCollapsed,
      openSettings: dialogs.openSettings,
      toggleSidebar: () => updateSettings({ sidebarCollapsed: !sidebarCollapsed }),
      exportWorkspace,
      importWorkspace: controller.importWorkspace,
      newPage: controller.newPage,
      newFolder: controller.newFolder,
      importFile: () => void markdown.importFile(),
      importFolder: () => void markdown.importFolder(),
      exportMarkdown: (node) => void markdown.exportMarkdown(node),
      startRename: controller.startRename,
      moveToBin: controller.moveToBin,
      duplicate: (id, subpages) => void controller.duplicate(id, subpages),
      pageHistory: (node) => void controller.history.open(node.id),
      moveTo: (node) => dialogs.askMoveTo({ node, pages: manifest?.pages ?? [], move: (parentId) => void controller.moveUnder(node.id, parentId) }),
    }),
    [hasWorkspace, sidebarCollapsed, manifest, dialogs, controller, markdown, updateSettings, exportWorkspace],
  );
  const { path, recent, selectedId, collapsed, autoRenameId, activeTag, query, searchHits, searching } = state;
  const sidebarState: SidebarState = useMemo(
    () => ({ path, manifest, recent, selectedId, collapsed, autoRenameId, activeTag, query, searchHits, searching }),
    [path, manifest, recent, selectedId, collapsed, autoRenameId, activeTag, query, searchHits, searching],
  );

  // The window's menu answers right-clicks that no inner element handled;
  // Shift leaves the web view's own menu.
  const onWindowMenu = useEffectEvent((event: MouseEvent) => {
    if (event.shiftKey || event.defaultPrevented) return;
    event.preventDefault();
    openContextMenu({ x: event.clientX, y: event.clientY }, windowMenu(actions));
  });
  useEffect(() => {
    const listener = (event: MouseEvent) => onWindowMenu(event);
    document.addEventListener("contextmenu", listener);
    return () => document.removeEventListener("contextmenu", listener);
  }, []);

  // An empty window in the stored theme until the last workspace has opened:
  // then its tree and page, or the no-workspace screen, are the first thing drawn.
  if (state.starting) return <div className="fv-starting" data-testid="starting" />;

  return (
    <LanguageContext.Provider value={language}>
      <DialogsContext.Provider value={dialogs}>
        <Topbar
          settings={settings}
          theme={theme}
          version={state.version}
          workspacePath={state.path}
          pageCount={pageCount}
          busy={state.busy > 0}
          onChange={updateSettings}
          onOpenWorkspace={controller.chooseWorkspace}
          onImportWorkspace={controller.importWorkspace}
          onExportWorkspace={exportWorkspace}
          onCloudBackups={dialogs.openCloudBackups}
          onImportFile={actions.importFile}
          onOpenSettings={dialogs.openSettings}
        />
        <div className="fv-content" data-testid="shell-content">
          <Sidebar
            state={sidebarState}
            actions={controller}
            settings={settings}
            onSettingsChange={updateSettings}
            tags={tags}
            menus={actions}
            imports={markdown}
          />
          <MainArea
            state={state}
            controller={controller}
            derived={derived}
            settings={settings}
            theme={theme}
            onExportPage={() => void markdown.exportOpenPage()}
            pageEditor={pageEditor}
            pageMenu={(node) => rowMenu(node, actions)}
          />
        </div>
        <DialogHost
          dialogs={dialogs}
          settings={settings}
          onSettingsChange={updateSettings}
          workspacePath={state.path}
          // Remembered as the workspace to reopen, like any folder the user opens.
          onCloudRestored={(path) => void controller.switchWorkspace(path)}
        />
        <ShellShortcuts state={state} controller={controller} dialogs={dialogs} settings={settings} onSettingsChange={updateSettings} />
        <ContextMenuHost />
        <NoticeHost />
      </DialogsContext.Provider>
    </LanguageContext.Provider>
  );
}
