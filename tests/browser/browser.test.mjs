// Tallisk as a user meets it in a browser: the real program in a private desktop session
// (X clipboard, session bus, dunst), headless Chromium with the Vemora page of a site it
// counts as public, as https://vemora.com is, and the clipboard filled by xclip. Run it with
// ./run, which provides the session.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { access, mkdir } from "node:fs/promises";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { isDeepStrictEqual, promisify } from "node:util";
import { launchBrowser } from "./lib/browser.mjs";
import { startClipboard } from "./lib/clipboard.mjs";
import { endAll } from "./lib/end_all.mjs";
import { eventually } from "./lib/eventually.mjs";
import { openLinkPage } from "./lib/link_page.mjs";
import { startNotificationMonitor } from "./lib/notification_monitor.mjs";
import { startPageServer } from "./lib/static_server.mjs";
import { installTallisk } from "./lib/tallisk_program.mjs";

const executable = process.env.TALLISK_EXECUTABLE;
// Where the pictures of the page and of the desktop go, if anywhere.
const screenshotDir = process.env.TALLISK_SCREENSHOT_DIR;

const { blocked, notRunning } = {
  blocked: "blocked by the browser's permission",
  notRunning: "not running or not installed",
};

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

const permissionOf = (linkPage) => linkPage.page.evaluate(
  async () => (await navigator.permissions.query({ name: "loopback-network" })).state);

async function savePagePicture(linkPage, name) {
  if (screenshotDir) await linkPage.page.screenshot({ path: join(screenshotDir, name) });
}

