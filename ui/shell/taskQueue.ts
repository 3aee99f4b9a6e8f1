/**
 * Runs tasks one at a time in the order they were queued. A failing task does
 * not stop the ones behind it; its caller sees the failure.
 */
export class TaskQueue {
  private m_tail: Promise<unknown> = Promise.resolve();

  run<T>(task: () => Promise<T>): Promise<T> {
    const result = this.m_tail.then(task);
    this.m_tail = result.catch(() => undefined);
    return result;
  }

  /** Resolves once everything queued so far has finished. */
  idle(): Promise<void> {
    return this.m_tail.then(() => undefined);
  }
}
