import { describe, expect, it } from "vitest";
import { deferred } from "./testing/workspaceHost";
import { TaskQueue } from "./taskQueue";

describe("the task queue", () => {
  it("runs tasks one at a time in order, a failure stopping none behind it", async () => {
    const queue = new TaskQueue();
    const log: string[] = [];
    const gate = deferred();
    const first = queue.run(async () => {
      log.push("first starts");
      await gate.promise;
      log.push("first ends");
    });
    const failing = queue.run(async () => {
      log.push("failing");
      throw new Error("no space");
    });
    const last = queue.run(async () => log.push("last"));
    await Promise.resolve();
    gate.resolve();
    await first;
    await expect(failing).rejects.toThrow("no space");
    await last;
    expect(log).toEqual(["first starts", "first ends", "failing", "last"]);
  });

  it("starts a task queued first after the running one and before every waiting one", async () => {
    const queue = new TaskQueue();
    const log: string[] = [];
    const gate = deferred();
    const running = queue.run(async () => {
      await gate.promise;
      log.push("running");
    });
    const waiting = queue.run(async () => log.push("waiting"));
    const idle = queue.idle().then(() => log.push("idle"));
    const urgent = queue.run(async () => log.push("urgent"), { first: true });
    gate.resolve();
    await Promise.all([running, waiting, urgent, idle]);
    expect(log).toEqual(["running", "urgent", "waiting", "idle"]);
  });
});
