// Chromium driven over the DevTools protocol alone, without Playwright, for what Playwright
// hides: it keeps every page it drives visible, so a tab that the user leaves for another
// never becomes hidden under it. Here it does, as in a browser nobody automates.
import { startChild, endChild } from "./children.mjs";
import { chromiumCommand, chromiumFlags, publicSiteFlags } from "./browser.mjs";
import { makeTempFolder, removeTempFolder } from "./temp_folder.mjs";

// The options are those of launchBrowser in browser.mjs, headless always.
export async function launchPlainChromium({ publicOrigins = [], allowedByPolicy = null } = {}) {
  const profile = await makeTempFolder("tallisk-chromium-");
  const command = await chromiumCommand(allowedByPolicy);
  // The protocol runs over descriptors 3 (to Chromium) and 4 (from it), each message ending
  // with a zero byte.
  const child = startChild(command.executable, [
    "--headless", ...chromiumFlags, ...publicSiteFlags(publicOrigins),
    `--user-data-dir=${profile}`, "--remote-debugging-pipe", "about:blank",
  ], {
    env: command.env,
    stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"],
  });
  const pending = new Map();
  let lastId = 0;
  let buffered = "";
  child.stdio[4].setEncoding("utf8");
  child.stdio[4].on("data", (chunk) => {
    buffered += chunk;
    for (let end; (end = buffered.indexOf("\0")) >= 0;) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      const call = pending.get(message.id);
      if (!call) continue;  // an event
      pending.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
    }
  });
  child.exited.then(() => {
    for (const call of pending.values()) call.reject(new Error("Chromium ended"));
  });

  const send = (method, params = {}, sessionId = undefined) => new Promise((resolve, reject) => {
    const id = ++lastId;
    pending.set(id, { method, resolve, reject });
    child.stdio[3].write(`${JSON.stringify({ id, method, params, sessionId })}\0`);
  });

  return {
    // Opens `url` in a new tab in front, which hides the tab that was in front.
    async openTab(url) {
      const { targetId } = await send("Target.createTarget", { url, newWindow: false });
      const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
      return {
        // The value of a script run in the page, awaited when it is a promise.
        async evaluate(expression) {
          const { result, exceptionDetails } = await send("Runtime.evaluate",
            { expression, awaitPromise: true, returnByValue: true }, sessionId);
          if (exceptionDetails)
            throw new Error(`in the page: ${exceptionDetails.exception?.description}`);
          return result.value;
        },
        bringToFront: () => send("Target.activateTarget", { targetId }),
      };
    },
    async close() {
      await send("Browser.close").catch(() => {});
      await endChild(child).catch(() => {});
      await removeTempFolder(profile);
      await command.remove();
    },
  };
}
