// Sign in to the cloud account or out of it. The dialog asks the host itself;
// nothing else in the window hears of the change.

import { useEffect, useState } from "react";
import { commands } from "../../foundations/commands.generated";
import { useTranslation } from "../../foundations/LanguageContext";
import type { CloudAccount } from "../../foundations/wireTypes";
import { LogInIcon, LogOutIcon } from "../icons";
import { cloudErrorText, isCloudUnavailable } from "../cloud/cloudMessages";
import { errorText } from "../ShellCore";
import { Hint, Row, Section } from "./settingsParts";

/** Not yet answered, a build without a cloud account, signed out, or the account signed in. */
type AccountState = { kind: "loading" } | { kind: "unavailable" } | { kind: "out" } | { kind: "in"; account: CloudAccount };

export interface AccountControl {
  state: AccountState;
  waiting: boolean;
  error: string | null;
  signIn: () => Promise<void>;
  signOut: () => Promise<void>;
}

/** Asked once when the dialog opens, so the tab shows the answer however often it is switched to. */
export function useAccount(): AccountControl {
  const [state, setState] = useState<AccountState>({ kind: "loading" });
  const [waiting, setWaiting] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    commands.cloudAccount().then(
      (account) => live && setState(account ? { kind: "in", account } : { kind: "out" }),
      // An account that can't be read is shown as signed out: signing in again is the way on. A
      // build without the cloud settings says so up front instead of offering a sign-in that fails.
      (reason: unknown) => live && setState({ kind: isCloudUnavailable(reason) ? "unavailable" : "out" }),
    );
    return () => {
      live = false;
    };
  }, []);

  const signIn = async () => {
    setWaiting(true);
    setError(null);
    try {
      setState({ kind: "in", account: await commands.cloudLogin() });
    } catch (reason) {
      setError(errorText(reason));
    } finally {
      setWaiting(false);
    }
  };

  const signOut = async () => {
    setError(null);
    try {
      await commands.cloudLogout();
      setState({ kind: "out" });
    } catch (reason) {
      setError(errorText(reason));
    }
  };

  return { state, waiting, error, signIn, signOut };
}

export function AccountTab({ account }: { account: AccountControl }) {
  const { t } = useTranslation();
  const { state, waiting, error, signIn, signOut } = account;
  return (
    <Section title={t("settings.cloudAccount")} testId="account-section">
      {state.kind === "loading" && (
        <p className="fv-settings-text" data-testid="account-loading">
          {t("common.loading")}
        </p>
      )}
      {state.kind === "unavailable" && (
        <p className="fv-settings-text" data-testid="account-unavailable">
          {t("cloud.notInBuild")}
        </p>
      )}
      {state.kind === "in" && (
        <>
          <Row label={t("settings.signedInAs")}>
            <span className="fv-settings-value" data-testid="account-name">
              {state.account.email || state.account.name || t("settings.accountFallback")}
            </span>
          </Row>
          <button type="button" className="fv-button fv-outline fv-small" data-testid="sign-out" onClick={() => void signOut()}>
            <LogOutIcon />
            {t("settings.signOut")}
          </button>
        </>
      )}
      {state.kind === "out" && (
        <>
          <p className="fv-settings-text">{t("settings.signInIntro")}</p>
          <button type="button" className="fv-button fv-small" data-testid="sign-in" disabled={waiting} onClick={() => void signIn()}>
            <LogInIcon />
            {waiting ? t("settings.waitingForBrowser") : t("settings.signInRegister")}
          </button>
        </>
      )}
      {error !== null && (
        <p className="fv-settings-error" data-testid="account-error" role="alert">
          {cloudErrorText(error, t)}
        </p>
      )}
      {state.kind !== "unavailable" && <Hint>{t("settings.accountHint")}</Hint>}
    </Section>
  );
}
