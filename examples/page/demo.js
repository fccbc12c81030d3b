// How a page talks to Tallisk: one WebSocket to ws://127.0.0.1:8765/. Tallisk sends
//   {"action": "check_and_insert", "part": "<part code>"}
// for each part code the user copies, and the page may send
//   {"action": "show_notification", "title": "...", "msg": "...", "is_error": true|false}
// to show a desktop notification. Tallisk only accepts pages whose origin (scheme, host and
// port, such as http://127.0.0.1:8000) is listed in the setting allowed_origins of its
// settings file tallisk.conf; any other page's connection is refused during the handshake.
// `window.demo` records what happened, for tests that drive the page.
"use strict";

const address = "ws://127.0.0.1:8765/";

window.demo = { states: [], codes: [] };

let socket = null;

function showState(state, detail) {
  window.demo.states.push(state);
  const element = document.getElementById("state");
  element.dataset.state = state;
  element.textContent = detail ? `${state} (${detail})` : state;
}

function advise(text) {
  const element = document.getElementById("advice");
  element.textContent = text;
  element.hidden = !text;
}

function connect() {
  advise("");
  showState("connecting");
  let opened = false;
  const current = new WebSocket(address);
  socket = current;

  current.addEventListener("open", () => {
    opened = true;
    showState("connected");
  });

  current.addEventListener("message", (event) => {
    let message;
    try {
      message = JSON.parse(event.data);
    } catch {
      return;  // not a message of Tallisk's
    }
    if (message.action !== "check_and_insert" || typeof message.part !== "string") return;
    window.demo.codes.push(message.part);
    const item = document.createElement("li");
    item.textContent = message.part;  // as text, never as markup
    document.getElementById("codes").append(item);
  });

  current.addEventListener("close", (event) => {
    if (current !== socket) return;  // one replaced by "Connect again"
    if (opened) {
      showState("closed", `code ${event.code}`);
      advise("Tallisk ended the connection (it quit, or was restarted). Connect again when it runs.");
      return;
    }
    // A browser tells a page nothing about why a WebSocket failed: a refusal looks like a
    // socket that closes without ever opening. With Tallisk running, that is its answer to
    // an origin it does not allow.
    showState("refused", `code ${event.code}`);
    advise(`Tallisk did not accept this page. If Tallisk is running, this page's origin ` +
           `(${location.origin}) is probably not in allowed_origins in tallisk.conf. ` +
           `Otherwise Tallisk is not running.`);
  });
}

function sendNotification(isError) {
  if (!socket || socket.readyState !== WebSocket.OPEN) {
    advise("Not connected to Tallisk: nothing was sent.");
    return;
  }
  const request = {
    action: "show_notification",
    title: document.getElementById("title").value,
    msg: document.getElementById("msg").value,
  };
  if (isError) request.is_error = true;
  socket.send(JSON.stringify(request));
}

document.getElementById("address").textContent = address;
document.getElementById("notify").addEventListener("submit", (event) => {
  event.preventDefault();
  sendNotification(false);
});
document.getElementById("send-error").addEventListener("click", () => sendNotification(true));
document.getElementById("reconnect").addEventListener("click", () => {
  if (socket) socket.close();
  connect();
});
connect();
