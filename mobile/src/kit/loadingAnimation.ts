/** A lottie animation document (only what the recolouring walks). */
export type AnimationData = Record<string, unknown>;

/**
 * The loading animation with every fixed fill and stroke colour drawn in white (for the dark
 * scheme); animated colours are left alone.
 */
export function whitenAnimation(data: AnimationData): AnimationData {
  const walk = (value: unknown): unknown => {
    if (Array.isArray(value)) return value.map(walk);
    if (typeof value !== 'object' || value === null) return value;
    const node = value as Record<string, unknown>;
    const copy: Record<string, unknown> = {};
    for (const [key, inner] of Object.entries(node)) copy[key] = walk(inner);
    const colour = node.c as { a?: number; k?: unknown } | undefined;
    if ((node.ty === 'fl' || node.ty === 'st') && colour && colour.a === 0 && Array.isArray(colour.k)) {
      copy.c = { ...colour, k: [1, 1, 1, colour.k.length > 3 ? colour.k[3] : 1] };
    }
    return copy;
  };
  return walk(data) as AnimationData;
}

/** Loads the player and the animation in their own chunk, on first use. */
export async function loadLoadingAnimation() {
  const [player, data] = await Promise.all([
    import('lottie-web/build/player/lottie_light'),
    import('./tavrinLoading.json'),
  ]);
  return { lottie: player.default, data: data.default as AnimationData };
}
