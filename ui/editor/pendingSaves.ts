// Saves that must finish before the window goes: the host calls
// `window.flushPendingSaves` on close, and every live editor registers here.
type Flush = () => unknown;

const flushes = new Set<Flush>();

export function registerPendingSave(flush: Flush): () => void {
  flushes.add(flush);
  return () => flushes.delete(flush);
}

export async function flushPendingSaves(): Promise<void> {
  await Promise.allSettled([...flushes].map(async (flush) => flush()));
}
