// Types of tallisk-link.js: the link between a web page and Tallisk.

/** Where Tallisk listens: ws://127.0.0.1:8765/ */
export declare const TALLISK_ADDRESS: string;

/** Why the link is down, as far as the page can know. */
export declare const reasons: Readonly<{
  notRunning: "not running or not installed";
  needsPermission: "needs the browser's permission";
  blocked: "blocked by the browser's permission";
  cannotTell: "cannot tell";
}>;

export type TalliskReason = (typeof reasons)[keyof typeof reasons];

export type TalliskStatus = "closed" | "connecting" | "open" | "waiting to retry";

export interface TalliskState {
  readonly status: TalliskStatus;
  /**
   * Why the link is not open: set while waiting to retry, and while connecting when the
   * browser is asking the user for its permission; null otherwise.
   */
  readonly reason: TalliskReason | null;
  /**
   * When the next attempt starts (milliseconds since the epoch, as Date.now()); null when
   * none is planned: while the tab is hidden, or while the link waits for the user.
   */
  readonly retryAt: number | null;
}

export interface CheckAndInsert {
  /** The part code the user copied, exactly as Tallisk sent it. */
  readonly part: string;
}

export interface TalliskLinkEventMap {
  /** The link's state changed; `detail` is the new state. */
  state: CustomEvent<TalliskState>;
  /** The user copied a part code. */
  check_and_insert: CustomEvent<CheckAndInsert>;
}

export interface TalliskLinkOptions {
  /** Tallisk's address; TALLISK_ADDRESS unless told otherwise. */
  url?: string;
  /** The wait before the first retry, in milliseconds (1,000 by default). */
  minRetryDelayMs?: number;
  /** The longest wait between two attempts, in milliseconds (30,000 by default). */
  maxRetryDelayMs?: number;
}

export declare class TalliskLink extends EventTarget {
  /** A link of its own. A page uses connectTallisk() instead, to share one link. */
  constructor(options?: TalliskLinkOptions);

  readonly state: TalliskState;

  /**
   * Opens the link and keeps it open. While waiting to retry it retries at once; while
   * connecting or open it does nothing.
   */
  connect(): void;

  /** Closes the link and stops retrying, until connect() is called again. */
  close(): void;

  /**
   * Asks Tallisk to show a desktop notification. True when sent; false when the link is not
   * open (nothing is sent later). Throws a TypeError for a title or message that is not a
   * string, or an isError that is not a boolean.
   */
  notify(title: string, msg: string, options?: { isError?: boolean }): boolean;

  addEventListener<K extends keyof TalliskLinkEventMap>(
    type: K,
    listener: (this: TalliskLink, event: TalliskLinkEventMap[K]) => void,
    options?: boolean | AddEventListenerOptions,
  ): void;
  addEventListener(
    type: string,
    listener: EventListenerOrEventListenerObject | null,
    options?: boolean | AddEventListenerOptions,
  ): void;
  removeEventListener<K extends keyof TalliskLinkEventMap>(
    type: K,
    listener: (this: TalliskLink, event: TalliskLinkEventMap[K]) => void,
    options?: boolean | EventListenerOptions,
  ): void;
  removeEventListener(
    type: string,
    listener: EventListenerOrEventListenerObject | null,
    options?: boolean | EventListenerOptions,
  ): void;
}

/**
 * The page's one link to Tallisk, connecting. Every caller gets the same link; the options
 * count on the first call only.
 */
export declare function connectTallisk(options?: TalliskLinkOptions): TalliskLink;
