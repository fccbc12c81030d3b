// Every process the test starts ends with the test, however it ends: a Tallisk left behind
// would hold the link port for every later run.
import { spawn } from "node:child_process";
import { constants } from "node:os";

const running = new Set();
// Process groups of children started in one of their own. A group outlives its leader
// while anything it started still runs, so the group is ended even when the child has gone.
const groups = new Set();

function endAll() {
  for (const child of running) child.kill("SIGKILL");
  for (const group of groups) {
    try {
      process.kill(-group, "SIGKILL");
    } catch {
      // nothing of it is left
    }
  }
}

process.on("exit", endAll);
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
  process.on(signal, () => {
    endAll();
    process.exit(128 + constants.signals[signal]);
  });
}

// Starts a process that is ended on the test's exit; `exited` settles with its exit status
// (128 + the signal's number when a signal ended it). With `detached: true` it leads a
// session and process group of its own, which is ended with it, as a terminal ends what a
// command in it started.
export function startChild(command, args, options = {}) {
  const child = spawn(command, args, options);
  running.add(child);
  if (options.detached && child.pid !== undefined) groups.add(child.pid);
  child.exited = new Promise((resolve, reject) => {
    child.once("error", (error) => {
      running.delete(child);
      reject(new Error(`cannot start ${command}: ${error.message}`));
    });
    child.once("exit", (code, signal) => {
      running.delete(child);
      resolve(code ?? 128 + constants.signals[signal]);
    });
  });
  // Rejections are read where the status is awaited; an unawaited one is not an error.
  child.exited.catch(() => {});
  return child;
}

// Ends a child with SIGTERM, then SIGKILL if it has not gone within `graceMs`; its status.
export async function endChild(child, graceMs = 5_000) {
  if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
  let timer;
  const late = new Promise((resolve) => { timer = setTimeout(resolve, graceMs, "late"); });
  const result = await Promise.race([child.exited, late]);
  clearTimeout(timer);
  if (result !== "late") return result;
  child.kill("SIGKILL");
  await child.exited;
  throw new Error(`${child.spawnfile} did not end within ${graceMs} ms of SIGTERM`);
}
