// The cloud commands answer failures with the host's own short English phrases. Those the
// interface knows are shown in its language; any other text is shown as the host gave it.

import type { Translate } from "../../foundations/LanguageContext";
import type { TranslationKey } from "../../foundations/translate";
import { errorText } from "../ShellCore";

/** What every cloud command answers in a build made without the cloud settings. */
export const CLOUD_NOT_CONFIGURED = "cloud sign-in is not configured in this build";

const EXACT: Readonly<Record<string, TranslationKey>> = {
  [CLOUD_NOT_CONFIGURED]: "cloud.notInBuild",
  "not signed in": "cloud.errNotSignedIn",
  "the saved sign-in is no longer valid — please sign in again": "cloud.errSignInExpired",
  "login timed out — no response from the browser": "cloud.errLoginTimedOut",
  "login redirect was invalid (state mismatch)": "cloud.errLoginMismatch",
  "no browser found": "cloud.errNoBrowser",
  "the credential store is locked": "cloud.errKeyringLocked",
  "the credential store did not keep the secret": "cloud.errKeyringNotKept",
  "timed out waiting for another process to finish refreshing the sign-in": "cloud.errRefreshBusy",
};

/** Phrases that go on with a detail of their own (the service's or the system's words), kept as given. */
const PREFIXES: readonly (readonly [string, TranslationKey])[] = [
  ["login was denied: ", "cloud.errLoginDenied"],
  ["could not open browser: ", "cloud.errOpenBrowser"],
  ["login service: ", "cloud.errLoginService"],
  ["backup service: ", "cloud.errBackupService"],
  ["upload failed: ", "cloud.errUpload"],
  ["download failed: ", "cloud.errDownload"],
];

/** Whether a failure says this build has no cloud account at all. */
export function isCloudUnavailable(reason: unknown): boolean {
  return errorText(reason).trim() === CLOUD_NOT_CONFIGURED;
}

/** A host's failure text as the user reads it in the interface's language. */
export function cloudErrorText(raw: string, t: Translate): string {
  const text = raw.trim();
  const exact = EXACT[text];
  if (exact) return t(exact);
  for (const [prefix, key] of PREFIXES) {
    if (text.startsWith(prefix) && text.length > prefix.length) return t(key, { detail: text.slice(prefix.length) });
  }
  return raw;
}
