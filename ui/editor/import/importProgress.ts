import { showNotice, type NoticeHandle, type NoticeInput } from "../../foundations/Notices";
import { translate } from "../../foundations/translate";

// Progress and cancelling of imports that can take long (large PDFs, .docx
// files full of images, whole folders). The work reports what it knows; the
// user sees it in a notice with a Cancel button. Cancelling is offered only
// while nothing has been written: once pages go to the workspace the import
// runs to its end, so a stopped import never leaves half a page behind.

/** `pages`: pages of a PDF read; `files`: files of a folder converted; `saving`: pages written. */
export type ImportStage = "reading" | "pages" | "files" | "saving";

export interface ImportWatch {
  readonly signal?: AbortSignal;
  /** `total` null: not known (yet). */
  progress?(stage: ImportStage, done: number, total: number | null): void;
}

export class ImportCancelled extends Error {
  constructor() {
    super("import cancelled");
    this.name = "ImportCancelled";
  }
}

export const IMPORT_CANCELLED: unique symbol = Symbol("import cancelled");

/** Quick imports end before this and show no progress at all. */
export const PROGRESS_DELAY_MS = 400;

export function throwIfCancelled(watch?: ImportWatch): void {
  if (watch?.signal?.aborted) throw new ImportCancelled();
}

/**
 * The work's result, or ImportCancelled as soon as the user cancels: a host
 * read or a conversion that cannot be interrupted is left to finish unseen.
 */
export function untilCancelled<T>(work: Promise<T>, watch?: ImportWatch): Promise<T> {
  const signal = watch?.signal;
  if (!signal) return work;
  if (signal.aborted) return Promise.reject(new ImportCancelled());
  return new Promise<T>((resolve, reject) => {
    const stop = () => reject(new ImportCancelled());
    signal.addEventListener("abort", stop, { once: true });
    work.then(
      (value) => {
        signal.removeEventListener("abort", stop);
        resolve(value);
      },
      (reason: unknown) => {
        signal.removeEventListener("abort", stop);
        reject(reason instanceof Error ? reason : new Error(String(reason)));
      },
    );
  });
}

function progressText(name: string, stage: ImportStage, done: number, total: number | null): string {
  if (total === null || stage === "reading") return translate("notice.importing", { name });
  const key = stage === "pages" ? "notice.importingPages" : stage === "files" ? "notice.importingFiles" : "notice.saving";
  return translate(key, { name, done, total });
}

/**
 * Runs an import with its progress notice. The notice appears once the work
 * has reported for PROGRESS_DELAY_MS without ending, and goes when it ends.
 * IMPORT_CANCELLED when the user cancelled (after a short notice saying so);
 * failures are the caller's to show.
 */
export async function withImportProgress<T>(name: string, work: (watch: ImportWatch) => Promise<T>): Promise<T | typeof IMPORT_CANCELLED> {
  const controller = new AbortController();
  let shown: NoticeHandle | null = null;
  let latest: NoticeInput | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let writing = false;
  const cancel = () => {
    if (!writing) controller.abort();
  };
  const watch: ImportWatch = {
    signal: controller.signal,
    progress: (stage, done, total) => {
      if (controller.signal.aborted) return;
      writing ||= stage === "saving";
      latest = {
        message: progressText(name, stage, done, total),
        progress: { done, total: stage === "reading" ? null : total },
        // Writing has begun: stopping now would leave part of the import behind.
        onCancel: stage === "saving" ? undefined : cancel,
        timeout: 0,
      };
      if (shown) shown.update(latest);
      else timer ??= setTimeout(() => (shown = showNotice(latest!)), PROGRESS_DELAY_MS);
    },
  };
  try {
    return await untilCancelled(work(watch), watch);
  } catch (reason) {
    if (!(reason instanceof ImportCancelled)) throw reason;
    showNotice({ message: translate("notice.importCancelled", { name }) });
    return IMPORT_CANCELLED;
  } finally {
    if (timer !== null) clearTimeout(timer);
    (shown as NoticeHandle | null)?.dismiss();
  }
}
