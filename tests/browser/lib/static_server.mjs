// Serves the test page from a loopback port of its own, so that the page has an origin of
// its own: http://127.0.0.1:<port>, or http://<hostname>:<port> for a browser that resolves
// that name to 127.0.0.1 (see browser.mjs). The page loads the client of clients/js as an
// integrator's page would.
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { fileURLToPath } from "node:url";

const pageDir = fileURLToPath(new URL("../page/", import.meta.url));
const clientDir = fileURLToPath(new URL("../../../clients/js/", import.meta.url));

// Only these files exist; no path from a request ever reaches the file system.
const html = "text/html; charset=utf-8";
const script = "text/javascript; charset=utf-8";
const files = new Map([
  ["/", { path: `${pageDir}index.html`, type: html }],
  ["/index.html", { path: `${pageDir}index.html`, type: html }],
  ["/page.js", { path: `${pageDir}page.js`, type: script }],
  // A page with nothing of its own, where a test uses the client as it likes.
  ["/blank.html", { path: `${pageDir}blank.html`, type: html }],
  ["/tallisk-link.js", { path: `${clientDir}tallisk-link.js`, type: script }],
]);

export async function startPageServer({ hostname = "127.0.0.1" } = {}) {
  const server = createServer(async (request, response) => {
    const file = files.get(new URL(request.url, "http://x").pathname);
    if (request.method !== "GET" || !file) {
      response.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(file.path);
      response.writeHead(200, { "Content-Type": file.type, "Cache-Control": "no-store" });
      response.end(body);
    } catch (error) {
      response.writeHead(500, { "Content-Type": "text/plain" }).end(String(error));
    }
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });
  const origin = `http://${hostname}:${server.address().port}`;
  return {
    origin,
    url: `${origin}/`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}
