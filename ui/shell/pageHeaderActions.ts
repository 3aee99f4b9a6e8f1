// The page header's icon, tags and cover: stored in the page's node of the
// manifest.

import { commands } from "../foundations/commands.generated";
import { translate } from "../foundations/translate";
import { COVER_EXTENSIONS, coverDestination } from "./pageHeaderEdits";
import type { ShellCoreAccess } from "./ShellCore";
import { findNode, patchNode, type Manifest, type PageNode } from "./tree";

export class PageHeaderActions {
  constructor(private readonly core: ShellCoreAccess) {}

  /**
   * The header's changes show at once; the write joins the queue and stores
   * whatever manifest is current at its turn, so it never undoes a later edit.
   */
  private patchPage(id: string, patch: Partial<PageNode>): Promise<void> {
    const { path, manifest } = this.core.state;
    if (path === null || manifest === null || !findNode(manifest.pages, id)) return Promise.resolve();
    this.core.update({ manifest: { ...manifest, pages: patchNode(manifest.pages, id, patch) } });
    const redo = (fresh: Manifest) => (findNode(fresh.pages, id) ? { ...fresh, pages: patchNode(fresh.pages, id, patch) } : null);
    return this.core.enqueue(async () => {
      const current = this.core.state;
      if (current.path === path && current.manifest) await this.core.writeManifest(path, current.manifest, redo);
    });
  }

  setIcon = (id: string, icon: string | null): Promise<void> => this.patchPage(id, { icon: icon ?? undefined });

  setTags = (id: string, tags: string[]): Promise<void> => this.patchPage(id, { tags: tags.length ? tags : undefined });

  /** The image file stays in the workspace. */
  removeCover = (id: string): Promise<void> => this.patchPage(id, { cover: undefined });

  pickCover = async (id: string): Promise<void> => {
    const path = this.core.state.path;
    if (path === null) return;
    try {
      const src = await commands.dialogOpen({
        options: {
          title: translate("app.dlgChooseCover"),
          multiple: false,
          filters: [{ name: translate("app.filterImage"), extensions: COVER_EXTENSIONS }],
        },
      });
      if (typeof src !== "string" || src === "") return;
      const stored = await commands.importCover({ path, dest: coverDestination(id, src, crypto.randomUUID()), src });
      if (this.core.state.path === path) await this.patchPage(id, { cover: String(stored) });
    } catch (reason) {
      this.core.fail(reason);
    }
  };
}
