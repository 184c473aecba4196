/** What happens to a pointer followed on the window after it went down. */
export interface PointerFollower {
  move(moved: PointerEvent): void;
  release(released: PointerEvent): void;
  /** Escape, a cancelled pointer or the window losing focus. */
  abandon(): void;
}

/**
 * Follows a pressed pointer on the whole window, so a drag keeps going outside the element it started
 * on. Returns what removes the listeners again.
 */
export function followPointer(follower: PointerFollower): () => void {
  const key = (pressed: KeyboardEvent) => {
    if (pressed.key === 'Escape') follower.abandon();
  };
  const abandon = () => follower.abandon();
  window.addEventListener('pointermove', follower.move);
  window.addEventListener('pointerup', follower.release);
  window.addEventListener('pointercancel', abandon);
  window.addEventListener('blur', abandon);
  window.addEventListener('keydown', key, true);
  return () => {
    window.removeEventListener('pointermove', follower.move);
    window.removeEventListener('pointerup', follower.release);
    window.removeEventListener('pointercancel', abandon);
    window.removeEventListener('blur', abandon);
    window.removeEventListener('keydown', key, true);
  };
}
