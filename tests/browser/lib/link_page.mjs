// The test page open in a browser tab, with what its link to Tallisk went through.
import { eventually } from "./eventually.mjs";

export async function openLinkPage(context, url) {
  const page = await context.newPage();
  const socketErrors = [];
  const scriptErrors = [];
  // Chromium tells the page only that the socket failed; the reason (such as the server's
  // HTTP status) reaches the developer tools, and so Playwright.
  page.on("websocket", (socket) => socket.on("socketerror", (error) => socketErrors.push(error)));
  page.on("pageerror", (error) => scriptErrors.push(error.message));
  await page.goto(url);

  const link = () => page.evaluate(() => window.link);
  await eventually(async () => {
    const { events } = await link();
    return events.includes("open") || events.includes("close");
  }, `the page at ${url} to open or lose its link`);

  return {
    page,
    link,
    socketErrors,
    scriptErrors,
    // The message texts the page has received, once there are at least `count` of them.
    async received(count) {
      return eventually(async () => {
        const { received } = await link();
        return received.length >= count && received;
      }, `${count} message(s) on the page`);
    },
    // The messages as the page shows them to its reader.
    shown: () => page.locator("#received li").allTextContents(),
    async askForNotification(title, msg) {
      await page.fill("#notify-title", title);
      await page.fill("#notify-msg", msg);
      await page.click("#notify-send");
    },
    close: () => page.close(),
  };
}
