// The link's own logic against a fake browser: the back-off and when it pauses, one attempt
// at a time, the reasons it gives, the messages it passes and the one it sends. Its meeting
// with real Chromium and the real Tallisk is tests/browser/client.test.mjs.
import assert from "node:assert/strict";
import { afterEach, beforeEach, describe, mock, test } from "node:test";
import { TalliskLink, connectTallisk, reasons } from "../tallisk-link.js";
import { installFakeBrowser, settle } from "./fake_browser.mjs";

let browser;
const links = [];

function startLink(options) {
  const link = new TalliskLink(options);
  const states = [];
  link.addEventListener("state", (event) => states.push(event.detail));
  links.push(link);
  link.connect();
  return { link, states };
}

// Fails the latest attempt and lets the link decide what comes next.
async function failAttempt() {
  browser.lastSocket.fail();
  await settle();
}

function useBrowser(setup) {
  beforeEach(() => {
    mock.timers.enable({ apis: ["setTimeout", "Date"] });
    browser = installFakeBrowser(setup);
  });
  afterEach(() => {
    for (const link of links.splice(0)) link.close();
    browser.uninstall();
    mock.timers.reset();
    mock.restoreAll();
  });
}

describe("retrying", () => {
  useBrowser({ permissions: { "loopback-network": "granted" } });

  // 1 s doubling up to 30 s; the jitter picks a wait between half the step and all of it.
  for (const { random, waits } of [
    { random: 0, waits: [500, 1_000, 2_000, 4_000, 8_000, 15_000, 15_000] },
    { random: 0.998, waits: [999, 1_998, 3_996, 7_992, 15_984, 29_970, 29_970] },
  ]) {
    test(`waits ${waits.join(", ")} ms between failed attempts when the jitter draws ${random}`,
         async () => {
      mock.method(Math, "random", () => random);
      const { link } = startLink();
      for (const [index, wait] of waits.entries()) {
        await failAttempt();
        assert.equal(link.state.status, "waiting to retry");
        assert.equal(link.state.reason, reasons.notRunning);
        assert.equal(Math.round(link.state.retryAt - Date.now()), wait);
        mock.timers.tick(Math.floor(wait) - 1);
        assert.equal(browser.sockets.length, index + 1, `retried early after failure ${index + 1}`);
        mock.timers.tick(1);
        assert.equal(browser.sockets.length, index + 2, `no retry after failure ${index + 1}`);
        assert.equal(link.state.status, "connecting");
      }
    });
  }

  test("starts from the shortest wait again once the link has been open", async () => {
    mock.method(Math, "random", () => 0);
    const { link } = startLink();
    for (let failure = 0; failure < 4; ++failure) {
      await failAttempt();
      mock.timers.tick(link.state.retryAt - Date.now());
    }
    browser.lastSocket.open();
    assert.equal(link.state.status, "open");
    await failAttempt();  // Tallisk quit
    assert.equal(link.state.retryAt - Date.now(), 500);
  });

  test("makes one attempt at a time however many callers ask", async () => {
    const { link } = startLink();
    for (let caller = 0; caller < 10; ++caller) link.connect();
    assert.equal(browser.sockets.length, 1, "callers while connecting");
    browser.lastSocket.open();
    for (let caller = 0; caller < 10; ++caller) link.connect();
    assert.equal(browser.sockets.length, 1, "callers while open");
    await failAttempt();
    for (let caller = 0; caller < 10; ++caller) link.connect();
    assert.equal(browser.sockets.length, 2, "callers while waiting: the first retries at once");
    mock.timers.tick(60_000);
    assert.equal(browser.sockets.length, 2, "the back-off timer was not cancelled");
  });

  test("gives every caller of connectTallisk the same link", () => {
    const first = connectTallisk();
    links.push(first);
    assert.equal(connectTallisk(), first);
    assert.equal(connectTallisk({ minRetryDelayMs: 5 }), first);
    assert.equal(browser.sockets.length, 1);
  });

  test("pauses while the tab is hidden and retries at once when it shows", async () => {
    const { link } = startLink();
    await failAttempt();
    browser.setVisibility("hidden");  // a retry was planned: it is put off
    assert.deepEqual(link.state, { status: "waiting to retry", reason: reasons.notRunning,
                                   retryAt: null });
    mock.timers.tick(120_000);
    assert.equal(browser.sockets.length, 1);
    browser.setVisibility("visible");
    assert.equal(browser.sockets.length, 2);

    await failAttempt();  // fails while hidden: nothing planned at all
    browser.setVisibility("hidden");
    browser.lastSocket.fail();
    await settle();
    mock.timers.tick(120_000);
    assert.equal(browser.sockets.length, 2);
    browser.setVisibility("visible");
    assert.equal(browser.sockets.length, 3);
  });

  test("keeps an open link while the tab is hidden", () => {
    const { link } = startLink();
    browser.lastSocket.open();
    browser.setVisibility("hidden");
    browser.setVisibility("visible");
    assert.equal(link.state.status, "open");
    assert.equal(browser.sockets.length, 1);
  });

  test("retries at once when the network returns", async () => {
    startLink();
    browser.goOnline();  // while connecting: nothing more
    assert.equal(browser.sockets.length, 1);
    await failAttempt();
    browser.goOnline();
    assert.equal(browser.sockets.length, 2);
  });

  test("counts a socket the browser refuses to make as a failed attempt", async () => {
    mock.method(Math, "random", () => 0);
    const refusing = mock.method(globalThis, "WebSocket", function () {
      throw new DOMException("refused", "SecurityError");
    });
    const { link } = startLink();
    await settle();
    assert.equal(link.state.status, "waiting to retry");
    assert.equal(link.state.retryAt - Date.now(), 500);
    refusing.mock.restore();
    mock.timers.tick(500);
    assert.equal(browser.sockets.length, 1);
    assert.equal(link.state.status, "connecting");
  });

  test("refuses options it cannot keep", () => {
    for (const options of [{ url: "http://127.0.0.1:8765/" }, { url: "127.0.0.1:8765" },
                           { minRetryDelayMs: 0 },
                           { minRetryDelayMs: 5_000, maxRetryDelayMs: 1_000 }])
      assert.throws(() => new TalliskLink(options), JSON.stringify(options));
  });

  test("stops when closed, and starts afresh when connected again", async () => {
    const { link, states } = startLink();
    await failAttempt();
    link.close();
    assert.deepEqual(link.state, { status: "closed", reason: null, retryAt: null });
    const seen = states.length;
    mock.timers.tick(120_000);
    browser.setVisibility("hidden");
    browser.setVisibility("visible");
    browser.goOnline();
    assert.equal(browser.sockets.length, 1);
    assert.equal(states.length, seen, "no state after close()");

    link.connect();
    assert.equal(browser.sockets.length, 2);
    browser.lastSocket.open();
    link.close();
    assert.equal(browser.lastSocket.readyState, WebSocket.CLOSED, "the open socket is closed");
    assert.equal(link.state.status, "closed");
  });
});

