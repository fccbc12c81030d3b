// Serves the test page from a loopback port of its own, so that the page has an origin of
// its own: http://127.0.0.1:<port>.
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { fileURLToPath } from "node:url";

const pageDir = fileURLToPath(new URL("../page/", import.meta.url));

// Only these files exist; no path from a request ever reaches the file system.
const files = new Map([
  ["/", { name: "index.html", type: "text/html; charset=utf-8" }],
  ["/index.html", { name: "index.html", type: "text/html; charset=utf-8" }],
  ["/page.js", { name: "page.js", type: "text/javascript; charset=utf-8" }],
]);

export async function startPageServer() {
  const server = createServer(async (request, response) => {
    const file = files.get(new URL(request.url, "http://x").pathname);
    if (request.method !== "GET" || !file) {
      response.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(pageDir + file.name);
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
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    url: `${origin}/`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}
