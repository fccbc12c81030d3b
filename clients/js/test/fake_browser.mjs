// What tallisk-link.js reaches of a browser, in a form a test steers: WebSocket, the tab's
// visibility, the window's "online" event, the Permissions API and the page's address.
// Timers and the clock are node:test's mock timers.

export class FakeSocket extends EventTarget {
  static CONNECTING = 0;
  static OPEN = 1;
  static CLOSING = 2;
  static CLOSED = 3;
  static made = [];

  readyState = FakeSocket.CONNECTING;
  sent = [];

  constructor(url) {
    super();
    this.url = url;
    FakeSocket.made.push(this);
  }

  send(text) {
    if (this.readyState !== FakeSocket.OPEN) throw new Error("send on a socket that is not open");
    this.sent.push(text);
  }

  close() {
    this.fail();
  }

  // What the server or the browser does to it.
  open() {
    this.readyState = FakeSocket.OPEN;
    this.dispatchEvent(new Event("open"));
  }

  receive(data) {
    this.dispatchEvent(new MessageEvent("message", { data }));
  }

  fail() {
    if (this.readyState === FakeSocket.CLOSED) return;
    this.readyState = FakeSocket.CLOSED;
    this.dispatchEvent(new Event("close"));
  }
}

class FakePermissionStatus extends EventTarget {
  constructor(state) {
    super();
    this.state = state;
  }

  change(state) {
    this.state = state;
    this.dispatchEvent(new Event("change"));
  }
}

// `permissions` maps each permission name the browser knows to its state; null stands for
// a browser without the Permissions API.
export function installFakeBrowser({ hostname = "vemora.com", permissions = {} } = {}) {
  FakeSocket.made = [];
  const window = new EventTarget();
  const document = new EventTarget();
  document.visibilityState = "visible";
  const statuses = new Map();
  const navigator = permissions === null ? {} : {
    permissions: {
      async query({ name }) {
        if (!(name in permissions)) throw new TypeError(`'${name}' is not a valid permission name`);
        if (!statuses.has(name)) statuses.set(name, new FakePermissionStatus(permissions[name]));
        return statuses.get(name);
      },
    },
  };
  const globals = {
    WebSocket: FakeSocket,
    document,
    navigator,
    location: { hostname },
    addEventListener: window.addEventListener.bind(window),
    removeEventListener: window.removeEventListener.bind(window),
  };
  const saved = Object.fromEntries(Object.keys(globals).map(
    (key) => [key, Object.getOwnPropertyDescriptor(globalThis, key)]));
  for (const [key, value] of Object.entries(globals))
    Object.defineProperty(globalThis, key, { value, configurable: true, writable: true });

  return {
    sockets: FakeSocket.made,
    get lastSocket() {
      return FakeSocket.made.at(-1);
    },
    setVisibility(state) {
      document.visibilityState = state;
      document.dispatchEvent(new Event("visibilitychange"));
    },
    goOnline: () => window.dispatchEvent(new Event("online")),
    permission: (name) => statuses.get(name),
    uninstall() {
      for (const [key, descriptor] of Object.entries(saved)) {
        if (descriptor) Object.defineProperty(globalThis, key, descriptor);
        else delete globalThis[key];
      }
    },
  };
}

// Lets the promises that are ready run: the link asks the Permissions API before it decides.
export const settle = () => new Promise((resolve) => setImmediate(resolve));
