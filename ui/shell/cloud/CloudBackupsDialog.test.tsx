import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { LanguageContext } from "../../foundations/LanguageContext";
import type { HostAnswer } from "../../foundations/testing/loopbackHost";
import type { CloudAccount, CloudBackup } from "../../foundations/wireTypes";
import { App } from "../App";
import { LAST_WORKSPACE_KEY } from "../recentWorkspaces";
import { PlainPageEditor } from "../testing/PlainPageEditor";
import { WithDialogs } from "../testing/withDialogs";
import { deferred, startWorkspaceHost, type WorkspaceHost } from "../testing/workspaceHost";
import { CloudBackupsDialog } from "./CloudBackupsDialog";
import { CLOUD_NOT_CONFIGURED } from "./cloudMessages";

// The cloud side of the host as the dialog meets it: an account, a list of
// backups, and per command an error to answer or a gate to wait at.
const cloud = {
  account: null as CloudAccount | null,
  backups: [] as CloudBackup[],
  failures: new Map<string, string>(),
  gates: new Map<string, Promise<void>>(),
  restoredFolder: "/home/ana/Restored/My Notes",
};
const ADA: CloudAccount = { name: "Ada Example", email: "ada@example.test" };
const entry = (name: string, size = 2048, lastModified = "2026-03-04T05:06:07Z"): CloudBackup => ({ name, size, lastModified });

function cloudCommand(name: string, run: (args: Record<string, unknown>) => unknown) {
  return async (args: Record<string, unknown>): Promise<HostAnswer> => {
    await cloud.gates.get(name);
    const failure = cloud.failures.get(name);
    if (failure !== undefined) return { error: failure };
    return { json: run(args) ?? null };
  };
}

let host: WorkspaceHost;
beforeAll(async () => {
  host = await startWorkspaceHost({
    cloud_account: cloudCommand("cloud_account", () => cloud.account),
    cloud_login: cloudCommand("cloud_login", () => (cloud.account = ADA)),
    cloud_list_backups: cloudCommand("cloud_list_backups", () => cloud.backups),
    cloud_backup: cloudCommand("cloud_backup", (args) => {
      const name = `ws/20260304_${String(args.path).split("/").pop()}.zip`;
      cloud.backups = [...cloud.backups, entry(name)];
      return name;
    }),
    cloud_restore: cloudCommand("cloud_restore", () => cloud.restoredFolder),
    cloud_delete_backup: cloudCommand("cloud_delete_backup", (args) => {
      cloud.backups = cloud.backups.filter((backup) => backup.name !== args.blobName);
    }),
  });
});
afterAll(() => host.close());
beforeEach(() => {
  host.reset();
  cloud.account = null;
  cloud.backups = [];
  cloud.failures.clear();
  cloud.gates.clear();
  localStorage.clear();
  sessionStorage.clear();
  host.visit();
  document.body.innerHTML = '<div id="root"></div>';
});
afterEach(cleanup);

const sent = (name: string) => host.requests.filter((request) => request.command === name);
const button = (testId: string) => screen.getByTestId(testId) as HTMLButtonElement;
const shownNames = () => screen.queryAllByTestId("cloud-entry").map((row) => row.firstElementChild?.firstElementChild?.textContent);

/** Holds a command at the host until the returned function is called. */
function hold(name: string): () => void {
  const gate = deferred();
  cloud.gates.set(name, gate.promise);
  return () => {
    cloud.gates.delete(name);
    gate.resolve();
  };
}

function openDialog(workspacePath: string | null = "/home/ana/Notes", language: "en" | "de" = "en") {
  const onRestored = vi.fn();
  const onClose = vi.fn();
  render(
    <LanguageContext.Provider value={language}>
      <WithDialogs>
        <CloudBackupsDialog workspacePath={workspacePath} onRestored={onRestored} onClose={onClose} />
      </WithDialogs>
    </LanguageContext.Provider>,
  );
  return { onRestored, onClose };
}

async function openSignedIn(backups: CloudBackup[], workspacePath: string | null = "/home/ana/Notes") {
  cloud.account = ADA;
  cloud.backups = backups;
  const props = openDialog(workspacePath);
  await screen.findByTestId("cloud-account");
  if (backups.length) await screen.findByTestId("cloud-list");
  return props;
}

