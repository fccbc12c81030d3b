// The client as an integrator gets it: `npm pack` makes the package, npm installs it into a
// project of its own without the network, and that project imports it by name.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

const run = promisify(execFile);
const clientDir = fileURLToPath(new URL("..", import.meta.url));
const repository = fileURLToPath(new URL("../../..", import.meta.url));

let work, packed, project;
// npm with a cache of its own, so that nothing the machine's npm has cached counts.
const npm = (args, cwd) => run(
  "npm", [...args, "--no-audit", "--no-fund", "--no-update-notifier"],
  { cwd, env: { ...process.env, npm_config_cache: join(work, "cache") } });

before(async () => {
  work = await mkdtemp(join(tmpdir(), "tallisk-link-package-"));
  const { stdout } = await npm(["pack", "--json", "--pack-destination", work], clientDir);
  [packed] = JSON.parse(stdout);
  project = join(work, "project");
  await mkdir(project);
  await writeFile(join(project, "package.json"),
                  JSON.stringify({ name: "integrator-page", private: true, type: "module" }));
  await npm(["install", "--offline", join(work, packed.filename)], project);
});

after(() => rm(work, { recursive: true, force: true }));

test("the package holds the module, its types and its README, and nothing else", () => {
  assert.deepEqual(packed.files.map(({ path }) => path).sort(),
                   ["README.md", "package.json", "tallisk-link.d.ts", "tallisk-link.js"]);
});

test("its version is the program's", async () => {
  const cmake = await readFile(join(repository, "CMakeLists.txt"), "utf8");
  const programVersion = /project\(tallisk VERSION (\S+)/.exec(cmake)?.[1];
  assert.equal(packed.version, programVersion);
});

test("a project imports it by name, and finds what its types declare", async () => {
  const script = `
    import * as client from "@vemora/tallisk-link";
    const link = new client.TalliskLink();
    console.log(JSON.stringify({ exports: Object.keys(client).sort(), state: link.state,
                                 address: client.TALLISK_ADDRESS }));`;
  const { stdout } = await run("node", ["--input-type=module", "-e", script], { cwd: project });
  const imported = JSON.parse(stdout);
  assert.deepEqual(imported.state, { status: "closed", reason: null, retryAt: null });
  assert.equal(imported.address, "ws://127.0.0.1:8765/");

  const installed = join(project, "node_modules", "@vemora", "tallisk-link");
  const manifest = JSON.parse(await readFile(join(installed, "package.json"), "utf8"));
  const types = await readFile(join(installed, manifest.exports["."].types), "utf8");
  const declared = [...types.matchAll(/^export declare (?:const|class|function) (\w+)/gm)]
    .map(([, name]) => name).sort();
  assert.deepEqual(imported.exports, declared, "the exports and the types differ");
});
