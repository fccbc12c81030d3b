// Chromium from the system (Debian's chromium), driven by Playwright, with a new empty profile
// of its own, meeting the test's pages as it meets the pages of a public site.
import { chromium } from "playwright-core";
import { cp, mkdir, writeFile } from "node:fs/promises";
import { fileURLToPath } from "node:url";
import { makeTempFolder, removeTempFolder } from "./temp_folder.mjs";

export const chromiumPath = process.env.CHROMIUM_EXECUTABLE ?? "/usr/bin/chromium";
const withPolicies = fileURLToPath(new URL("chromium_with_policies", import.meta.url));

// What Chromium needs to run as root in a container, and what keeps it from reaching out to
// the network or updating itself during the test.
export const chromiumFlags = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// The flags that make Chromium treat `publicOrigins` (http://HOST:PORT, served on
// 127.0.0.1:PORT) as public sites, as web-platform tests do: their pages then need the
// user's permission to reach Tallisk on 127.0.0.1, as https://vemora.com does. A HOST other
// than 127.0.0.1 is resolved to 127.0.0.1 and, being plain http, counted as secure as https
// would be.
export function publicSiteFlags(publicOrigins) {
  const sites = publicOrigins.map((origin) => new URL(origin));
  const flags = [];
  if (sites.length === 0) return flags;
  flags.push(`--ip-address-space-overrides=${
    sites.map((site) => `127.0.0.1:${site.port}=public`).join(",")}`);
  const named = sites.filter((site) => site.hostname !== "127.0.0.1");
  if (named.length) {
    flags.push(`--host-resolver-rules=${
      named.map((site) => `MAP ${site.hostname} 127.0.0.1`).join(",")}`);
    flags.push(`--unsafely-treat-insecure-origin-as-secure=${
      named.map((site) => site.origin).join(",")}`);
  }
  return flags;
}

// The folder that stands for /etc/chromium: the machine's own, with the administrators'
// policy that lets `origins` reach the user's machine without asking, and no other.
async function chromiumSettingsWithPolicy(origins) {
  const etc = await makeTempFolder("tallisk-chromium-etc-");
  await cp("/etc/chromium", etc, { recursive: true }).catch(() => {});
  const managed = `${etc}/policies/managed`;
  await mkdir(managed, { recursive: true });
  await writeFile(`${managed}/tallisk-test.json`, JSON.stringify({
    LocalNetworkAccessAllowedForUrls: origins,
    LoopbackNetworkAllowedForUrls: origins,
  }));
  return etc;
}

// How to start Chromium, with the administrators' policy allowing `allowedByPolicy` when it
// is given: in a mount namespace of its own (chromium_with_policies), which needs root.
export async function chromiumCommand(allowedByPolicy) {
  if (!allowedByPolicy) return { executable: chromiumPath, env: process.env, remove() {} };
  const etc = await chromiumSettingsWithPolicy(allowedByPolicy);
  return {
    executable: withPolicies,
    env: { ...process.env, TALLISK_CHROMIUM_ETC: etc, CHROMIUM_EXECUTABLE: chromiumPath },
    remove: () => removeTempFolder(etc),
  };
}

// `publicOrigins`: the sites Chromium counts as public (see publicSiteFlags).
// `allowedByPolicy`: the origins the administrators' policy lets through (chromiumCommand).
// `headed`: a window on the session's display instead of headless, where Chromium puts its
// questions to the user on the screen rather than answering them itself.
export async function launchBrowser({ publicOrigins = [], allowedByPolicy = null,
                                      headed = false } = {}) {
  const profile = await makeTempFolder("tallisk-chromium-");
  const command = await chromiumCommand(allowedByPolicy);
  const cleanUp = async () => {
    await removeTempFolder(profile);
    await command.remove();
  };
  try {
    // A persistent context is how Playwright takes a profile folder of our choosing.
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: command.executable,
      env: command.env,
      headless: !headed,
      args: [...(headed ? ["--window-position=0,0", "--window-size=900,700"] : ["--headless"]),
             ...chromiumFlags, ...publicSiteFlags(publicOrigins)],
      viewport: headed ? null : { width: 900, height: 620 },
      timeout: 30_000,
    });
    return {
      context,
      async close() {
        await context.close().catch(() => {});
        await cleanUp();
      },
    };
  } catch (error) {
    await cleanUp();
    throw error;
  }
}
