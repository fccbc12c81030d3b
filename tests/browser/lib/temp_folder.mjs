// Temporary folders that go with the test however it ends, even on a signal.
import { rmSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
// Imported first so that its exit hook, which ends the processes, runs before the one here.
import "./children.mjs";

const folders = new Set();

process.on("exit", () => {
  for (const folder of folders) rmSync(folder, { recursive: true, force: true });
});

export async function makeTempFolder(prefix) {
  const folder = await mkdtemp(join(tmpdir(), prefix));
  folders.add(folder);
  return folder;
}

export async function removeTempFolder(folder) {
  folders.delete(folder);
  await rm(folder, { recursive: true, force: true });
}