describe("the cloud backups dialog, signed out", () => {
  it("offers the sign-in, waits for the browser with every action held, then lists the backups", async () => {
    cloud.backups = [entry("x/1_Work.zip")];
    openDialog();
    await screen.findByText(/keep backups of your workspaces online/);
    const release = hold("cloud_login");
    fireEvent.click(button("cloud-sign-in"));
    await waitFor(() => expect(button("cloud-sign-in").textContent).toBe("Waiting for browser…"));
    expect(button("cloud-sign-in").disabled).toBe(true);
    expect(screen.getByRole("progressbar").getAttribute("aria-label")).toBe("Waiting for browser…");
    // The dialog can still be closed while the browser is out.
    expect(button("cloud-close").disabled).toBe(false);
    release();
    expect((await screen.findByTestId("cloud-account")).textContent).toBe("ada@example.test");
    await waitFor(() => expect(shownNames()).toEqual(["Work"]));
    expect(screen.queryByRole("progressbar")).toBeNull();
  });

  it("shows a failed sign-in and offers it again", async () => {
    cloud.failures.set("cloud_login", "sign-in timed out");
    openDialog();
    fireEvent.click(await screen.findByTestId("cloud-sign-in"));
    expect((await screen.findByTestId("cloud-error")).textContent).toBe("sign-in timed out");
    expect(button("cloud-sign-in").disabled).toBe(false);
    expect(button("cloud-sign-in").textContent).toBe("Sign in / Register");
  });

  it("reads an account query that fails as signed out, with its text", async () => {
    cloud.failures.set("cloud_account", "the credential store is locked");
    openDialog();
    expect((await screen.findByTestId("cloud-error")).textContent).toBe("The system's credential store is locked. Unlock it and try again.");
    expect(screen.getByTestId("cloud-sign-in")).toBeTruthy();
    expect(sent("cloud_list_backups")).toHaveLength(0);
  });

  it.each([
    ["en", "This build of Folvane Docs has no cloud account"],
    ["de", "Diese Version von Folvane Docs hat kein Cloud-Konto"],
  ] as const)("in a build without a cloud account says so (%s) and offers no sign-in", async (language, sentence) => {
    cloud.failures.set("cloud_account", CLOUD_NOT_CONFIGURED);
    openDialog("/home/ana/Notes", language);
    expect((await screen.findByTestId("cloud-unavailable")).textContent).toContain(sentence);
    expect(screen.queryByTestId("cloud-sign-in")).toBeNull();
    expect(screen.queryByTestId("cloud-error")).toBeNull();
    expect(sent("cloud_list_backups")).toHaveLength(0);
  });

  it("shows the host's failures in German, its own words kept where it has no translation", async () => {
    cloud.failures.set("cloud_login", "login was denied: access_denied");
    openDialog("/home/ana/Notes", "de");
    fireEvent.click(await screen.findByTestId("cloud-sign-in"));
    expect((await screen.findByTestId("cloud-error")).textContent).toBe("Die Anmeldung wurde abgelehnt: access_denied");
    cloud.failures.set("cloud_login", "Connection refused");
    fireEvent.click(button("cloud-sign-in"));
    await waitFor(() => expect(screen.getByTestId("cloud-error").textContent).toBe("Connection refused"));
  });
});

