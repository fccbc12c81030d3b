// The page client of clients/js (tallisk-link.js) in real Chromium against the real program:
// pages of sites Chromium counts as public, as https://vemora.com is, in browsers that allow
// them by policy, that were never asked, or that put the question to the user on the screen;
// Tallisk restarted under an open page, a tab left for another, many parts of one page
// sharing the link, and an origin Tallisk refuses. Run it with ./run --test client.test.mjs,
// which provides the desktop session.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { after, before, describe, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { promisify } from "node:util";
import { launchBrowser } from "./lib/browser.mjs";
import { startClipboard } from "./lib/clipboard.mjs";
import { endAll } from "./lib/end_all.mjs";
import { eventually } from "./lib/eventually.mjs";
import { startNotificationMonitor } from "./lib/notification_monitor.mjs";
import { launchPlainChromium } from "./lib/plain_chromium.mjs";
import { startPageServer } from "./lib/static_server.mjs";
import { installTallisk } from "./lib/tallisk_program.mjs";

const executable = process.env.TALLISK_EXECUTABLE;

const notRunning = "not running or not installed";
const needsPermission = "needs the browser's permission";
const blocked = "blocked by the browser's permission";

// Starts the page's link in a page of its own: `window.link` is the page's one link, and
// `window.seen` what its listeners saw. The retry delays are short where the test waits
// for retries, and long where a retry would have to come from something else.
const startLinkScript = (options) => `(async () => {
  const { connectTallisk } = await import(new URL("/tallisk-link.js", location.href).href);
  window.seen = { states: [], parts: [] };
  window.link = connectTallisk(${JSON.stringify(options)});
  const note = ({ status, reason, retryAt }) =>
    window.seen.states.push({ status, reason, planned: retryAt !== null });
  note(window.link.state);
  window.link.addEventListener("state", (event) => note(event.detail));
  window.link.addEventListener("check_and_insert",
                               (event) => window.seen.parts.push(event.detail.part));
})()`;

// The attempts the link made, each begun by "connecting" without a reason.
const attempts = (states) => states.filter(({ status, reason }) =>
  status === "connecting" && reason === null).length;

// A tab of `site` in a Playwright browser with the link started, and the WebSockets the
// browser itself made for it, as far as they reached the network: the most that were open
// or opening at once, and for each what it sent and how it failed.
async function openClientPage(browser, site, options = {}, page = null) {
  page ??= await browser.context.newPage();
  const sockets = [];
  let live = 0;
  sockets.mostAtOnce = 0;
  page.on("websocket", (socket) => {
    const record = { closed: false, errors: [], sent: [] };
    sockets.push(record);
    sockets.mostAtOnce = Math.max(sockets.mostAtOnce, ++live);
    socket.on("close", () => {
      record.closed = true;
      --live;
    });
    socket.on("socketerror", (error) => record.errors.push(error));
    socket.on("framesent", ({ payload }) => record.sent.push(payload));
  });
  const scriptErrors = [];
  page.on("pageerror", (error) => scriptErrors.push(error.message));
  await page.goto(`${site.origin}/blank.html`);
  await page.evaluate(startLinkScript(options));
  const state = () => page.evaluate(() => window.seen.states.at(-1));
  return {
    page,
    sockets,
    scriptErrors,
    state,
    seen: () => page.evaluate(() => window.seen),
    until: (wanted, what, timeoutMs) => eventually(async () => {
      const now = await state();
      return Object.entries(wanted).every(([key, value]) => now[key] === value) && now;
    }, what, timeoutMs),
    permission: () => page.evaluate(
      async () => (await navigator.permissions.query({ name: "loopback-network" })).state),
  };
}

