/** A scripted answer of the fake shell: a result, or an error text to reject with. */
export interface FakeShellAnswer {
  result?: unknown;
  error?: string;
}

/** A command body of the fake shell (Vitest only: functions cannot travel into a Playwright page). */
export type FakeShellHandler = (args: Record<string, unknown>, shell: FakeShellControl) => unknown;

/** How a fake shell starts. Everything is optional; data-only options also work in Playwright. */
export interface FakeShellOptions {
  /** Fixed answers per command name; they win over the built-in commands. */
  answers?: Record<string, FakeShellAnswer>;
  /** Command bodies per name; they win over answers. */
  handlers?: Record<string, FakeShellHandler>;
  /** First content of the secure store behind `secure_credential` (account -> value). */
  secrets?: Record<string, string>;
  /** First content of the personal AI vault item behind `personal_ai_vault`. */
  vault?: string | null;
}

/** The test's handle on an installed fake shell. */
export interface FakeShellControl {
  /** Every command call, arguments as the shell received them (after JSON transport). */
  calls: { name: string; args: Record<string, unknown> }[];
  /** The secure store behind `secure_credential`. */
  secrets: Record<string, string>;
  /** The vault item behind `personal_ai_vault`. */
  vault: string | null;
  /** Scripts (or replaces) the answer of a command; null restores its normal behaviour. */
  answer(name: string, answer: FakeShellAnswer | null): void;
  /** Sends a message on a channel with the next index of that channel. */
  send(channelId: number, message: unknown): void;
  /** Sends a message with an explicit index, to test out-of-order arrival. */
  sendAt(channelId: number, index: number, message: unknown): void;
  /** Ids of the channels that are registered now. */
  openChannels(): number[];
}

/** Property of `window` under which the fake shell publishes its control handle. */
export const FAKE_SHELL_CONTROL_KEY = '__TAVRIN_FAKE_SHELL__';

/**
 * Defines `window.__TAVRIN_INTERNALS__` the way the desktop shell does, with scripted commands, the
 * shell's `secure_credential` and `personal_ai_vault` commands over in-memory stores, and channels
 * delivered in index order. Self-contained on purpose: Playwright serialises it into pages
 * (`page.addInitScript(installFakeShell, options)`), so it must use nothing from its module.
 */
export function installFakeShell(options: FakeShellOptions = {}): FakeShellControl {
  const channelListeners = new Map<number, (message: unknown) => void>();
  const channelQueues = new Map<number, { next: number; pending: Map<number, unknown>; sent: number }>();
  let nextChannelId = 1;
  const answers: Record<string, FakeShellAnswer> = { ...(options.answers ?? {}) };
  const handlers: Record<string, FakeShellHandler> = { ...(options.handlers ?? {}) };

  const text = (value: unknown): value is string => typeof value === 'string';

  const builtIns: Record<string, (args: Record<string, unknown>) => unknown> = {
    secure_credential(args) {
      const { action, key, value } = args;
      if (!text(key) || key.length === 0) throw 'The credential key must be a non-empty string.';
      if (action === 'get') return { value: Object.hasOwn(control.secrets, key) ? control.secrets[key] : null };
      if (action === 'set') {
        if (!text(value)) throw 'A credential value must be a string.';
        control.secrets[key] = value;
        return null;
      }
      if (action === 'delete') {
        delete control.secrets[key];
        return null;
      }
      throw 'Unknown credential action.';
    },
    personal_ai_vault(args) {
      const { operation, value } = args;
      if (operation === 'get') return control.vault;
      if (operation === 'set') {
        if (!text(value)) throw 'Missing vault value';
        control.vault = value;
        return null;
      }
      if (operation === 'remove') {
        control.vault = null;
        return null;
      }
      throw 'Unsupported vault operation';
    },
  };

  const control: FakeShellControl = {
    calls: [],
    secrets: { ...(options.secrets ?? {}) },
    vault: options.vault ?? null,
    answer(name, answer) {
      if (answer === null) delete answers[name];
      else answers[name] = answer;
    },
    send(channelId, message) {
      const queue = channelQueues.get(channelId);
      if (!queue) return;
      internals.deliver(channelId, queue.sent, message);
    },
    sendAt(channelId, index, message) {
      internals.deliver(channelId, index, message);
    },
    openChannels() {
      return [...channelListeners.keys()];
    },
  };

  const internals = {
    async invoke(name: string, args: object): Promise<unknown> {
      // The real transport posts JSON, so the body sees exactly what survives serialisation.
      const received = JSON.parse(JSON.stringify(args ?? {})) as Record<string, unknown>;
      control.calls.push({ name, args: received });
      const handler = handlers[name];
      if (handler) return handler(received, control);
      const answer = answers[name];
      if (answer) {
        if (answer.error !== undefined) throw answer.error;
        return answer.result ?? null;
      }
      const builtIn = builtIns[name];
      if (builtIn) return builtIn(received);
      throw `unknown command ${name}`;
    },
    registerChannel(onMessage: (message: unknown) => void): number {
      const id = nextChannelId++;
      channelListeners.set(id, onMessage);
      channelQueues.set(id, { next: 0, pending: new Map(), sent: 0 });
      return id;
    },
    unregisterChannel(id: number): void {
      channelListeners.delete(id);
      channelQueues.delete(id);
    },
    deliver(id: number, index: number, message: unknown): void {
      const queue = channelQueues.get(id);
      if (!queue) return;
      queue.sent = Math.max(queue.sent, index + 1);
      queue.pending.set(index, message);
      while (queue.pending.has(queue.next)) {
        const current = queue.pending.get(queue.next);
        queue.pending.delete(queue.next);
        queue.next += 1;
        channelListeners.get(id)?.(current);
      }
    },
  };

  const target = globalThis as unknown as Record<string, unknown>;
  // Configurable, unlike the real object, so a test can remove the fake again.
  Object.defineProperty(target, '__TAVRIN_INTERNALS__', { value: Object.freeze(internals), configurable: true });
  Object.defineProperty(target, '__TAVRIN_FAKE_SHELL__', { value: control, configurable: true });
  return control;
}

/** Removes a fake shell installed by `installFakeShell` from this realm. */
export function uninstallFakeShell(): void {
  const target = globalThis as unknown as Record<string, unknown>;
  delete target.__TAVRIN_INTERNALS__;
  delete target[FAKE_SHELL_CONTROL_KEY];
}
