// The built program installed as a user installs it: copied into a folder of its own with
// its settings file beside it, and started in the current desktop session.
import { closeSync, openSync, readFileSync } from "node:fs";
import { chmod, copyFile, mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { endChild, startChild } from "./children.mjs";
import { eventually } from "./eventually.mjs";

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

export async function installTallisk(executable, allowedOrigins) {
  const folder = await mkdtemp(join(tmpdir(), "tallisk-browser-"));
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
        return linkPortAnswers();
      }, `tallisk to listen on port ${linkPort}`);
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
      await rm(folder, { recursive: true, force: true });
    },
  };
}
