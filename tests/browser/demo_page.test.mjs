// The demo page of examples/page as a developer first meets it: tools/run starts the built
// program with the settings file it writes and serves the page on its own port, headless
// Chromium opens the page as the page of a public site, without the permission to reach
// Tallisk and with it, xclip copies a part code, the page's buttons ask for notifications,
// and Ctrl-C ends it all. Run it with ./run --test demo_page.test.mjs, which provides the
// desktop session.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { launchBrowser } from "./lib/browser.mjs";
import { startClipboard } from "./lib/clipboard.mjs";
import { endAll } from "./lib/end_all.mjs";
import { eventually } from "./lib/eventually.mjs";
import { startNotificationMonitor } from "./lib/notification_monitor.mjs";
import { startRunCommand, stillRuns } from "./lib/run_command.mjs";
import { linkPortAnswers } from "./lib/tallisk_program.mjs";
import { makeTempFolder } from "./lib/temp_folder.mjs";

const executable = process.env.TALLISK_EXECUTABLE;

// What the page says of its link, in both of its languages.
const shownState = (page) => page.evaluate(() => Object.fromEntries(
  ["state-en", "todo-en", "state-ar", "todo-ar"]
    .map((id) => [id, document.getElementById(id).textContent])));

async function openDemoPage(browser, url) {
  const page = await browser.context.newPage();
  const scriptErrors = [];
  page.on("pageerror", (error) => scriptErrors.push(error.message));
  await page.goto(url);
  await eventually(async () => (await page.getAttribute("#status", "data-status")) !== "connecting",
                   "the page to connect or give up for now");
  return { page, scriptErrors };
}

