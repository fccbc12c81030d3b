// Headless Chromium from the system (Debian's chromium), driven by Playwright, with a new
// empty profile of its own.
import { chromium } from "playwright-core";
import { makeTempFolder, removeTempFolder } from "./temp_folder.mjs";

export const chromiumPath = process.env.CHROMIUM_EXECUTABLE ?? "/usr/bin/chromium";

// What Chromium needs to run as root in a container, and what keeps it from reaching out to
// the network or updating itself during the test.
const chromiumFlags = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export async function launchBrowser() {
  const profile = await makeTempFolder("tallisk-chromium-");
  try {
    // A persistent context is how Playwright takes a profile folder of our choosing.
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath,
      headless: true,
      args: chromiumFlags,
      viewport: { width: 900, height: 620 },
      timeout: 30_000,
    });
    return {
      context,
      async close() {
        await context.close().catch(() => {});
        await removeTempFolder(profile);
      },
    };
  } catch (error) {
    await removeTempFolder(profile);
    throw error;
  }
}
