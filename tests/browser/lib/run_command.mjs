// tools/run as a developer uses it: started from a terminal of the current desktop session
// with a built program, and ended with Ctrl-C, which the terminal sends to every process of
// the command's process group.
import { readFileSync, readdirSync, readlinkSync, realpathSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";
import { fileURLToPath } from "node:url";
import { startChild } from "./children.mjs";
import { eventually } from "./eventually.mjs";
import { linkPort, linkPortAnswers, listensOnLinkPort } from "./tallisk_program.mjs";

const root = fileURLToPath(new URL("../../../", import.meta.url));

// The processes whose process group is `group`, each as { pid, command line }.
export function processesOfGroup(group) {
  const found = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      // The command's name, in parentheses, may hold spaces: the fields follow its end.
      const [, , pgrp] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (Number(pgrp) !== group) continue;
      const command = readFileSync(`/proc/${name}/cmdline`, "utf8").split("\0").filter(Boolean);
      found.push({ pid: Number(name), command });
    } catch {
      // ended while we looked
    }
  }
  return found;
}

// The processes started, directly or not, by process `ancestor`, each as { pid, command }.
// Those that left a process group of their own (the services of a virtual desktop) count.
export function descendantsOf(ancestor) {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const [, ppid] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (!children.has(Number(ppid))) children.set(Number(ppid), []);
      children.get(Number(ppid)).push(Number(name));
    } catch {
      // ended while we looked
    }
  }
  const found = [];
  for (const pending = [ancestor]; pending.length;) {
    for (const pid of children.get(pending.pop()) ?? []) {
      pending.push(pid);
      try {
        found.push({ pid, command: readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").filter(Boolean) });
      } catch {
        // ended while we looked
      }
    }
  }
  return found;
}

// Whether a process still runs: one that has ended but not yet been reaped does not.
export function stillRuns(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2, stat.lastIndexOf(")") + 3) !== "Z";
  } catch {
    return false;
  }
}

async function answersHttp(url) {
  try {
    const response = await fetch(url, { signal: AbortSignal.timeout(2_000) });
    return response.ok;
  } catch {
    return false;
  }
}

// Starts tools/run with `program`, for a user whose home folder is `home` and who has no
// XDG_CONFIG_HOME of their own, as on most desktops. Without `desktop` it runs as on a
// machine with no desktop session (no DISPLAY), where it starts a virtual one of its own.
export async function startRunCommand(executable, home, { desktop = true } = {}) {
  const program = realpathSync(executable);
  const env = { ...process.env, HOME: home };
  delete env.XDG_CONFIG_HOME;
  if (!desktop) {
    delete env.DISPLAY;
    delete env.DBUS_SESSION_BUS_ADDRESS;
  }
  await eventually(async () => !(await linkPortAnswers()),
                   `port ${linkPort} to be free (is another Tallisk running?)`, 20_000);

  const child = startChild(`${root}tools/run`, ["--program", program], {
    cwd: root,
    env,
    detached: true,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (chunk) => { stdout += chunk; });
  child.stderr.on("data", (chunk) => { stderr += chunk; });
  const ended = () => child.exitCode !== null || child.signalCode !== null;
  const output = () => `tools/run wrote:\n${stdout}\n${stderr}`;

  // It names the page once Tallisk is on its way; the page is served by then.
  const pageUrl = await eventually(() => {
    if (ended()) throw new Error(`tools/run ended while starting\n${output()}`);
    return /[Tt]he demo page: (\S+)/.exec(stdout)?.[1];
  }, "tools/run to name the demo page", 30_000);
  const tallisk = await eventually(() => {
    if (ended()) throw new Error(`tools/run ended while starting\n${output()}`);
    return processesOfGroup(child.pid).find(({ pid, command }) => {
      try {
        return readlinkSync(`/proc/${pid}/exe`) === program && command[0] === program;
      } catch {
        return false;
      }
    });
  }, `tools/run to start ${program}`);
  await eventually(() => {
    if (ended()) throw new Error(`tools/run ended while starting\n${output()}`);
    return listensOnLinkPort(tallisk.pid);
  }, `Tallisk to listen on 127.0.0.1:${linkPort}`);
  await eventually(() => answersHttp(pageUrl), `the demo page to be served at ${pageUrl}`);

  const environment = readFileSync(`/proc/${tallisk.pid}/environ`, "utf8").split("\0");

  return {
    pageUrl,
    // Tallisk's own command line and environment, as tools/run started it.
    tallisk: { ...tallisk, environment },
    output,
    processes: () => processesOfGroup(child.pid),
    descendants: () => descendantsOf(child.pid),

    // Ends it with Ctrl-C unless it has ended already.
    async end() {
      if (!ended()) await this.interrupt();
    },

    // Ctrl-C, pressed `times` times: SIGINT to the whole process group. Its exit status.
    async interrupt({ times = 1, timeoutMs = 15_000 } = {}) {
      for (let press = 0; press < times; ++press) {
        if (press > 0) await sleep(150);
        try {
          process.kill(-child.pid, "SIGINT");
        } catch {
          break;  // all of it has ended already
        }
      }
      const { status } = await eventually(async () => ended() && { status: await child.exited },
                                          "tools/run to end after Ctrl-C", timeoutMs);
      return status;
    },
  };
}
