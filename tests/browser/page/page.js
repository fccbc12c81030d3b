// A page of the platform as far as the link goes: it keeps its link to Tallisk through the
// client integrators use, shows where the link stands and every part code that arrives, and
// asks for a notification when its form is sent. `window.record` keeps what happened, for
// the test that drives the page.
import { connectTallisk } from "./tallisk-link.js";

window.record = { states: [], parts: [] };

const link = connectTallisk();
const showState = ({ status, reason }) => {
  window.record.states.push({ status, reason });
  const element = document.getElementById("link-state");
  element.dataset.status = status;
  element.textContent = reason ? `${status} (${reason})` : status;
};
showState(link.state);
link.addEventListener("state", (event) => showState(event.detail));

link.addEventListener("check_and_insert", (event) => {
  window.record.parts.push(event.detail.part);
  const item = document.createElement("li");
  item.textContent = event.detail.part;  // as text, never as markup
  document.getElementById("received").append(item);
});

document.getElementById("notify-form").addEventListener("submit", (event) => {
  event.preventDefault();
  link.notify(document.getElementById("notify-title").value,
              document.getElementById("notify-msg").value);
});
