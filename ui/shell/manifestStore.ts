// Reading and writing the open workspace's manifest so that a second writer
// (another window on the same folder, the server, a sync tool) is noticed
// instead of being overwritten: every write names the version of the file it
// builds on, and the host refuses it when the file has changed since.

import { commands } from "../foundations/commands.generated";
import { translate } from "../foundations/translate";
import type { Manifest } from "./tree";

/** A structural edit that no longer fits the manifest another writer left on disk. */
export class ManifestChangedError extends Error {}

export interface ManifestOwner {
  /** Whether this workspace is still the open one. */
  isOpen(path: string): boolean;
  /** Makes a manifest re-read from disk (with the edit redone on it, if it fits) the current one. */
  show(manifest: Manifest): void;
}

export class ManifestStore {
  /** Identifies the manifest file as this window last read or wrote it ("" for none). */
  private m_stamp = "";

  /**
   * Opens the workspace and stamps the manifest it read. The stamp is taken
   * before and after: when they differ another writer was at work in between,
   * and the older stamp makes the first write re-read instead of overwriting.
   * No stamp before (a manifest that appears only now) leaves the one after.
   */
  async read(path: string): Promise<{ manifest: Manifest; stamp: string }> {
    const before = await commands.manifestStamp({ path }).catch(() => "");
    const manifest = await commands.openWorkspace({ path });
    const after = await commands.manifestStamp({ path });
    return { manifest, stamp: before === after || before === "" ? String(after) : String(before) };
  }

  /** Takes the stamp of the manifest the shell now shows. */
  adopt(stamp: string): void {
    this.m_stamp = stamp;
  }

  /**
   * Writes the manifest unless another writer replaced the file since it was
   * read. Then the file is read again and `reapply` redoes the edit on it; when
   * it can't (null), the fresh tree is shown and ManifestChangedError thrown.
   */
  async write(path: string, manifest: Manifest, reapply: (fresh: Manifest) => Manifest | null, owner: ManifestOwner): Promise<void> {
    let next = manifest;
    for (let attempt = 0; ; attempt++) {
      const answer = await commands.saveManifestIfUnchanged({ path, manifest: next, stamp: this.m_stamp });
      if (!owner.isOpen(path)) return;
      this.m_stamp = String(answer.stamp);
      if (answer.saved) return;
      const fresh = await this.read(path);
      if (!owner.isOpen(path)) return;
      this.m_stamp = fresh.stamp;
      // One retry: a file that keeps changing under every attempt is left to its other writer.
      const redone = attempt === 0 ? reapply(fresh.manifest) : null;
      owner.show(redone ?? fresh.manifest);
      if (redone === null) throw new ManifestChangedError(translate("app.manifestChanged"));
      next = redone;
    }
  }
}