describe("why the link is down", () => {
  const publicPage = "vemora.com";
  for (const { browserHas, hostname = publicPage, reason, retries } of [
    { browserHas: null, reason: reasons.cannotTell, retries: true },
    { browserHas: {}, reason: reasons.cannotTell, retries: true },
    { browserHas: { "loopback-network": "granted" }, reason: reasons.notRunning, retries: true },
    { browserHas: { "loopback-network": "denied" }, reason: reasons.blocked, retries: true },
    { browserHas: { "local-network-access": "denied" }, reason: reasons.blocked, retries: true },
    // The newer name decides where the browser has both.
    { browserHas: { "loopback-network": "granted", "local-network-access": "denied" },
      reason: reasons.notRunning, retries: true },
    // The question was closed without an answer: it is not put again unasked.
    { browserHas: { "loopback-network": "prompt" }, reason: reasons.needsPermission,
      retries: false },
    // A page of the user's own machine is never asked.
    ...["localhost", "tallisk.localhost", "127.0.0.1", "127.8.9.10", "[::1]"].map((host) => (
      { browserHas: { "loopback-network": "prompt" }, hostname: host, reason: reasons.notRunning,
        retries: true })),
  ]) {
    const where = hostname === publicPage ? "" : ` on ${hostname}`;
    describe(`with ${JSON.stringify(browserHas)}${where}`, () => {
      useBrowser({ hostname, permissions: browserHas });

      test(`says "${reason}" and ${retries ? "retries" : "waits for the user"}`, async () => {
        const { link } = startLink();
        await failAttempt();
        assert.equal(link.state.status, "waiting to retry");
        assert.equal(link.state.reason, reason);
        assert.equal(link.state.retryAt !== null, retries);
        mock.timers.tick(120_000);
        assert.equal(browser.sockets.length, retries ? 2 : 1);
      });
    });
  }

  describe("when the browser asks the user", () => {
    useBrowser({ permissions: { "loopback-network": "prompt" } });

    test("says so while the attempt waits for the answer", async () => {
      const { link, states } = startLink();
      await settle();
      assert.deepEqual(link.state, { status: "connecting", reason: reasons.needsPermission,
                                     retryAt: null });
      browser.lastSocket.open();  // the user allowed it
      assert.deepEqual(states.map(({ status, reason }) => [status, reason]), [
        ["connecting", null], ["connecting", reasons.needsPermission], ["open", null],
      ]);
    });

    test("retries when the page asks again, or at once when the permission is given",
         async () => {
      const { link } = startLink();
      await failAttempt();  // the question was closed
      browser.setVisibility("hidden");
      browser.setVisibility("visible");
      browser.goOnline();
      assert.equal(browser.sockets.length, 1, "asked again unbidden");
      link.connect();  // the page's "connect" button
      assert.equal(browser.sockets.length, 2);
      await failAttempt();
      browser.permission("loopback-network").change("granted");  // in the site's settings
      assert.equal(browser.sockets.length, 3);
      browser.lastSocket.open();
      assert.equal(link.state.status, "open");
    });
  });

  describe("when the user blocked it", () => {
    useBrowser({ permissions: { "loopback-network": "denied" } });

    test("retries at once when the permission is given, not when it stays the same",
         async () => {
      const { link } = startLink();
      await failAttempt();
      browser.permission("loopback-network").change("denied");
      assert.equal(browser.sockets.length, 1);
      browser.permission("loopback-network").change("granted");
      assert.equal(browser.sockets.length, 2);
      assert.equal(link.state.status, "connecting");
    });
  });
});

