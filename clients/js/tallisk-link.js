// The link between a web page and Tallisk, the desktop companion that hands the part codes a
// user copies to the pages open in the browser. One WebSocket per page, kept open: it is
// reopened after Tallisk quits or restarts, and the page can always show where the link
// stands and why it is down, in the words of the `reasons` below.
//
// Tallisk sends {"action": "check_and_insert", "part": "<part code>"} for each part code
// copied, and reads {"action": "show_notification", "title", "msg", "is_error"}. Nothing else
// passes on the link: this module adds nothing to it.

export const TALLISK_ADDRESS = "ws://127.0.0.1:8765/";

// Why the link is down, as far as the page can know.
export const reasons = Object.freeze({
  notRunning: "not running or not installed",
  needsPermission: "needs the browser's permission",
  blocked: "blocked by the browser's permission",
  cannotTell: "cannot tell",
});

// The Permissions API names of the browser's question before a public page may reach the
// user's own machine: the current name first, then the older one that some browsers still
// know alone. Browsers without the question throw on both.
const permissionNames = ["loopback-network", "local-network-access"];

// A page served from the user's own machine (a developer's) never needs that permission, so
// a permission the browser has not yet asked for says nothing about why such a page failed.
function pageIsOnThisMachine() {
  const host = globalThis.location?.hostname ?? "";
  return host === "localhost" || host.endsWith(".localhost") || host === "[::1]" ||
         /^127\.\d+\.\d+\.\d+$/.test(host);
}

export class TalliskLink extends EventTarget {
  #url;
  #minDelayMs;
  #maxDelayMs;
  #state = Object.freeze({ status: "closed", reason: null, retryAt: null });
  #started = false;
  #socket = null;
  #timer = null;
  // Attempts that failed since the link was last open: the next wait doubles with each.
  #failures = 0;
  // What a failed attempt waits for before the next one: "timer" (back-off, paused while the
  // tab is hidden) or "user" (a call to connect(), or the permission changing).
  #waitingFor = null;
  #permission = null;  // Promise of a PermissionStatus, or of null where there is none
  #permissionName = null;  // the name this browser knows it by
  #permissionAtFailure = null;  // its state when the last attempt failed

  constructor({ url = TALLISK_ADDRESS, minRetryDelayMs = 1_000, maxRetryDelayMs = 30_000 } = {}) {
    super();
    if (!/^wss?:$/.test(new URL(url).protocol))
      throw new TypeError(`not a WebSocket address: ${url}`);
    if (!(minRetryDelayMs > 0 && maxRetryDelayMs >= minRetryDelayMs))
      throw new RangeError("retry delays: both positive, the largest no smaller than the smallest");
    this.#url = url;
    this.#minDelayMs = minRetryDelayMs;
    this.#maxDelayMs = maxRetryDelayMs;
  }

  // { status: "closed" | "connecting" | "open" | "waiting to retry",
  //   reason: one of `reasons` or null, retryAt: the time of the next attempt or null }
  get state() {
    return this.#state;
  }

