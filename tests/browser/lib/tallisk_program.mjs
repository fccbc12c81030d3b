// The built program installed as a user installs it: copied into a folder of its own with
// its settings file beside it, and started in the current desktop session.
import { closeSync, openSync, readFileSync, readdirSync, readlinkSync } from "node:fs";
import { chmod, copyFile, mkdir, writeFile } from "node:fs/promises";
import { connect } from "node:net";
import { join } from "node:path";
import { endChild, startChild } from "./children.mjs";
import { eventually } from "./eventually.mjs";
import { makeTempFolder, removeTempFolder } from "./temp_folder.mjs";

export const linkPort = 8765;

// Whether something accepts TCP connections on the link port.
export function linkPortAnswers() {
  return new Promise((resolve) => {
    const socket = connect({ host: "127.0.0.1", port: linkPort });
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
  });
}

// Whether process `pid` holds the socket listening on 127.0.0.1 at the link port. Another
// program that took the port first would otherwise serve the test's pages, or nobody would.
export function listensOnLinkPort(pid) {
  const port = linkPort.toString(16).toUpperCase().padStart(4, "0");
  // Linux writes the address in the host's byte order: 0100007F on little-endian machines.
  const local = new Set([`0100007F:${port}`, `7F000001:${port}`]);
  const listening = "0A";
  const inodes = new Set();
  for (const line of readFileSync("/proc/net/tcp", "utf8").split("\n").slice(1)) {
    const fields = line.trim().split(/\s+/);
    if (local.has(fields[1]) && fields[3] === listening) inodes.add(`socket:[${fields[9]}]`);
  }
  if (inodes.size === 0) return false;
  try {
    return readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try {
        return inodes.has(readlinkSync(`/proc/${pid}/fd/${fd}`));
      } catch {
        return false;  // closed while we looked
      }
    });
  } catch {
    return false;  // the process has gone
  }
}

export async function installTallisk(executable, allowedOrigins) {
  const folder = await makeTempFolder("tallisk-browser-");
  const program = join(folder, "tallisk");
  await copyFile(executable, program);
  await chmod(program, 0o755);
  await writeFile(join(folder, "tallisk.conf"), `allowed_origins = ${allowedOrigins.join(", ")}\n`);
  // The user's own settings file comes before the one beside the program: keep it out.
  const configHome = join(folder, "config");
  await mkdir(configHome);

  const stdoutFile = join(folder, "stdout.txt");
  const stderrFile = join(folder, "stderr.txt");
  const read = (file) => {
    try {
      return readFileSync(file, "utf8");
    } catch {
      return "";
    }
  };
  let child = null;

  return {
    folder,
    stdout: () => read(stdoutFile),
    stderr: () => read(stderrFile),

    // What its log says of the pages of `origin` after its first `since` characters (the log
    // begins anew with each start): how many it admitted, and how many it refused.
    pagesLogged(origin, since = 0) {
      const lines = read(stderrFile).slice(since).split("\n");
      const count = (text) => lines.filter((line) => line.includes(text)).length;
      return {
        connected: count(`a page from '${origin}' connected`),
        refused: count(`refused a page with the origin '${origin}'`),
      };
    },

    // Starts it and waits until its link server listens.
    async start() {
      // A program that another test has just ended may still hold the port for a moment.
      await eventually(async () => !(await linkPortAnswers()),
                       `port ${linkPort} to be free (is another Tallisk running?)`, 20_000);
      const stdout = openSync(stdoutFile, "w");
      const stderr = openSync(stderrFile, "w");
      try {
        // --pdeathsig: should the test itself be killed, Tallisk goes too and frees the port.
        child = startChild("setpriv", ["--pdeathsig", "TERM", program], {
          cwd: folder,
          env: { ...process.env, XDG_CONFIG_HOME: configHome },
          stdio: ["ignore", stdout, stderr],
        });
      } finally {
        closeSync(stdout);
        closeSync(stderr);
      }
      await eventually(async () => {
        if (child.exitCode !== null || child.signalCode !== null)
          throw new Error(`tallisk ended while starting:\n${read(stderrFile)}`);
        return listensOnLinkPort(child.pid);
      }, `tallisk to listen on 127.0.0.1:${linkPort} (does another program hold the port?)`);
    },

    // Ends it as the session ending would (SIGTERM); its exit status.
    async stop() {
      if (!child) return null;
      const status = await endChild(child);
      child = null;
      return status;
    },

    async remove() {
      await this.stop().catch(() => {});
      await removeTempFolder(folder);
    },
  };
}
