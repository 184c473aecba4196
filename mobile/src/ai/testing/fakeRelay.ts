// Test helper: the shell's relay and vault played by the fake shell, so the web side runs its real
// code down to the command calls. Requests follow the relay's order: the id is registered just
// before the ready message (a cancel that comes earlier finds nothing), then the status, the body
// pieces and the done message; a cancel or a failure ends the call with the relay's error text.

import { installFakeShell, type FakeShellControl } from '@/shell/fakeShell';

/** What the fake provider answers to one request. */
export interface RelayAnswer {
  status?: number;
  pieces?: (string | Uint8Array)[];
  /** After the pieces, wait until cancelled instead of sending the done message. */
  hold?: boolean;
  /** Fail the call (as a connection error would) after this many pieces, without a done message. */
  failAfter?: number;
  /** Refuse the call with this text before registering it, as the relay's checks do. */
  refuse?: string;
  /** Send these messages instead of the normal status/bytes/done sequence (after ready). */
  raw?: unknown[];
}

/** A request as the relay received it. */
export interface RelayRequest {
  id: string;
  url: string;
  method: string;
  headers: Record<string, string>;
  body: string | null;
}

/** The test's handle on the fake relay. */
export interface FakeRelay {
  shell: FakeShellControl;
  requests: RelayRequest[];
  /** Ids that `personal_ai_cancel` was called with, in order. */
  cancels: string[];
  /** Ids registered right now. */
  running(): string[];
  /** Lets every held answer go on to its done message. */
  release(): void;
  /** Resolves once every request has ended and every channel is closed. */
  settled(): Promise<void>;
  /** Resolves once a request to a URL containing `part` has been registered and sent `pieces` pieces. */
  streaming(part: string, pieces?: number): Promise<RelayRequest>;
}

const FAILED = 'Personal AI request failed';
const tick = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
const message = (fields: Partial<{ ready: boolean; status: number; bytes: number[]; done: boolean }>) => ({
  ready: fields.ready ?? false, status: fields.status ?? null, bytes: fields.bytes ?? null, done: fields.done ?? false,
});
const bytesOf = (piece: string | Uint8Array) => [...(typeof piece === 'string' ? new TextEncoder().encode(piece) : piece)];

/** Installs the fake shell with a relay that answers each request with `answer(request)`. */
export function installFakeRelay(answer: (request: RelayRequest) => RelayAnswer, vault: string | null = null): FakeRelay {
  const registered = new Map<string, { cancelled: boolean; wake: () => void }>();
  const progress = new Map<string, number>();
  const waiters: (() => void)[] = [];
  const notify = () => waiters.splice(0).forEach((wake) => wake());

  const relay: FakeRelay = {
    shell: installFakeShell({
      vault,
      handlers: {
        async personal_ai_request(args, control) {
          const request: RelayRequest = {
            id: String(args.id), url: String(args.url), method: String(args.method),
            headers: args.headers as Record<string, string>, body: args.body as string | null,
          };
          relay.requests.push(request);
          const channel = Number(String(args.channel).split(':')[1]);
          const script = answer(request);
          await tick();
          if (script.refuse !== undefined) throw script.refuse;
          if (registered.has(request.id)) throw 'Duplicate request';
          const entry = { cancelled: false, wake: () => {} };
          registered.set(request.id, entry);
          try {
            control.send(channel, message({ ready: true }));
            const step = async (send: () => void) => {
              await tick();
              if (entry.cancelled) throw FAILED;
              send();
            };
            if (script.raw) {
              for (const raw of script.raw) await step(() => control.send(channel, raw));
              return null;
            }
            await step(() => control.send(channel, message({ status: script.status ?? 200 })));
            const pieces = script.pieces ?? [];
            for (let index = 0; index < pieces.length; index += 1) {
              if (script.failAfter === index) throw FAILED;
              await step(() => control.send(channel, message({ bytes: bytesOf(pieces[index]) })));
              progress.set(request.id, index + 1);
              notify();
            }
            if (script.failAfter !== undefined) throw FAILED;
            if (script.hold) {
              await new Promise<void>((resolve) => {
                entry.wake = resolve;
                if (entry.cancelled) resolve();
              });
            }
            await step(() => control.send(channel, message({ done: true })));
            return null;
          } finally {
            registered.delete(request.id);
            notify();
          }
        },
        personal_ai_cancel(args) {
          const id = String(args.id);
          relay.cancels.push(id);
          const entry = registered.get(id);
          if (entry) {
            registered.delete(id);
            entry.cancelled = true;
            entry.wake();
          }
          return null;
        },
      },
    }),
    requests: [],
    cancels: [],
    running: () => [...registered.keys()],
    release() {
      for (const entry of registered.values()) entry.wake();
    },
    settled() {
      return new Promise((resolve) => {
        const check = () => {
          if (registered.size === 0 && relay.shell.openChannels().length === 0) resolve();
          else setTimeout(check, 1);
        };
        check();
      });
    },
    streaming(part, pieces = 1) {
      return new Promise((resolve) => {
        const check = () => {
          const found = relay.requests.find((r) => r.url.includes(part) && registered.has(r.id) && (progress.get(r.id) ?? 0) >= pieces);
          if (found) resolve(found);
          else waiters.push(check);
        };
        check();
      });
    },
  };
  return relay;
}
