// Serves the files of one folder on loopback, read-only, for the demo page:
//   node tools/serve-page.mjs FOLDER PORT [FILE...]
// Only files directly inside FOLDER are served, and each FILE under its own name beside them
// (the page's client, kept elsewhere in the tree); it says "serving" on standard output once
// it listens.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { basename, extname, join } from "node:path";

const [folder, port, ...extraFiles] = process.argv.slice(2);
if (!folder || !port) {
  console.error("usage: node serve-page.mjs FOLDER PORT [FILE...]");
  process.exit(2);
}
const extra = new Map(extraFiles.map((file) => [basename(file), file]));
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
                ".css": "text/css; charset=utf-8" };

const server = createServer(async (request, response) => {
  let name;
  try {
    name = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname.slice(1)) || "index.html";
  } catch {
    name = "";
  }
  // One plain file name: no folders, so nothing outside FOLDER can be asked for.
  if (request.method !== "GET" || !name || basename(name) !== name || name.startsWith(".")) {
    response.writeHead(404).end();
    return;
  }
  try {
    const body = await readFile(extra.get(name) ?? join(folder, name));
    response.writeHead(200, { "Content-Type": types[extname(name)] ?? "application/octet-stream",
                              "Cache-Control": "no-store" });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
server.on("error", (error) => {
  console.error(`cannot serve the page on 127.0.0.1:${port}: ${error.message}`);
  process.exit(1);
});
server.listen(Number(port), "127.0.0.1", () => console.log("serving"));
for (const signal of ["SIGINT", "SIGTERM"]) process.on(signal, () => process.exit(0));
