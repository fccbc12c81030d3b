// The demo page: what a page of yours needs of Tallisk, through the client of clients/js
// (tallisk-link.js, served beside this file). It shows where its link to Tallisk stands, in
// English and Arabic, with the one thing the user can do about it, each part code the user
// copies, and it asks Tallisk for desktop notifications.
// `window.demo` records what happened, for tests that drive the page.
import { connectTallisk, reasons } from "./tallisk-link.js";

window.demo = { states: [], codes: [] };

// For each state of the link: what it means to the user, and the one thing to do.
const connecting = {
  en: ["Connecting to Tallisk…", ""],
  ar: ["جارٍ الاتصال ببرنامج Tallisk…", ""],
};
const words = {
  "open": {
    en: ["Connected to Tallisk.", "Copy a part code anywhere on this computer: it appears below."],
    ar: ["متصل ببرنامج Tallisk.", "انسخ رمز قطعة من أي مكان على هذا الجهاز وسيظهر أدناه."],
  },
  [reasons.notRunning]: {
    en: ["Tallisk is not running on this computer, or is not installed.",
         "Start Tallisk (install it first if needed). This page connects by itself once it runs."],
    ar: ["برنامج Tallisk لا يعمل على هذا الجهاز، أو غير مثبّت.",
         "شغّل Tallisk (وثبّته أولًا إن لزم). ستتصل هذه الصفحة تلقائيًا عندما يعمل."],
  },
  // The browser's question is on the screen.
  "asking": {
    en: ["Your browser asks your permission before this page may connect to Tallisk.",
         "Click Allow in the browser's question below the address bar (\"Access other apps " +
         "and services on this device\")."],
    ar: ["يطلب المتصفح إذنك قبل أن تتصل هذه الصفحة ببرنامج Tallisk.",
         "انقر «السماح» في سؤال المتصفح أسفل شريط العنوان (الوصول إلى التطبيقات والخدمات " +
         "الأخرى على هذا الجهاز)."],
  },
  // The question was closed without an answer.
  [reasons.needsPermission]: {
    en: ["This page needs your permission to connect to Tallisk.",
         "Click Connect, then Allow in the browser's question."],
    ar: ["تحتاج هذه الصفحة إلى إذنك للاتصال ببرنامج Tallisk.",
         "انقر «اتصال»، ثم «السماح» في سؤال المتصفح."],
  },
  [reasons.blocked]: {
    en: ["Your browser blocks this page from connecting to Tallisk.",
         "Click the icon at the left end of the address bar and allow \"Apps on device\". " +
         "If you cannot change it, ask your administrator to allow this site."],
    ar: ["المتصفح يمنع هذه الصفحة من الاتصال ببرنامج Tallisk.",
         "انقر الرمز في بداية شريط العنوان واسمح بالوصول إلى التطبيقات على الجهاز. " +
         "إن لم تستطع تغييره، فاطلب من مسؤول النظام السماح لهذا الموقع."],
  },
  [reasons.cannotTell]: {
    en: ["This page cannot reach Tallisk.",
         "Start Tallisk if it is not running. If it runs, ask your administrator whether this " +
         "browser lets pages reach programs on this computer."],
    ar: ["لا تستطيع هذه الصفحة الوصول إلى برنامج Tallisk.",
         "شغّل Tallisk إن لم يكن يعمل. وإن كان يعمل، فاسأل مسؤول النظام هل يسمح هذا المتصفح " +
         "للصفحات بالوصول إلى البرامج على هذا الجهاز."],
  },
};

function show(state) {
  const { status, reason } = state;
  window.demo.states.push({ status, reason });
  const text = status === "open" ? words.open
             : status === "connecting" ? (reason ? words.asking : connecting)
             : words[reason];
  document.getElementById("status").dataset.status = status;
  for (const language of ["en", "ar"]) {
    const [meaning, todo] = text[language];
    document.getElementById(`state-${language}`).textContent = meaning;
    document.getElementById(`todo-${language}`).textContent = todo;
  }
  document.getElementById("connect").hidden = status !== "waiting to retry";
}

const link = connectTallisk();
show(link.state);
link.addEventListener("state", (event) => show(event.detail));

link.addEventListener("check_and_insert", (event) => {
  window.demo.codes.push(event.detail.part);
  const item = document.createElement("li");
  item.textContent = event.detail.part;  // as text, never as markup
  document.getElementById("codes").append(item);
});

// A click is the moment to put the browser's question again.
document.getElementById("connect").addEventListener("click", () => link.connect());

function sendNotification(isError) {
  const sent = link.notify(document.getElementById("title").value,
                           document.getElementById("msg").value, { isError });
  document.getElementById("not-sent").hidden = sent;
}
document.getElementById("notify").addEventListener("submit", (event) => {
  event.preventDefault();
  sendNotification(false);
});
document.getElementById("send-error").addEventListener("click", () => sendNotification(true));
