// Tallisk as a user meets it in a browser: the real program in a private desktop session
// (X clipboard, session bus, dunst), headless Chromium as the Vemora page, and the clipboard
// filled by xclip. Run it with ./run, which provides the session.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { access, mkdir } from "node:fs/promises";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { promisify } from "node:util";
import { launchBrowser } from "./lib/browser.mjs";
import { startClipboard } from "./lib/clipboard.mjs";
import { endAll } from "./lib/end_all.mjs";
import { openLinkPage } from "./lib/link_page.mjs";
import { startNotificationMonitor } from "./lib/notification_monitor.mjs";
import { startPageServer } from "./lib/static_server.mjs";
import { installTallisk } from "./lib/tallisk_program.mjs";

const executable = process.env.TALLISK_EXECUTABLE;
// Where the pictures of the page and of the desktop go, if anywhere.
const screenshotDir = process.env.TALLISK_SCREENSHOT_DIR;

const checkAndInsert = (escapedPart) =>
  `{"action": "check_and_insert", "part": "${escapedPart}"}`;

const missingBrowserWarning = {
  appName: "Tallisk",
  summary: "⚠️ غير متصل بالمتصفح",
  body: "الرجاء فتح منصة Vemora في متصفح كروم وتحديث الصفحة ليعمل الربط.",
};

// The watcher reads the clipboard ten times a second; a copy that sends nothing is given
// a few reads before the next copy replaces it, or the test would prove nothing about it.
const watcherReads = () => sleep(350);

async function saveDesktopPicture(name) {
  if (!screenshotDir) return;
  // dunst draws its popup a moment after it has answered the call.
  await sleep(700);
  await promisify(execFile)("import", ["-window", "root", join(screenshotDir, name)]);
}

async function savePagePicture(linkPage, name) {
  if (screenshotDir) await linkPage.page.screenshot({ path: join(screenshotDir, name) });
}

describe("Tallisk with Chromium as the page", { timeout: 180_000 }, () => {
  let allowedSite, otherSite, tallisk, notifications, clipboard, browser;
  const pages = [];
  const openPage = async (site) => {
    const linkPage = await openLinkPage(browser.context, site.url);
    pages.push(linkPage);
    return linkPage;
  };

  before(async () => {
    assert.ok(executable, "TALLISK_EXECUTABLE must name the built program");
    await access(executable);
    if (screenshotDir) await mkdir(screenshotDir, { recursive: true });
    allowedSite = await startPageServer();
    otherSite = await startPageServer();
    notifications = await startNotificationMonitor();
    clipboard = startClipboard();
    tallisk = await installTallisk(executable, [allowedSite.origin]);
    await tallisk.start();
    browser = await launchBrowser();
  });

  after(() =>
    endAll([
      () => browser?.close(),
      () => tallisk?.remove(),
      () => clipboard?.stop(),
      () => notifications?.stop(),
      () => allowedSite?.close(),
      () => otherSite?.close(),
    ]),
  );

  test("a part code copied while no page is connected brings the warning and is dropped", async () => {
    let seen = notifications.calls.length;
    await clipboard.copy("ZZ-0001");
    const warning = await notifications.next(seen++, "the missing-browser warning");
    assert.deepEqual({ appName: warning.appName, summary: warning.summary, body: warning.body },
                     missingBrowserWarning);
    await saveDesktopPicture("browser-desktop-warning.png");

    const page = await openPage(allowedSite);
    await clipboard.copy("ZZ-0002");
    // The first message the page ever gets is the later code: the dropped one never comes.
    assert.deepEqual(await page.received(1), [checkAndInsert("ZZ-0002")]);
    await page.close();
  });

  test("a page from an allowed origin receives each copied part code as its exact text", async () => {
    const page = await openPage(allowedSite);
    assert.deepEqual((await page.link()).events, ["open"]);

    const copies = [
      { copied: "AB-123\n", sent: checkAndInsert("AB-123") },
      { copied: "  AB-123 ", sent: null },  // trimmed, the same text again: no new copy
      { copied: "AB-1", sent: null },  // too short
      { copied: "ÄÖÜ-٠١٢", sent: checkAndInsert("\\u00c4\\u00d6\\u00dc-\\u0660\\u0661\\u0662") },
      { copied: "not a part code", sent: null },
      // Mathematical bold A and B, beyond U+FFFF: each goes out as a surrogate pair.
      { copied: " \u{1D400}\u{1D401}-77 ", sent: checkAndInsert("\\ud835\\udc00\\ud835\\udc01-77") },
    ];
    const expected = [];
    for (const { copied, sent } of copies) {
      await clipboard.copy(copied);
      if (sent === null) {
        await watcherReads();
        continue;
      }
      expected.push(sent);
      // Each code has arrived before the next copy, so what arrives shows what each copy sent.
      assert.deepEqual(await page.received(expected.length), expected,
                       `after copying ${JSON.stringify(copied)}`);
    }
    assert.deepEqual(await page.shown(), expected);
    assert.deepEqual(page.scriptErrors, []);
    await savePagePicture(page, "browser-allowed-page.png");
    await page.close();
  });

  test("notifications that a page asks for are shown in Tallisk's name, in order", async () => {
    const page = await openPage(allowedSite);
    const requests = [
      { title: "Vemora", msg: "Teil ÄÖÜ-٠١٢ ist auf Lager" },
      { title: "مخزون", msg: "القطعة AB-123 متوفرة" },
    ];
    let seen = notifications.calls.length;
    for (const { title, msg } of requests) await page.askForNotification(title, msg);
    for (const { title, msg } of requests) {
      const shown = await notifications.next(seen++, `the notification "${title}"`);
      assert.deepEqual({ appName: shown.appName, summary: shown.summary, body: shown.body },
                       { appName: "Tallisk", summary: title, body: msg });
    }
    await saveDesktopPicture("browser-desktop-notifications.png");
    await page.close();
  });

  test("a page from another origin is refused with 403 and receives nothing", async () => {
    const allowed = await openPage(allowedSite);
    const other = await openPage(otherSite);

    const link = await other.link();
    assert.deepEqual(link.events, ["error", "close"], "the socket must fail without opening");
    assert.equal(link.closeCode, 1006);
    assert.ok(other.socketErrors.some((error) => /Unexpected response code: 403\b/.test(error)),
              `socket errors: ${JSON.stringify(other.socketErrors)}`);

    await clipboard.copy("CD-456");
    assert.deepEqual(await allowed.received(1), [checkAndInsert("CD-456")]);
    assert.deepEqual((await other.link()).received, []);
    await savePagePicture(other, "browser-refused-page.png");
  });

  test("Tallisk showed every notification without error and ends with status 0", async () => {
    for (const page of pages) await page.close().catch(() => {});
    assert.equal(await tallisk.stop(), 0, tallisk.stderr());
    assert.equal(tallisk.stdout(), "", "no line on standard output: no notification failed");
    assert.deepEqual(notifications.problems, []);
  });
});
