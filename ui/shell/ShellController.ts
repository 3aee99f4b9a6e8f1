// What the components hold: the core (state store and page pipeline) and the
// groups of actions built on it, each given the core's narrow access only. The
// actions keep flat names, so a component can take the controller as the
// object that answers its callbacks.

import type { Block } from "../editor/document";
import type { SaveOptions } from "../editor/handOver";
import { BinHistory } from "./history/binHistory";
import { connectHistoryNotices } from "./history/historyNotices";
import { HistoryUpkeep } from "./history/historyUpkeep";
import { PageHistory } from "./history/pageHistory";
import { PageHeaderActions } from "./pageHeaderActions";
import { ShellCore, type ShellState } from "./ShellCore";
import { ShellSearch } from "./shellSearch";
import { TreeEdits } from "./treeEdits";
import { WorkspaceArchives } from "./workspaceArchives";

export { errorText, INITIAL_STATE, type ShellState } from "./ShellCore";

export class ShellController {
  private readonly core = new ShellCore();
  private readonly tree = new TreeEdits(this.core);
  private readonly search = new ShellSearch(this.core);
  private readonly header = new PageHeaderActions(this.core);
  private readonly archives = new WorkspaceArchives(this.core);
  private readonly binHistory = new BinHistory(this.core);
  private readonly historyNotices = connectHistoryNotices({ show: (text) => this.core.fail(text), workspace: () => this.core.state.path });
  // Checks and prunes the page history at each open, then hourly, while the workspace stays open.
  private readonly historyUpkeep = new HistoryUpkeep(this.core, this.historyNotices);

  /** Stops the hourly history upkeep. */
  dispose(): void {
    this.historyUpkeep.stop();
  }

  /** The page history panel and its actions. */
  readonly history = new PageHistory(this.core, this.tree.copyWithContent);

  // ---- state and the page pipeline ----

  get state(): ShellState {
    return this.core.state;
  }

  readonly subscribe = this.core.subscribe;
  readonly getState = this.core.getState;
  readonly fail = this.core.fail;
  readonly clearError = this.core.clearError;
  readonly registerHandOver = this.core.registerHandOver;
  readonly registerLiveEditor = this.core.registerLiveEditor;
  readonly switchWorkspace = this.core.switchWorkspace;
  readonly chooseWorkspace = this.core.chooseWorkspace;
  readonly forgetWorkspace = this.core.forgetWorkspace;
  readonly openPage = this.core.openPage;
  readonly select = this.core.select;
  readonly toggleExpand = this.core.toggleExpand;
  readonly autoFocused = this.core.autoFocused;
  readonly whenSaved = this.core.whenSaved;
  readonly saveBeforeClose = this.core.saveBeforeClose;
  readonly recreateEditor = this.core.recreateEditor;

  start(): Promise<void> {
    return this.core.start();
  }

  openWorkspace(path: string): Promise<void> {
    return this.core.openWorkspace(path);
  }

  saverFor(path: string, pageId: string): (document: Block[], options?: SaveOptions) => Promise<void> {
    return this.core.saverFor(path, pageId);
  }

  // ---- the tree and the bin ----

  readonly newPage = this.tree.newPage;
  readonly newPageBeside = this.tree.newPageBeside;
  readonly addImportedRoots = this.tree.addImportedRoots;
  readonly newFolder = this.tree.newFolder;
  readonly startRename = this.tree.startRename;
  readonly rename = this.tree.rename;
  readonly move = this.tree.move;
  readonly moveUnder = this.tree.moveUnder;
  readonly duplicate = this.tree.duplicate;
  readonly moveToBin = this.tree.moveToBin;
  readonly restore = this.tree.restore;
  readonly deleteForever = this.tree.deleteForever;
  readonly emptyTrash = this.tree.emptyTrash;
  readonly restoreDeleted = this.binHistory.restoreDeleted;

  // ---- search and tags ----

  readonly setQuery = this.search.setQuery;
  readonly selectTag = this.search.selectTag;

  // ---- page header ----

  readonly setIcon = this.header.setIcon;
  readonly setTags = this.header.setTags;
  readonly removeCover = this.header.removeCover;
  readonly pickCover = this.header.pickCover;

  // ---- workspace archives ----

  readonly exportWorkspace = this.archives.exportWorkspace;
  readonly importWorkspace = this.archives.importWorkspace;
}
