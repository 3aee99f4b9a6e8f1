/**
 * Runs tasks one at a time in the order they were queued. A failing task does
 * not stop the ones behind it; its caller sees the failure. A task queued with
 * `first` goes ahead of every task still waiting (not of the one running): the
 * window's last save must not wait behind an import of a hundred pages.
 */
export class TaskQueue {
  private readonly m_waiting: Array<() => Promise<void>> = [];
  private m_running = false;

  run<T>(task: () => Promise<T>, { first = false }: { first?: boolean } = {}): Promise<T> {
    return new Promise<T>((resolve, reject) => {
      // Started on a later turn, as a queued task always is, even when nothing runs.
      const start = () => Promise.resolve().then(task).then(resolve, reject);
      if (first) this.m_waiting.unshift(start);
      else this.m_waiting.push(start);
      this.next();
    });
  }

  /** Resolves once everything queued so far has finished. */
  idle(): Promise<void> {
    return this.run(async () => undefined);
  }

  private next() {
    if (this.m_running) return;
    const start = this.m_waiting.shift();
    if (!start) return;
    this.m_running = true;
    void start().finally(() => {
      this.m_running = false;
      this.next();
    });
  }
}
