import { useSyncExternalStore } from "react";
import { EditorTestPage } from "../editor/testing/EditorTestPage";
import { ContextMenuHost } from "../foundations/ContextMenu";
import { LanguageContext } from "../foundations/LanguageContext";
import type { Settings } from "../foundations/settings";
import { resolveLanguage, setCurrentLanguage } from "../foundations/translate";
import { useAppliedSettings, useSettings } from "../foundations/useSettings";
import { StartScreen } from "./StartScreen";

export interface AppProps {
  /** The element the settings are applied to: the mount point of the interface. */
  root: HTMLElement | null;
  initialSettings?: Settings;
}

export function App({ root, initialSettings }: AppProps) {
  const [settings, updateSettings] = useSettings(initialSettings);
  // Full screen matters only on macOS; this first screen does not follow it yet.
  const theme = useAppliedSettings(root, settings);

  // Code outside components (menus, dialog titles) reads the language from here.
  const language = resolveLanguage(settings.language);
  // Until the shell shows pages, the editor is mounted on a test page of its own.
  const editorTest = useSyncExternalStore(subscribeHash, isEditorTestRoute, () => false);
  setCurrentLanguage(language);

  return (
    <LanguageContext.Provider value={language}>
      {editorTest ? (
        <EditorTestPage theme={theme} />
      ) : (
        <StartScreen settings={settings} onChange={updateSettings} theme={theme} />
      )}
      <ContextMenuHost />
    </LanguageContext.Provider>
  );
}

function subscribeHash(listener: () => void) {
  window.addEventListener("hashchange", listener);
  return () => window.removeEventListener("hashchange", listener);
}

function isEditorTestRoute() {
  return location.hash.startsWith("#/editor-test");
}
