// @vitest-environment node
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { currentNotices, dismissNotice } from "../../foundations/Notices";
import { setCurrentLanguage } from "../../foundations/translate";
import { bytesToBlocks, type DocumentKind } from "./documentFile";
import { IMPORT_CANCELLED, ImportCancelled, PROGRESS_DELAY_MS, withImportProgress, type ImportStage, type ImportWatch } from "./importProgress";
import { extractPdfRuns, type PdfLibrary } from "./pdfExtract";
import { providePdfLibrary } from "./pdfToBlocks";
import { writeDocx } from "./testing/docxWriter";
import { writePdf } from "./testing/pdfWriter";

beforeAll(() => {
  providePdfLibrary(pdfjs);
  setCurrentLanguage("en");
});
afterEach(() => {
  for (const notice of currentNotices()) dismissNotice(notice.id);
  vi.useRealTimers();
});

const pdfOf = (pages: number) => writePdf(Array.from({ length: pages }, (_, index) => [{ text: `Page ${index + 1}`, x: 72, y: 700, size: 10 }]));

/** The real library, with its page reads and releases counted. */
function countingLibrary() {
  const counts = { pages: 0, destroyed: 0 };
  const library: PdfLibrary = {
    getDocument: (source) => {
      const task = pdfjs.getDocument(source);
      return {
        promise: task.promise.then((document) => ({
          numPages: document.numPages,
          getPage: (index: number) => {
            counts.pages++;
            return document.getPage(index);
          },
          destroy: () => {
            counts.destroyed++;
            return document.destroy();
          },
        })),
      };
    },
  };
  return { library, counts };
}

describe("progress of a PDF import", () => {
  it("is reported page by page with the number of pages known", async () => {
    const events: [ImportStage, number, number | null][] = [];
    const pages = await extractPdfRuns(pdfjs, pdfOf(3), { progress: (...event) => events.push(event) });
    expect(pages.map((runs) => runs.map((run) => run.text))).toEqual([["Page 1"], ["Page 2"], ["Page 3"]]);
    expect(events).toEqual([
      ["pages", 0, 3],
      ["pages", 1, 3],
      ["pages", 2, 3],
      ["pages", 3, 3],
    ]);
  });

  it("stops at the next page when cancelled, and still releases the document", async () => {
    const { library, counts } = countingLibrary();
    const controller = new AbortController();
    const watch: ImportWatch = {
      signal: controller.signal,
      progress: (_stage, done) => {
        if (done === 1) controller.abort();
      },
    };
    await expect(extractPdfRuns(library, pdfOf(5), watch)).rejects.toBeInstanceOf(ImportCancelled);
    expect(counts).toEqual({ pages: 1, destroyed: 1 });
  });
});

describe("cancelled conversions", () => {
  const cases: [DocumentKind, () => Uint8Array][] = [
    ["md", () => new TextEncoder().encode("# Title\n\ntext")],
    ["docx", () => writeDocx([{ text: "hello" }])],
    ["pdf", () => pdfOf(2)],
  ];
  it.each(cases)("%s: a cancel before the conversion ends gives no blocks", async (kind, bytes) => {
    const controller = new AbortController();
    controller.abort();
    await expect(bytesToBlocks(kind, bytes(), { signal: controller.signal })).rejects.toBeInstanceOf(ImportCancelled);
  });
});

describe("the progress notice of an import", () => {
  const messages = () => currentNotices().map((notice) => notice.message);

  /** Work that reports, then waits for the test to let it end. */
  function pausedWork(report: (watch: ImportWatch) => void) {
    let finish!: (value: string) => void;
    let seen!: ImportWatch;
    const work = (watch: ImportWatch) => {
      seen = watch;
      report(watch);
      return new Promise<string>((resolve) => (finish = resolve));
    };
    return { work, finish: (value: string) => finish(value), watch: () => seen };
  }

  it("does not show for an import that ends quickly", async () => {
    vi.useFakeTimers();
    const result = await withImportProgress("small.md", async (watch) => {
      watch.progress?.("reading", 0, null);
      return "blocks";
    });
    vi.advanceTimersByTime(PROGRESS_DELAY_MS * 2);
    expect(result).toBe("blocks");
    expect(messages()).toEqual([]);
  });

  it("shows the pages read, and cancelling ends the import with a word that it was cancelled", async () => {
    vi.useFakeTimers();
    const paused = pausedWork((watch) => watch.progress?.("pages", 2, 40));
    const running = withImportProgress("big.pdf", paused.work);
    vi.advanceTimersByTime(PROGRESS_DELAY_MS);
    const [notice] = currentNotices();
    expect(notice).toMatchObject({ message: 'Importing "big.pdf": page 2 of 40', progress: { done: 2, total: 40 } });
    paused.watch().progress?.("pages", 3, 40);
    expect(currentNotices()[0]).toMatchObject({ message: 'Importing "big.pdf": page 3 of 40' });
    currentNotices()[0]!.onCancel!();
    expect(await running).toBe(IMPORT_CANCELLED);
    expect(paused.watch().signal?.aborted).toBe(true);
    expect(messages()).toEqual(['Import of "big.pdf" cancelled']);
  });

  it("withdraws Cancel once pages are being written, so the import ends whole", async () => {
    vi.useFakeTimers();
    const paused = pausedWork((watch) => watch.progress?.("reading", 0, null));
    const running = withImportProgress("big.docx", paused.work);
    vi.advanceTimersByTime(PROGRESS_DELAY_MS);
    const staleCancel = currentNotices()[0]!.onCancel!;
    expect(currentNotices()[0]!.progress).toEqual({ done: 0, total: null });
    paused.watch().progress?.("saving", 1, 3);
    expect(currentNotices()[0]).toMatchObject({ message: 'Saving "big.docx": page 1 of 3', onCancel: undefined });
    staleCancel();
    expect(paused.watch().signal?.aborted).toBe(false);
    paused.finish("written");
    expect(await running).toBe("written");
    expect(messages()).toEqual([]);
  });

  it("passes a failure on and takes its notice away", async () => {
    vi.useFakeTimers();
    const running = withImportProgress("broken.pdf", async (watch) => {
      watch.progress?.("pages", 0, 2);
      await new Promise((resolve) => setTimeout(resolve, PROGRESS_DELAY_MS * 2));
      throw new Error("Invalid PDF structure.");
    });
    const outcome = expect(running).rejects.toThrow("Invalid PDF structure.");
    await vi.advanceTimersByTimeAsync(PROGRESS_DELAY_MS);
    expect(messages()).toEqual(['Importing "broken.pdf": page 0 of 2']);
    await vi.advanceTimersByTimeAsync(PROGRESS_DELAY_MS);
    await outcome;
    expect(messages()).toEqual([]);
  });
});
