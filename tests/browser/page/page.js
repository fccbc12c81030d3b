// A page of the platform as far as the link goes: it connects to Tallisk, shows every
// message exactly as it arrives, and asks for a notification when its form is sent.
// `window.link` records what happened, for the test that drives the page.
"use strict";

const address = "ws://127.0.0.1:8765/";

window.link = { events: [], received: [], closeCode: null };

function record(event) {
  window.link.events.push(event);
}

function showState(state, detail) {
  const element = document.getElementById("link-state");
  element.dataset.state = state;
  element.textContent = detail ? `${state} (${detail})` : state;
}

document.getElementById("link-address").textContent = address;
const socket = new WebSocket(address);

socket.addEventListener("open", () => {
  record("open");
  showState("open");
});

socket.addEventListener("message", (event) => {
  record("message");
  const text = typeof event.data === "string" ? event.data : "(binary message)";
  window.link.received.push(text);
  const item = document.createElement("li");
  item.textContent = text;  // as text, never as markup: the page shows what came, byte for byte
  document.getElementById("received").append(item);
});

socket.addEventListener("error", () => record("error"));

socket.addEventListener("close", (event) => {
  record("close");
  window.link.closeCode = event.code;
  // A refused handshake closes a socket that never opened, with code 1006.
  const opened = window.link.events.includes("open");
  showState(opened ? "closed" : "refused", `code ${event.code}`);
});

document.getElementById("notify-form").addEventListener("submit", (event) => {
  event.preventDefault();
  socket.send(JSON.stringify({
    action: "show_notification",
    title: document.getElementById("notify-title").value,
    msg: document.getElementById("notify-msg").value,
  }));
});
