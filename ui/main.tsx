import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./foundations/fonts";
import "./foundations/base.css";
import { loadSettings } from "./foundations/settings";
import { applySettings, detectMac, installPalettes, systemPrefersDark } from "./foundations/theme";
import { resolveLanguage, setCurrentLanguage } from "./foundations/translate";
import { App } from "./shell/App";

// The host calls this before the window closes. The shell replaces it once it
// runs, to finish the open page's waiting save; before that there is nothing to save.
window.flushPendingSaves = async () => {};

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
