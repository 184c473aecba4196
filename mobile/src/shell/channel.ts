import { shellInternals } from './internals';
import { SHELL_UNAVAILABLE } from './invoke';

/** Prefix of the text form in which a channel travels inside command arguments. */
export const CHANNEL_PREFIX = '__CHANNEL__:';

/**
 * A per-call channel through which a native command sends ordered messages back to the page.
 * Pass it inside the command's arguments; it serialises to "__CHANNEL__:<id>". Messages are
 * untyped outside data: the receiver checks their shape.
 */
export class Channel<T = unknown> {
  /** The id the shell gave this channel. */
  readonly id: number;
  /** Receives each message in the order native code sent it. */
  onmessage: (message: T) => void;
  private closed = false;

  constructor(onmessage: (message: T) => void = () => {}) {
    const internals = shellInternals();
    if (!internals) throw new Error(SHELL_UNAVAILABLE);
    this.onmessage = onmessage;
    this.id = internals.registerChannel((message) => {
      if (!this.closed) this.onmessage(message as T);
    });
  }

  /** Stops delivery; later messages are dropped. Closing twice is harmless. */
  close(): void {
    if (this.closed) return;
    this.closed = true;
    shellInternals()?.unregisterChannel(this.id);
  }

  /** The form the shell's command layer recognises in arguments. */
  toJSON(): string {
    return `${CHANNEL_PREFIX}${this.id}`;
  }
}
