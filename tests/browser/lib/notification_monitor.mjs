// Records every Notify call made on the session bus, with its arguments exactly as they
// were sent, while the notification service (dunst) still shows them on the screen.
// busctl prints each message as one JSON line, so no text is lost to quoting.
import { createInterface } from "node:readline";
import { startChild, endChild } from "./children.mjs";
import { eventually } from "./eventually.mjs";

const notifyCalls =
  "type='method_call',interface='org.freedesktop.Notifications',member='Notify'";

export async function startNotificationMonitor() {
  const address = process.env.DBUS_SESSION_BUS_ADDRESS;
  if (!address) throw new Error("DBUS_SESSION_BUS_ADDRESS is not set: run the test in a desktop session");
  const child = startChild("busctl", ["--user", `--address=${address}`, "monitor", "--json=short",
                                      `--match=${notifyCalls}`],
                           { stdio: ["ignore", "pipe", "pipe"] });
  const calls = [];
  const problems = [];
  let ready = false;

  createInterface({ input: child.stdout }).on("line", (line) => {
    try {
      const message = JSON.parse(line);
      if (message.member !== "Notify") return;
      const [appName, replacesId, icon, summary, body, actions, hints, timeout] = message.payload.data;
      calls.push({ appName, replacesId, icon, summary, body, actions, hints, timeout });
    } catch (error) {
      problems.push(`unreadable line from busctl: ${line}: ${error.message}`);
    }
  });
  // busctl says so on standard error once it has become a monitor of the bus.
  createInterface({ input: child.stderr }).on("line", (line) => {
    if (line.startsWith("Monitoring bus message stream")) ready = true;
    else problems.push(`busctl: ${line}`);
  });

  await eventually(async () => {
    if (child.exitCode !== null) throw new Error(`busctl monitor ended: ${problems.join("\n")}`);
    return ready;
  }, "busctl to monitor the session bus");

  return {
    calls,
    problems,
    // The Notify call that follows the first `seen` ones, once it has been made.
    async next(seen, what, timeoutMs) {
      return eventually(() => calls.length > seen && calls[seen], what, timeoutMs);
    },
    stop: () => endChild(child),
  };
}