describe("messages", () => {
  useBrowser({ permissions: { "loopback-network": "granted" } });

  test("each check_and_insert from Tallisk is an event with its part code", () => {
    const { link } = startLink();
    const parts = [];
    link.addEventListener("check_and_insert", (event) => parts.push(event.detail.part));
    browser.lastSocket.open();
    for (const data of [
      '{"action": "check_and_insert", "part": "AB-123"}',
      '{"action": "check_and_insert", "part": "\\u00c4\\u00d6\\u00dc-\\u0660\\u0661\\u0662"}',
      '{"action": "check_and_insert", "part": 12345}',
      '{"action": "show_notification", "part": "CD-456"}',
      '{"action": "check_and_insert"}',
      "not json",
      "null",
      '["check_and_insert", "EF-789"]',
      new ArrayBuffer(8),
    ])
      browser.lastSocket.receive(data);
    assert.deepEqual(parts, ["AB-123", "ÄÖÜ-٠١٢"]);
  });

  test("notify sends the show_notification object Tallisk reads, only while open", () => {
    const { link } = startLink();
    assert.equal(link.notify("Vemora", "not yet"), false);
    browser.lastSocket.open();
    assert.equal(link.notify("Lager", "Teil QX-88017 fehlt", { isError: true }), true);
    assert.equal(link.notify("مخزون", "القطعة \"AB-123\" متوفرة"), true);
    assert.deepEqual(browser.lastSocket.sent, [
      '{"action":"show_notification","title":"Lager","msg":"Teil QX-88017 fehlt","is_error":true}',
      '{"action":"show_notification","title":"مخزون","msg":"القطعة \\"AB-123\\" متوفرة",' +
        '"is_error":false}',
    ]);
    browser.lastSocket.fail();
    assert.equal(link.notify("Vemora", "gone"), false);
  });

  test("notify refuses what Tallisk would not show as the page meant it", () => {
    const { link } = startLink();
    browser.lastSocket.open();
    for (const args of [[undefined, "msg"], ["title", 42], ["title", "msg", { isError: "yes" }]])
      assert.throws(() => link.notify(...args), TypeError, JSON.stringify(args));
    assert.deepEqual(browser.lastSocket.sent, []);
  });
});
