import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./foundations/fonts";
import "./foundations/base.css";
import { loadSettings } from "./foundations/settings";
import { applySettings, detectMac, installPalettes, systemPrefersDark } from "./foundations/theme";
import { resolveLanguage, setCurrentLanguage } from "./foundations/translate";
import { installPageCalls } from "./foundations/windowLifecycle";
import { App } from "./shell/App";

// The calls the host makes before the window closes (host/app/page_calls.ipc): the page takes
// in the keys already sent to it, every open page editor saves at once, and the shell's queue
// runs dry. Before anything else listens, so every key event is counted.
installPageCalls(window);

const root = document.getElementById("root")!;

// Settings and language are in place before the first screen is drawn, so the
// window never flashes the default theme or size.
installPalettes();
const settings = loadSettings();
applySettings(root, settings, { systemPrefersDark: systemPrefersDark(), isMac: detectMac(), isFullscreen: false });
setCurrentLanguage(resolveLanguage(settings.language));

createRoot(root).render(
  <StrictMode>
    <App root={root} initialSettings={settings} />
  </StrictMode>,
);
