// "Include page history" in the workspace export and in cloud backups: what the
// user ticks is what the host is asked for, and the export remembers it.

import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { closeContextMenu } from "../../foundations/ContextMenu";
import { LanguageContext } from "../../foundations/LanguageContext";
import { SETTINGS_KEY } from "../../foundations/settings";
import { App } from "../App";
import { CloudBackupsDialog } from "../cloud/CloudBackupsDialog";
import { LAST_WORKSPACE_KEY } from "../recentWorkspaces";
import { page } from "../testing/pageTree";
import { PlainPageEditor } from "../testing/PlainPageEditor";
import { WithDialogs } from "../testing/withDialogs";
import { withWorkspaceHost } from "../testing/workspaceHost";

const host = withWorkspaceHost({
  cloud_account: () => ({ json: { name: "Ada", email: "ada@example.org" } }),
  cloud_list_backups: () => ({ json: [] }),
  cloud_backup: () => ({ json: "backups/Notes.zip" }),
});

afterEach(() => {
  act(() => closeContextMenu());
  cleanup();
});

const sent = (name: string) => host().requests.filter((request) => request.command === name);

async function startWithNotes() {
  host().add("/home/ana/Notes", { version: 1, pages: [page("a")] });
  localStorage.setItem(LAST_WORKSPACE_KEY, "/home/ana/Notes");
  const root = document.getElementById("root")!;
  render(<App root={root} pageEditor={PlainPageEditor} />, { container: root });
  await screen.findByTestId("page-count");
}

function chooseExport() {
  fireEvent.click(screen.getByTestId("topbar-file"));
  fireEvent.click(screen.getByTestId("file-export-workspace"));
  return screen.getByTestId("export-include-history") as HTMLInputElement;
}

describe("exporting a workspace", () => {
  it("asks for the history first, passes the answer on and starts the next export from it", async () => {
    await startWithNotes();
    host().dialogAnswers.push({ json: "/out/one.zip" }, { json: "/out/two.zip" });
    const box = chooseExport();
    expect(box.checked).toBe(false);
    fireEvent.click(box);
    fireEvent.click(screen.getByTestId("export-workspace-confirm"));
    await waitFor(() => expect(sent("export_workspace")).toHaveLength(1));
    expect(sent("export_workspace")[0]!.args).toEqual({ path: "/home/ana/Notes", dest: "/out/one.zip", includeHistory: true });
    expect(JSON.parse(localStorage.getItem(SETTINGS_KEY)!).historyIncludeInExport).toBe(true);

    const again = chooseExport();
    expect(again.checked).toBe(true);
    fireEvent.click(again);
    fireEvent.click(screen.getByTestId("export-workspace-confirm"));
    await waitFor(() => expect(sent("export_workspace")).toHaveLength(2));
    expect(sent("export_workspace")[1]!.args).toMatchObject({ dest: "/out/two.zip", includeHistory: false });
  });

  it("ends at Cancel before any file is chosen", async () => {
    await startWithNotes();
    chooseExport();
    fireEvent.click(screen.getByTestId("export-workspace-cancel"));
    expect(screen.queryByTestId("export-workspace-dialog")).toBeNull();
    expect(sent("dialog_save")).toHaveLength(0);
    expect(sent("export_workspace")).toHaveLength(0);
  });
});

describe("backing up to the cloud", () => {
  function Dialog({ initial }: { initial: boolean }) {
    const [includeHistory, setIncludeHistory] = useState(initial);
    return (
      <CloudBackupsDialog
        workspacePath="/home/ana/Notes"
        includeHistory={includeHistory}
        onIncludeHistoryChange={setIncludeHistory}
        onRestored={() => {}}
        onClose={() => {}}
      />
    );
  }

  it.each([
    [false, false, false],
    [false, true, true],
    [true, false, true],
    [true, true, false],
  ])("with the setting %s and the box clicked %s, sends includeHistory %s", async (initial, click, expected) => {
    render(
      <LanguageContext.Provider value="en">
        <WithDialogs>
          <Dialog initial={initial} />
        </WithDialogs>
      </LanguageContext.Provider>,
    );
    const box = (await screen.findByTestId("cloud-include-history")) as HTMLInputElement;
    expect(box.checked).toBe(initial);
    expect(box.parentElement!.textContent).toBe("Include page history in cloud backups");
    if (click) fireEvent.click(box);
    fireEvent.click(screen.getByTestId("cloud-back-up"));
    await waitFor(() => expect(sent("cloud_backup")).toHaveLength(1));
    expect(sent("cloud_backup")[0]!.args).toEqual({ path: "/home/ana/Notes", includeHistory: expected });
  });
});
