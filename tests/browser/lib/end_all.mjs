// Ends what a test started, in the order given. Every step runs even when one fails, so
// that nothing is left running; the first failure is then the one reported. A step for
// something never started gives undefined rather than a promise, which is fine.
export async function endAll(steps) {
  const failures = [];
  for (const step of steps) {
    try {
      await step();
    } catch (error) {
      failures.push(error);
    }
  }
  if (failures.length) throw failures[0];
}
