// The test page open in a browser tab, with what its link to Tallisk went through: the
// states its client showed, and the WebSockets and frames the browser itself saw.
import { eventually } from "./eventually.mjs";

export async function openLinkPage(context, url) {
  const page = await context.newPage();
  const sockets = [];
  const frames = [];
  const socketErrors = [];
  const scriptErrors = [];
  // Chromium tells the page only that the socket failed; the reason (such as the server's
  // HTTP status) reaches the developer tools, and so Playwright. The frames are the texts
  // exactly as they came over the wire.
  page.on("websocket", (socket) => {
    sockets.push(socket);
    socket.on("socketerror", (error) => socketErrors.push(error));
    socket.on("framereceived", ({ payload }) => frames.push(payload));
  });
  page.on("pageerror", (error) => scriptErrors.push(error.message));
  await page.goto(url);

  const record = () => page.evaluate(() => window.record);
  const state = async () => (await record()).states.at(-1);
  await eventually(async () => (await state())?.status !== "connecting",
                   `the page at ${url} to open its link or give up for now`);

  return {
    page,
    record,
    state,
    sockets,
    frames,
    socketErrors,
    scriptErrors,
    // The texts Tallisk sent the page, once there are at least `count` of them.
    received: (count) => eventually(() => frames.length >= count && [...frames],
                                    `${count} message(s) on the page`),
    // The part codes as the page shows them to its reader.
    shown: () => page.locator("#received li").allTextContents(),
    async askForNotification(title, msg) {
      await page.fill("#notify-title", title);
      await page.fill("#notify-msg", msg);
      await page.click("#notify-send");
    },
    close: () => page.close(),
  };
}