describe("Tallisk with Chromium as the page of a public site", { timeout: 180_000 }, () => {
  // `unasked`: a browser the user has told nothing, which puts its question to the page's
  // first attempt; headless, it answers the question itself with "Block". `allowing`: a
  // browser whose administrators' policy lets both sites reach the user's machine.
  let allowedSite, otherSite, tallisk, notifications, clipboard, unasked, allowing;
  const pages = [];
  const openPage = async (browser, site) => {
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
    const publicOrigins = [allowedSite.origin, otherSite.origin];
    unasked = await launchBrowser({ publicOrigins });
    allowing = await launchBrowser({ publicOrigins, allowedByPolicy: publicOrigins });
  });

  after(() =>
    endAll([
      () => unasked?.close(),
      () => allowing?.close(),
      () => tallisk?.remove(),
      () => clipboard?.stop(),
      () => notifications?.stop(),
      () => allowedSite?.close(),
      () => otherSite?.close(),
    ]),
  );

  test("what the page's link comes to, by what the browser allows and Tallisk admits", async () => {
    const cases = [
      { name: "no permission", browser: () => unasked, site: () => allowedSite,
        permission: "denied", state: { status: "waiting to retry", reason: blocked },
        socketError: /ERR_BLOCKED_BY_LOCAL_NETWORK_ACCESS_CHECKS/,
        tallisk: { connected: 0, refused: 0 } },
      { name: "allowed by policy", browser: () => allowing, site: () => allowedSite,
        permission: "granted", state: { status: "open", reason: null }, socketError: null,
        tallisk: { connected: 1, refused: 0 } },
      // The browser lets the page try; Tallisk answers HTTP 403, which a page cannot tell
      // from Tallisk not running.
      { name: "allowed by policy, origin not in allowed_origins", browser: () => allowing,
        site: () => otherSite, permission: "granted",
        state: { status: "waiting to retry", reason: notRunning },
        socketError: /Unexpected response code: 403\b/, tallisk: { connected: 0, refused: 1 } },
    ];
    for (const { name, browser, site, permission, state, socketError, tallisk: seen } of cases) {
      const since = tallisk.stderr().length;
      const page = await openPage(browser(), site());
      assert.deepEqual(await page.state(), state, name);
      assert.equal(await permissionOf(page), permission, name);
      const errors = page.socketErrors.slice(0, 1);
      if (socketError) assert.match(errors[0] ?? "", socketError, name);
      else assert.deepEqual(errors, [], name);
      const logged = () => tallisk.pagesLogged(site().origin, since);
      if (seen.connected + seen.refused === 0) await sleep(300);  // a late line would show
      else await eventually(() => isDeepStrictEqual(logged(), seen), `Tallisk's log: ${name}`)
        .catch(() => {});
      assert.deepEqual(logged(), seen, `${name}: ${tallisk.stderr()}`);
      assert.deepEqual(page.scriptErrors, [], name);
      await savePagePicture(page, `browser-${name.replaceAll(/\W+/g, "-")}.png`);
      await page.close();
    }
  });

  test("a part code copied while no page is connected brings the warning and is dropped", async () => {
    let seen = notifications.calls.length;
    await clipboard.copy("ZZ-0001");
    const warning = await notifications.next(seen++, "the missing-browser warning");
    assert.deepEqual({ appName: warning.appName, summary: warning.summary, body: warning.body },
                     missingBrowserWarning);
    await saveDesktopPicture("browser-desktop-warning.png");

    const page = await openPage(allowing, allowedSite);
    await clipboard.copy("ZZ-0002");
    // The first message the page ever gets is the later code: the dropped one never comes.
    assert.deepEqual(await page.received(1), [checkAndInsert("ZZ-0002")]);
    await page.close();
  });

  test("a page from an allowed origin receives each copied part code as its exact text", async () => {
    const page = await openPage(allowing, allowedSite);
    assert.equal((await page.state()).status, "open");

    const copies = [
      { copied: "AB-123\n", sent: checkAndInsert("AB-123"), part: "AB-123" },
      { copied: "  AB-123 ", sent: null },  // trimmed, the same text again: no new copy
      { copied: "AB-1", sent: null },  // too short
      { copied: "ÄÖÜ-٠١٢", sent: checkAndInsert("\\u00c4\\u00d6\\u00dc-\\u0660\\u0661\\u0662"),
        part: "ÄÖÜ-٠١٢" },
      { copied: "not a part code", sent: null },
      // Mathematical bold A and B, beyond U+FFFF: each goes out as a surrogate pair.
      { copied: " \u{1D400}\u{1D401}-77 ", sent: checkAndInsert("\\ud835\\udc00\\ud835\\udc01-77"),
        part: "\u{1D400}\u{1D401}-77" },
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
    // The client hands the page each code as it was copied, and the page shows it so.
    const parts = copies.filter(({ part }) => part).map(({ part }) => part);
    await eventually(async () => (await page.record()).parts.length === parts.length,
                     "the page's part codes");
    assert.deepEqual((await page.record()).parts, parts);
    assert.deepEqual(await page.shown(), parts);
    assert.deepEqual(page.scriptErrors, []);
    await savePagePicture(page, "browser-allowed-page.png");
    await page.close();
  });

  test("notifications that a page asks for are shown in Tallisk's name, in order", async () => {
    const page = await openPage(allowing, allowedSite);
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

  test("a page from another origin, though the browser allows it, receives nothing", async () => {
    const allowed = await openPage(allowing, allowedSite);
    const other = await openPage(allowing, otherSite);
    assert.deepEqual(await other.state(), { status: "waiting to retry", reason: notRunning });

    await clipboard.copy("CD-456");
    assert.deepEqual(await allowed.received(1), [checkAndInsert("CD-456")]);
    assert.deepEqual(other.frames, []);
    assert.deepEqual((await other.record()).parts, []);
    await savePagePicture(other, "browser-refused-page.png");
  });

  test("Tallisk showed every notification without error and ends with status 0", async () => {
    for (const page of pages) await page.close().catch(() => {});
    assert.equal(await tallisk.stop(), 0, tallisk.stderr());
    assert.equal(tallisk.stdout(), "", "no line on standard output: no notification failed");
    assert.deepEqual(notifications.problems, []);
  });
});