describe("the cloud backups dialog, signed in", () => {
  it("lists each backup by its shown name, local time and size, in the service's order", async () => {
    await openSignedIn([entry("b/20260101_Zeta.zip", 1_572_864), entry("a/20260102_Alpha.zip", 0)]);
    expect(shownNames()).toEqual(["Zeta", "Alpha"]);
    const when = new Date("2026-03-04T05:06:07Z").toLocaleString("en", { dateStyle: "medium", timeStyle: "short" });
    const metas = screen.getAllByTestId("cloud-entry").map((row) => row.querySelector(".fv-cloud-entry-meta")?.textContent);
    expect(metas).toEqual([`${when} · 1.5 MB`, `${when} · 1 KB`]);
  });

  it("says so when there are no backups", async () => {
    await openSignedIn([]);
    expect((await screen.findByTestId("cloud-empty")).textContent).toBe("No backups yet.");
  });

  it.each([
    ["without a workspace", null, true, "Open a workspace first"],
    ["with a workspace", "/home/ana/Notes", false, "Back up the current workspace"],
  ])("offers Back up now %s accordingly", async (_, path, disabled, tooltip) => {
    await openSignedIn([], path);
    expect(button("cloud-back-up").disabled).toBe(disabled);
    expect(button("cloud-back-up").title).toBe(tooltip);
  });

  it("backs up the open workspace once, every action held meanwhile, then shows the new list", async () => {
    await openSignedIn([entry("x/1_Old.zip")]);
    const release = hold("cloud_backup");
    fireEvent.click(button("cloud-back-up"));
    fireEvent.click(button("cloud-back-up"));
    await waitFor(() => expect(button("cloud-back-up").textContent).toBe("Uploading…"));
    for (const id of ["cloud-back-up", "cloud-refresh", "cloud-restore", "cloud-delete"]) expect(button(id).disabled).toBe(true);
    expect(screen.getByRole("progressbar").getAttribute("aria-label")).toBe("Uploading…");
    release();
    await waitFor(() => expect(shownNames()).toEqual(["Old", "Notes"]));
    expect(sent("cloud_backup").map((request) => request.args)).toEqual([{ path: "/home/ana/Notes", includeHistory: false }]);
    expect(button("cloud-back-up").textContent).toBe("Back up now");
    expect((screen.getAllByTestId("cloud-restore")[0] as HTMLButtonElement).disabled).toBe(false);
  });

  it.each([
    ["a backup", "cloud_backup", () => fireEvent.click(button("cloud-back-up"))],
    ["a refresh", "cloud_list_backups", () => fireEvent.click(button("cloud-refresh"))],
  ])("shows the error of %s and keeps the list it had", async (_, command, run) => {
    await openSignedIn([entry("x/1_Kept.zip")]);
    cloud.failures.set(command, "the service answered 507");
    run();
    expect((await screen.findByTestId("cloud-error")).textContent).toBe("the service answered 507");
    expect(shownNames()).toEqual(["Kept"]);
    expect(button("cloud-back-up").disabled).toBe(false);
    // The next action clears the old error.
    cloud.failures.clear();
    fireEvent.click(button("cloud-refresh"));
    await waitFor(() => expect(screen.queryByTestId("cloud-error")).toBeNull());
  });

  it("deletes a backup only after the confirmation, which names it", async () => {
    await openSignedIn([entry("x/1_Keep.zip"), entry("x/2_Drop.zip")]);
    fireEvent.click(within(screen.getAllByTestId("cloud-entry")[1]!).getByTestId("cloud-delete"));
    const question = screen.getByRole("alertdialog");
    expect(question.textContent).toContain("Delete backup");
    expect(question.textContent).toContain('Permanently delete the backup "Drop" from');
    fireEvent.click(screen.getByTestId("confirm-button"));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    await waitFor(() => expect(shownNames()).toEqual(["Keep"]));
    expect(sent("cloud_delete_backup").map((request) => request.args)).toEqual([{ blobName: "x/2_Drop.zip" }]);
  });

  it("leaves the backup alone when the confirmation is cancelled, and Escape closes only the confirmation", async () => {
    const { onClose } = await openSignedIn([entry("x/1_Keep.zip")]);
    fireEvent.click(button("cloud-delete"));
    fireEvent.click(screen.getByText("Cancel"));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    fireEvent.click(button("cloud-delete"));
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    expect(sent("cloud_delete_backup")).toHaveLength(0);
    expect(shownNames()).toEqual(["Keep"]);
    fireEvent.keyDown(document, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("ends a restore whose folder choice is cancelled, and asks nothing of the service", async () => {
    const { onRestored } = await openSignedIn([entry("x/1_Notes.zip")]);
    host.dialogAnswers.push({ json: null });
    fireEvent.click(button("cloud-restore"));
    await waitFor(() => expect(sent("dialog_open")).toHaveLength(1));
    expect(sent("dialog_open")[0]!.args).toEqual({
      options: { title: "Choose where to put the restored workspace", directory: true, multiple: false },
    });
    await waitFor(() => expect(button("cloud-restore").disabled).toBe(false));
    expect(sent("cloud_restore")).toHaveLength(0);
    expect(onRestored).not.toHaveBeenCalled();
  });

  it("restores into the chosen folder, marking only that backup, and hands over the new folder", async () => {
    const { onRestored } = await openSignedIn([entry("x/1_Notes.zip"), entry("x/2_Other.zip")]);
    host.dialogAnswers.push({ json: "/home/ana/Restored" });
    const release = hold("cloud_restore");
    fireEvent.click(screen.getAllByTestId("cloud-restore")[0]!);
    await waitFor(() => expect(screen.getAllByTestId("cloud-restore")[0]!.textContent).toBe("…"));
    expect(screen.getAllByTestId("cloud-restore")[1]!.textContent).toBe("Restore");
    expect((screen.getAllByTestId("cloud-restore")[1] as HTMLButtonElement).disabled).toBe(true);
    release();
    await waitFor(() => expect(onRestored).toHaveBeenCalledWith("/home/ana/Restored/My Notes"));
    expect(sent("cloud_restore").map((request) => request.args)).toEqual([{ blobName: "x/1_Notes.zip", parent: "/home/ana/Restored" }]);
  });

  it("leaves the window alone when the dialog was closed before a restore finished", async () => {
    const { onRestored } = await openSignedIn([entry("x/1_Notes.zip")]);
    host.dialogAnswers.push({ json: "/home/ana/Restored" });
    const release = hold("cloud_restore");
    fireEvent.click(button("cloud-restore"));
    await waitFor(() => expect(sent("cloud_restore")).toHaveLength(1));
    cleanup();
    release();
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(onRestored).not.toHaveBeenCalled();
  });

  it("shows a failed restore and stays open", async () => {
    const { onRestored } = await openSignedIn([entry("x/1_Notes.zip")]);
    host.dialogAnswers.push({ json: "/home/ana/Restored" });
    cloud.failures.set("cloud_restore", "No space left on device");
    fireEvent.click(button("cloud-restore"));
    expect((await screen.findByTestId("cloud-error")).textContent).toBe("No space left on device");
    expect(onRestored).not.toHaveBeenCalled();
    expect(shownNames()).toEqual(["Notes"]);
  });

  it("closes by its button, the × and a click on the overlay", async () => {
    const { onClose } = await openSignedIn([]);
    fireEvent.click(button("cloud-close"));
    fireEvent.click(screen.getByLabelText("Close"));
    fireEvent.mouseDown(screen.getByTestId("cloud-backups-overlay"));
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(onClose).toHaveBeenCalledTimes(3);
  });

  it("shows only the latest list when an older answer comes late", async () => {
    await openSignedIn([entry("x/1_First.zip")]);
    const release = hold("cloud_list_backups");
    fireEvent.click(button("cloud-refresh"));
    await waitFor(() => expect(sent("cloud_list_backups")).toHaveLength(2));
    cloud.backups = [];
    cloud.gates.clear();
    // The backup's own list is asked later and answers first.
    fireEvent.click(button("cloud-back-up"));
    await waitFor(() => expect(shownNames()).toEqual(["Notes"]));
    cloud.backups = [entry("x/stale_Stale.zip")];
    release();
    // The refresh is over once its button is back.
    await waitFor(() => expect(button("cloud-refresh").disabled).toBe(false));
    expect(shownNames()).toEqual(["Notes"]);
  });
});

describe("the cloud backups entry of the window", () => {
  it("opens the restored folder as the workspace, remembered for the next start, and closes", async () => {
    host.add("/home/ana/Restored/My Notes", { version: 1, pages: [{ id: "p", title: "Restored page", kind: "page", children: [] }] });
    cloud.account = ADA;
    cloud.backups = [entry("x/1_My Notes.zip")];
    const root = document.getElementById("root")!;
    render(<App root={root} pageEditor={PlainPageEditor} />, { container: root });
    fireEvent.click(await screen.findByTestId("topbar-file"));
    fireEvent.click(screen.getByTestId("file-cloud-backups"));
    // Without a workspace there is nothing to back up.
    await screen.findByTestId("cloud-list");
    expect(button("cloud-back-up").disabled).toBe(true);
    host.dialogAnswers.push({ json: "/home/ana/Restored" });
    fireEvent.click(button("cloud-restore"));
    await waitFor(() => expect(screen.queryByTestId("cloud-backups-overlay")).toBeNull());
    expect(await screen.findByText("Restored page")).toBeTruthy();
    expect(localStorage.getItem(LAST_WORKSPACE_KEY)).toBe("/home/ana/Restored/My Notes");
  });
});
