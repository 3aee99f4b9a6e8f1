// How every suite ends: one line for each skipped test with its reason, then the count. A skipped
// test is no pass, so a suite in which every test skipped, or none ran at all, fails.

// skipped: [{ name, reason }]. Returns false when the suite must fail for its skips.
export function reportSkips(label, total, skipped, print = console.log) {
  for (const { name, reason } of skipped) print(`skipped: ${name}: ${oneLine(reason) || "no reason given"}`);
  print(`${label}: ${skipped.length} of ${total} tests skipped`);
  if (total === 0) {
    print(`${label}: no test ran, which is no pass`);
    return false;
  }
  if (skipped.length === total) {
    print(`${label}: every test skipped, which is no pass`);
    return false;
  }
  return true;
}

export function oneLine(text) {
  return String(text ?? "")
    .split("\n")
    .map((line) => line.trim())
    .filter(Boolean)
    .join(" ");
}
