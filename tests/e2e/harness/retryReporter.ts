import type { Reporter, TestCase } from "vitest/node";

// A test that passed only on its second try is flaky, not green: name every one at the end of
// the run so it can't go unnoticed.
export default class RetryReporter implements Reporter {
  private readonly m_retried: string[] = [];

  onTestCaseResult(testCase: TestCase): void {
    const retries = testCase.diagnostic()?.retryCount ?? 0;
    if (retries > 0) this.m_retried.push(`${testCase.fullName} (${testCase.result().state} after ${retries} retry)`);
  }

  onTestRunEnd(): void {
    if (this.m_retried.length === 0) {
      console.log("no test needed its retry");
      return;
    }
    console.log(`${this.m_retried.length} test(s) needed their retry:`);
    for (const name of this.m_retried) console.log(`  retried: ${name}`);
  }
}
