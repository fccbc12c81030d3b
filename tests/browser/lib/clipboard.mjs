// Copies texts into the session's X clipboard as another application would, with xclip
// owning the CLIPBOARD selection until the next copy takes it over.
import { startChild, endChild } from "./children.mjs";
import { eventually } from "./eventually.mjs";

export function startClipboard() {
  if (!process.env.DISPLAY) throw new Error("DISPLAY is not set: run the test in a desktop session");
  const owners = [];

  return {
    async copy(text) {
      const owner = startChild("xclip", ["-selection", "clipboard", "-quiet"],
                               { stdio: ["pipe", "ignore", "pipe"] });
      let errors = "";
      owner.stderr.on("data", (chunk) => { errors += chunk; });
      owner.stdin.end(text);
      owners.push(owner);
      // xclip owns the selection once it has read all of its input; it says nothing then, but
      // a check with a second reader proves it.
      await eventually(async () => {
        if (owner.exitCode !== null) throw new Error(`xclip ended: ${errors}`);
        return (await readClipboard()) === text;
      }, `the clipboard to hold ${JSON.stringify(text)}`);
    },

    async stop() {
      await Promise.all(owners.map((owner) => endChild(owner)));
    },
  };
}

async function readClipboard() {
  const reader = startChild("xclip", ["-selection", "clipboard", "-o"],
                            { stdio: ["ignore", "pipe", "ignore"] });
  const chunks = [];
  reader.stdout.on("data", (chunk) => chunks.push(chunk));
  // xclip waits for the owner's answer without a limit of its own.
  const timer = setTimeout(() => reader.kill("SIGKILL"), 2_000);
  const status = await reader.exited;
  clearTimeout(timer);
  return status === 0 ? Buffer.concat(chunks).toString("utf8") : null;
}