describe("the page client with Chromium and Tallisk", { timeout: 240_000 }, () => {
  let site, otherSite, tallisk, notifications, clipboard, allowing, unasked;
  before(async () => {
    assert.ok(executable, "TALLISK_EXECUTABLE must name the built program");
    // Names rather than 127.0.0.1, as the platform's pages have: a page served from the
    // user's own machine never needs the permission, and the client knows it.
    site = await startPageServer({ hostname: "vemora.test" });
    otherSite = await startPageServer({ hostname: "other.test" });
    notifications = await startNotificationMonitor();
    clipboard = startClipboard();
    tallisk = await installTallisk(executable, [site.origin]);
    await tallisk.start();
    const publicOrigins = [site.origin, otherSite.origin];
    allowing = await launchBrowser({ publicOrigins, allowedByPolicy: publicOrigins });
    unasked = await launchBrowser({ publicOrigins });
  });

  after(() =>
    endAll([
      () => allowing?.close(),
      () => unasked?.close(),
      () => tallisk?.remove(),
      () => clipboard?.stop(),
      () => notifications?.stop(),
      () => site?.close(),
      () => otherSite?.close(),
    ]),
  );

  test("allowed by policy: open at once, part codes as events, notify's object as Tallisk reads it",
       async () => {
    const client = await openClientPage(allowing, site);
    await client.until({ status: "open" }, "the link to open");
    assert.equal(await client.permission(), "granted");

    await clipboard.copy("PL-4711");
    await eventually(async () => (await client.seen()).parts.length > 0, "the part code event");
    assert.deepEqual((await client.seen()).parts, ["PL-4711"]);

    let seen = notifications.calls.length;
    assert.equal(await client.page.evaluate(
      () => window.link.notify("Lager", "Teil \"PL-4711\" fehlt", { isError: true })), true);
    const shown = await notifications.next(seen++, "the notification the page asked for");
    assert.deepEqual({ summary: shown.summary, body: shown.body, icon: shown.icon },
                     { summary: "Lager", body: "Teil \"PL-4711\" fehlt", icon: "dialog-warning" });
    assert.deepEqual(client.sockets[0].sent, [
      '{"action":"show_notification","title":"Lager","msg":"Teil \\"PL-4711\\" fehlt",' +
        '"is_error":true}',
    ]);
    assert.deepEqual(client.scriptErrors, []);
    await client.page.close();
  });

  test("no permission: the page says the browser blocks it, and connects the moment it is allowed",
       async () => {
    const since = tallisk.stderr().length;
    // Long waits: only the permission can bring the next attempt within the test.
    const client = await openClientPage(unasked, site,
                                        { minRetryDelayMs: 120_000, maxRetryDelayMs: 120_000 });
    await client.until({ status: "waiting to retry" }, "the first attempt to fail");
    await sleep(300);  // time for a wrong turn: a second attempt, another reason
    // Headless Chromium answers its own question at once; while it asks, the page says so.
    const { states } = await client.seen();
    assert.deepEqual(states.at(-1), { status: "waiting to retry", reason: blocked, planned: true });
    assert.equal(attempts(states), 1, JSON.stringify(states));
    assert.ok(states.every(({ reason }) => [null, needsPermission, blocked].includes(reason)),
              JSON.stringify(states));
    assert.match(client.sockets[0].errors[0] ?? "", /ERR_BLOCKED_BY_LOCAL_NETWORK_ACCESS_CHECKS/);
    assert.deepEqual(tallisk.pagesLogged(site.origin, since), { connected: 0, refused: 0 });

    // The user allows the site, as in its site settings.
    await unasked.context.grantPermissions(["local-network-access"], { origin: site.origin });
    await client.until({ status: "open" }, "the link to open once allowed", 5_000);
    assert.equal(client.sockets.length, 2);
    assert.deepEqual(tallisk.pagesLogged(site.origin, since), { connected: 1, refused: 0 });
    await client.page.close();
  });

  test("the browser's question on the screen: the page says it needs the permission, and asks " +
       "again only when told to", async () => {
    const headed = await launchBrowser({ publicOrigins: [site.origin], headed: true });
    try {
      const client = await openClientPage(headed, site,
                                          { minRetryDelayMs: 200, maxRetryDelayMs: 400 },
                                          headed.context.pages()[0]);
      await client.until({ status: "connecting", reason: needsPermission },
                         "the page to say the browser asks");
      assert.equal(await client.permission(), "prompt");
      await sleep(500);
      assert.equal((await client.state()).status, "connecting",
                   "the attempt waits for the user's answer");

      // The user closes the question without an answer.
      await promisify(execFile)("xdotool", ["key", "Escape"]);
      await client.until({ status: "waiting to retry" }, "the attempt to end");
      assert.deepEqual(await client.state(), { status: "waiting to retry",
                                               reason: needsPermission, planned: false });
      await sleep(1_500);  // several of the retries it would make for any other reason
      assert.equal(attempts((await client.seen()).states), 1, "the question was put again unasked");

      // The page's button asks again; this time the user allows it.
      await client.page.evaluate(() => window.link.connect());
      await client.until({ status: "connecting", reason: needsPermission }, "the question again");
      assert.equal(attempts((await client.seen()).states), 2);
      await promisify(execFile)("xdotool", ["key", "Escape"]);
      await client.until({ status: "waiting to retry" }, "the second attempt to end");
      await headed.context.grantPermissions(["local-network-access"], { origin: site.origin });
      await client.until({ status: "open" }, "the link to open once allowed", 5_000);
      assert.deepEqual(client.scriptErrors, []);
    } finally {
      await headed.close();
    }
  });

  test("Tallisk restarted under an open page: the page comes back by itself and gets codes again",
       async () => {
    const client = await openClientPage(allowing, site,
                                        { minRetryDelayMs: 250, maxRetryDelayMs: 1_000 });
    await client.until({ status: "open" }, "the link to open");
    await clipboard.copy("RS-0001");
    await eventually(async () => (await client.seen()).parts.length === 1, "the first code");

    assert.equal(await tallisk.stop(), 0);
    await client.until({ status: "waiting to retry" }, "the page to notice Tallisk is gone");
    assert.equal((await client.state()).reason, notRunning);
    await tallisk.start();
    await client.until({ status: "open" }, "the page to come back", 15_000);
    await clipboard.copy("RS-0002");
    await eventually(async () => (await client.seen()).parts.length === 2, "the second code");
    assert.deepEqual((await client.seen()).parts, ["RS-0001", "RS-0002"]);
    // One attempt at a time: each socket ended before the next began.
    assert.ok(client.sockets.slice(0, -1).every((socket) => socket.closed));
    assert.equal(tallisk.pagesLogged(site.origin).refused, 0);
    await client.page.close();
  });

  test("many parts of one page share one link and one socket, and one attempt at a time",
       async () => {
    const since = tallisk.stderr().length;
    const client = await openClientPage(allowing, site,
                                        { minRetryDelayMs: 200, maxRetryDelayMs: 400 });
    await client.until({ status: "open" }, "the link to open");
    await client.page.evaluate(async () => {
      const { connectTallisk } = await import("/tallisk-link.js");
      window.callers = Array.from({ length: 20 }, () => {
        const caller = { link: connectTallisk(), parts: [] };
        caller.link.addEventListener("check_and_insert",
                                     (event) => caller.parts.push(event.detail.part));
        return caller;
      });
    });
    assert.equal(await client.page.evaluate(
      () => window.callers.every(({ link }) => link === window.link)), true);
    await clipboard.copy("MC-2020");
    await eventually(() => client.page.evaluate(
      () => window.callers.every(({ parts }) => parts.length === 1)), "the code at every caller");
    assert.deepEqual(await client.page.evaluate(() => window.callers.map(({ parts }) => parts[0])),
                     Array(20).fill("MC-2020"));
    assert.equal(client.sockets.length, 1);
    assert.deepEqual(tallisk.pagesLogged(site.origin, since), { connected: 1, refused: 0 });

    // With Tallisk gone, every caller asks for the link again and again.
    await tallisk.stop();
    try {
      for (let round = 0; round < 15; ++round) {
        await client.page.evaluate(() => window.callers.forEach(({ link }) => link.connect()));
        await sleep(100);
      }
      assert.ok(client.sockets.length > 2, "the callers' retries were not made");
      assert.equal(client.sockets.mostAtOnce, 1, "more than one attempt at a time");
    } finally {
      await tallisk.start();
    }
    await client.until({ status: "open" }, "the link to open again", 10_000);
    await client.page.close();
  });

  test("a refused origin: the page cannot tell it from Tallisk not running, and keeps trying",
       async () => {
    const since = tallisk.stderr().length;
    const client = await openClientPage(allowing, otherSite,
                                        { minRetryDelayMs: 200, maxRetryDelayMs: 400 });
    await client.until({ status: "waiting to retry" }, "the first attempt to fail");
    assert.equal((await client.state()).reason, notRunning);
    assert.equal(await client.permission(), "granted");
    await eventually(() => client.sockets.length >= 3, "two more attempts");
    for (const socket of client.sockets.filter(({ closed }) => closed))
      assert.match(socket.errors[0] ?? "", /Unexpected response code: 403\b/);
    // The first refusal is written out; the ones after it in the same minute are counted.
    await eventually(() => tallisk.pagesLogged(otherSite.origin, since).refused === 1,
                     "Tallisk to log the refusal");
    assert.equal(tallisk.pagesLogged(otherSite.origin, since).connected, 0);
    await client.page.close();
  });

  test("a hidden tab waits, and connects the moment it is shown again", async () => {
    const browser = await launchPlainChromium({ publicOrigins: [site.origin],
                                                allowedByPolicy: [site.origin] });
    try {
      await tallisk.stop();
      const tab = await browser.openTab(`${site.origin}/blank.html`);
      await eventually(() => tab.evaluate(
        `location.origin === "${site.origin}" && document.readyState === "complete"`), "the page");
      await tab.evaluate(startLinkScript({ minRetryDelayMs: 300, maxRetryDelayMs: 300 }));
      const state = () => tab.evaluate("window.seen.states.at(-1)");
      await eventually(async () => (await state()).status === "waiting to retry", "a failure");

      await browser.openTab("about:blank");  // the user goes to another tab
      assert.equal(await tab.evaluate("document.visibilityState"), "hidden");
      assert.deepEqual(await state(), { status: "waiting to retry", reason: notRunning,
                                        planned: false });
      await tallisk.start();  // its log begins anew
      const since = tallisk.stderr().length;
      const statesWhileHidden = (await tab.evaluate("window.seen.states")).length;
      await sleep(1_500);  // five retry delays
      assert.equal((await tab.evaluate("window.seen.states")).length, statesWhileHidden,
                   "the hidden tab tried again");
      assert.equal(tallisk.pagesLogged(site.origin, since).connected, 0);

      await tab.bringToFront();  // and comes back
      await eventually(async () => (await state()).status === "open",
                       "the tab to connect once shown");
      await eventually(() => tallisk.pagesLogged(site.origin, since).connected === 1,
                       "Tallisk to log the page");
    } finally {
      await browser.close();
    }
  });

  test("Tallisk ends with status 0 and showed every notification without error", async () => {
    assert.equal(await tallisk.stop(), 0, tallisk.stderr());
    assert.equal(tallisk.stdout(), "", "no line on standard output: no notification failed");
    assert.deepEqual(notifications.problems, []);
  });
});