  // Opens the link and keeps it open. While the link is waiting to retry, it retries at once;
  // while it is connecting or open, it does nothing: one attempt at a time, however many
  // parts of the page call it.
  connect() {
    if (!this.#started) this.#start();
    if (this.#socket) return;
    this.#attempt();
  }

  // Stops the link: closes the socket and retries no more, until connect() is called again.
  close() {
    if (!this.#started) return;
    this.#started = false;
    globalThis.document?.removeEventListener("visibilitychange", this.#onVisibilityChange);
    globalThis.removeEventListener?.("online", this.#onOnline);
    this.#clearTimer();
    this.#waitingFor = null;
    const socket = this.#socket;
    this.#socket = null;
    socket?.close();
    this.#setState("closed", null, null);
  }

  // Asks Tallisk to show a desktop notification. True when it was sent; false when the link
  // is not open, and then nothing is sent later either.
  notify(title, msg, { isError = false } = {}) {
    if (typeof title !== "string" || typeof msg !== "string")
      throw new TypeError("notify: the title and the message must be strings");
    if (typeof isError !== "boolean") throw new TypeError("notify: isError must be true or false");
    if (this.#socket?.readyState !== WebSocket.OPEN) return false;
    const request = { action: "show_notification", title, msg, is_error: isError };
    this.#socket.send(JSON.stringify(request));
    return true;
  }

  #start() {
    this.#started = true;
    globalThis.document?.addEventListener("visibilitychange", this.#onVisibilityChange);
    globalThis.addEventListener?.("online", this.#onOnline);
    this.#permission ??= this.#watchPermission();
  }

  #attempt() {
    this.#clearTimer();
    this.#waitingFor = null;
    let socket;
    try {
      socket = new WebSocket(this.#url);
    } catch {
      // A browser that refuses to make the socket at all (a SecurityError, say): a failed
      // attempt like any other.
      this.#setState("connecting", null, null);
      this.#failed();
      return;
    }
    this.#socket = socket;
    this.#setState("connecting", null, null);
    // The browser may hold the attempt while it asks the user: say so while it does.
    this.#permission.then((status) => {
      if (this.#socket === socket && socket.readyState === WebSocket.CONNECTING &&
          status?.state === "prompt" && !pageIsOnThisMachine())
        this.#setState("connecting", reasons.needsPermission, null);
    });

    socket.addEventListener("open", () => {
      if (this.#socket !== socket) return;
      this.#failures = 0;
      this.#setState("open", null, null);
    });
    socket.addEventListener("message", (event) => {
      if (this.#socket !== socket || typeof event.data !== "string") return;
      let message;
      try {
        message = JSON.parse(event.data);
      } catch {
        return;
      }
      if (message?.action === "check_and_insert" && typeof message.part === "string")
        this.dispatchEvent(new CustomEvent("check_and_insert", { detail: { part: message.part } }));
    });
    socket.addEventListener("close", () => {
      if (this.#socket !== socket) return;
      this.#socket = null;
      this.#failed();
    });
  }

  // A browser tells a page nothing about why a WebSocket failed: Tallisk not running, an
  // origin it refuses and the browser's own refusal all look alike. The permission's state
  // tells the last apart. It is asked afresh: the browser may have just changed it, in
  // answering its own question, without the change having reached the page yet.
  async #failed() {
    const permission = (await this.#permission) ? await this.#permissionState() : undefined;
    if (this.#socket || !this.#started) return;  // connect() or close() came first
    this.#permissionAtFailure = permission;
    if (permission === "prompt" && !pageIsOnThisMachine()) {
      // The user closed the browser's question without an answer. Asking again unbidden
      // would put it before them over and over, and the browser blocks a page whose
      // question is dismissed a few times: wait for the page to call connect() (from a
      // click) or for the permission to change.
      this.#waitingFor = "user";
      this.#setState("waiting to retry", reasons.needsPermission, null);
      return;
    }
    const reason = permission === "denied" ? reasons.blocked
                 : permission === undefined ? reasons.cannotTell
                 : reasons.notRunning;
    this.#waitingFor = "timer";
    this.#failures += 1;
    this.#scheduleRetry(reason);
  }

  #scheduleRetry(reason) {
    this.#clearTimer();
    if (globalThis.document?.visibilityState === "hidden") {
      // Paused: a hidden tab retries the moment it is shown again.
      this.#setState("waiting to retry", reason, null);
      return;
    }
    // Capped exponential back-off with jitter, so that the pages of many users that lost
    // Tallisk at the same moment do not all come back at the same moment.
    const ceiling = Math.min(this.#maxDelayMs, this.#minDelayMs * 2 ** (this.#failures - 1));
    const delay = ceiling / 2 + Math.random() * (ceiling / 2);
    this.#timer = setTimeout(() => {
      this.#timer = null;
      this.#attempt();
    }, delay);
    this.#setState("waiting to retry", reason, Date.now() + delay);
  }

  #clearTimer() {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
  }

  #onVisibilityChange = () => {
    if (this.#waitingFor !== "timer" || this.#socket) return;
    if (globalThis.document.visibilityState === "hidden") this.#scheduleRetry(this.#state.reason);
    else this.#attempt();
  };

  #onOnline = () => {
    if (this.#waitingFor === "timer" && !this.#socket) this.#attempt();
  };

  async #permissionState() {
    try {
      return (await globalThis.navigator.permissions.query({ name: this.#permissionName })).state;
    } catch {
      return undefined;
    }
  }

  // The PermissionStatus of the first name this browser knows, watched for changes.
  async #watchPermission() {
    for (const name of permissionNames) {
      try {
        const status = await globalThis.navigator.permissions.query({ name });
        this.#permissionName = name;
        status.addEventListener("change", () => {
          // The user answered in the site's settings, or an administrator's policy came: what
          // held the link back may be gone.
          if (this.#started && !this.#socket && this.#waitingFor !== null &&
              status.state !== "prompt" && status.state !== this.#permissionAtFailure)
            this.#attempt();
        });
        return status;
      } catch {
        // not a name this browser knows, or no Permissions API at all
      }
    }
    return null;
  }

  #setState(status, reason, retryAt) {
    const old = this.#state;
    if (old.status === status && old.reason === reason && old.retryAt === retryAt) return;
    this.#state = Object.freeze({ status, reason, retryAt });
    this.dispatchEvent(new CustomEvent("state", { detail: this.#state }));
  }
}

let pageLink = null;

// The page's one link to Tallisk, connecting: every part of the page that calls it shares
// the same link and the same socket. The options count on the first call only.
export function connectTallisk(options) {
  pageLink ??= new TalliskLink(options);
  pageLink.connect();
  return pageLink;
}