describe("the demo page with Tallisk started by tools/run", { timeout: 180_000 }, () => {
  // `unasked`: a browser the user has told nothing (headless, it answers its own question
  // with "Block"); `allowing`: one whose administrators' policy lets the page through.
  let home, notifications, clipboard, run, unasked, allowing, page;

  before(async () => {
    assert.ok(executable, "TALLISK_EXECUTABLE must name the built program");
    notifications = await startNotificationMonitor();
    clipboard = startClipboard();
    home = await makeTempFolder("tallisk-demo-home-");
    run = await startRunCommand(executable, home);
    const pageOrigin = new URL(run.pageUrl).origin;
    unasked = await launchBrowser({ publicOrigins: [pageOrigin] });
    allowing = await launchBrowser({ publicOrigins: [pageOrigin], allowedByPolicy: [pageOrigin] });
  });

  after(() =>
    endAll([
      () => unasked?.close(),
      () => allowing?.close(),
      () => run?.end(),
      () => clipboard?.stop(),
      () => notifications?.stop(),
    ]),
  );

  test("Tallisk runs as the user with the settings file tools/run wrote, which admits the page", () => {
    // The user's own folders, not those of the desktop session around the test.
    assert.ok(run.tallisk.environment.includes(`HOME=${home}`), "Tallisk has another HOME");
    assert.deepEqual(run.tallisk.environment.filter((entry) => entry.startsWith("XDG_CONFIG_HOME=")),
                     [], "the user has no XDG_CONFIG_HOME");
    const [, option, settings] = run.tallisk.command;
    assert.equal(option, "--config", `Tallisk's command line: ${run.tallisk.command.join(" ")}`);
    const origins = /^allowed_origins = (.*)$/m.exec(readFileSync(settings, "utf8"))?.[1];
    assert.ok(origins?.split(", ").includes(new URL(run.pageUrl).origin),
              `allowed_origins: ${origins}`);
  });

  test("the page says, in English and Arabic, whether it is connected and what to do", async () => {
    const cases = [
      { browser: () => unasked, status: "waiting to retry",
        reason: "blocked by the browser's permission",
        says: { "state-en": /blocks this page/, "todo-en": /"Apps on device".*administrator/,
                "state-ar": /يمنع/, "todo-ar": /مسؤول النظام/ } },
      { browser: () => allowing, status: "open", reason: null,
        says: { "state-en": /^Connected to Tallisk/, "todo-en": /Copy a part code/,
                "state-ar": /^متصل/, "todo-ar": /انسخ رمز قطعة/ } },
    ];
    for (const { browser, status, reason, says } of cases) {
      const opened = await openDemoPage(browser(), run.pageUrl);
      const { states } = await opened.page.evaluate(() => window.demo);
      assert.deepEqual(states.at(-1), { status, reason });
      const shown = await shownState(opened.page);
      for (const [id, pattern] of Object.entries(says))
        assert.match(shown[id], pattern, `${status}: ${id}`);
      assert.equal(await opened.page.isVisible("#connect"), status !== "open");
      assert.deepEqual(opened.scriptErrors, []);
      if (status === "open") page = opened.page;
      else await opened.page.close();
    }
  });

  test("a part code copied anywhere appears on the page", async () => {
    await clipboard.copy("  DM-2024-07\n");
    await eventually(async () => (await page.locator("#codes li").count()) > 0,
                     "a part code on the page");
    assert.deepEqual(await page.locator("#codes li").allTextContents(), ["DM-2024-07"]);
    await clipboard.copy("QX-88017");
    await eventually(async () => (await page.locator("#codes li").count()) > 1,
                     "the second part code on the page");
    assert.deepEqual(await page.locator("#codes li").allTextContents(),
                     ["DM-2024-07", "QX-88017"]);
  });

  test("the page's buttons make Tallisk show notifications in its name", async () => {
    let seen = notifications.calls.length;
    // First as the page comes, with the texts it offers.
    const title = await page.inputValue("#title");
    const msg = await page.inputValue("#msg");
    assert.ok(title && msg, "the page offers a title and a text");
    await page.click("#send-notification");
    const shown = await notifications.next(seen++, "the notification from the page's button");
    assert.deepEqual({ appName: shown.appName, icon: shown.icon, summary: shown.summary, body: shown.body },
                     { appName: "Tallisk", icon: "dialog-information", summary: title, body: msg });

    await page.fill("#title", "Lager");
    await page.fill("#msg", "Teil QX-88017 fehlt");
    await page.click("#send-error");
    const error = await notifications.next(seen++, "the error notification from the page's button");
    assert.deepEqual({ appName: error.appName, icon: error.icon, summary: error.summary, body: error.body },
                     { appName: "Tallisk", icon: "dialog-warning", summary: "Lager",
                       body: "Teil QX-88017 fehlt" });
    assert.equal(await page.isHidden("#not-sent"), true);
    assert.deepEqual(notifications.problems, []);
  });

  test("Ctrl-C ends tools/run and all it started, and the page says Tallisk is gone", async () => {
    const settings = run.tallisk.command[2];
    const status = await run.interrupt();
    assert.equal(status, 130, run.output());
    await eventually(async () => (await page.getAttribute("#status", "data-status")) !== "open",
                     "the page to lose its link");
    const shown = await shownState(page);
    assert.match(shown["state-en"], /not running/);
    assert.match(shown["todo-en"], /Start Tallisk/);
    assert.match(shown["todo-ar"], /شغّل Tallisk/);
    await page.close();
    // Whatever tools/run started stays in its process group: nothing of it may be left.
    await eventually(() => run.processes().length === 0, "tools/run's processes to end", 5_000)
      .catch(() => {});
    assert.deepEqual(run.processes(), [], "processes of tools/run left behind");
    assert.equal(await linkPortAnswers(), false, "the link port is still taken");
    assert.equal(existsSync(settings), false, "the settings file of the run is left behind");
    await assert.rejects(fetch(run.pageUrl, { signal: AbortSignal.timeout(2_000) }),
                         "the page is still served");
  });

  test("with no desktop, tools/run starts its own, and Ctrl-C pressed twice ends it all", async () => {
    run = await startRunCommand(executable, home, { desktop: false });
    const started = run.descendants();
    const names = started.map(({ command }) => command[0]);
    for (const service of ["Xvfb", "dbus-daemon", "dunst", "xfce4-panel"])
      assert.ok(names.includes(service), `no ${service} among ${JSON.stringify(names)}`);
    const { page } = await openDemoPage(allowing, run.pageUrl);
    assert.equal(await page.getAttribute("#status", "data-status"), "open");
    await page.close();

    // The second press comes while the first is still ending the desktop.
    assert.equal(await run.interrupt({ times: 2 }), 130, run.output());
    const running = () => started.filter(({ pid }) => stillRuns(pid));
    await eventually(() => running().length === 0, "the desktop to end", 10_000).catch(() => {});
    const left = running();
    // Not left to outlive the test either: they are in sessions of their own.
    for (const { pid } of left) process.kill(pid, "SIGKILL");
    assert.deepEqual(left, [], "processes of tools/run left behind");
    assert.equal(await linkPortAnswers(), false, "the link port is still taken");
  });
});
