import type { CoachmarkRect } from './CoachmarkContext';

/** Safe-area insets of the viewport. */
export interface Insets {
  top: number;
  bottom: number;
}

/** Where the guide's parts go. */
export interface CoachmarkLayout {
  radius: number;
  cardWidth: number;
  cardLeft: number;
  cardTop: number;
  /** The card stands below the target. */
  below: boolean;
  nearBottom: boolean;
  lowerLimit: number;
  descriptionMaxHeight: number;
  buttonsAtTop: boolean;
}

/** The spotlight radius: the anchor's radius held between 0 and half the target's width and height. */
export function spotlightRadius(radius: number, rect: CoachmarkRect): number {
  return Math.max(0, Math.min(radius, rect.width / 2, rect.height / 2));
}

/** Lays out the guide for a target in a viewport W x H; the card is `cardHeight` high (150 before it is measured). */
export function coachmarkLayout(width: number, height: number, insets: Insets, rect: CoachmarkRect, anchorRadius: number, cardHeight = 150): CoachmarkLayout {
  const cardWidth = Math.min(560, width - 32);
  const centred = rect.x + rect.width / 2 - cardWidth / 2;
  const cardLeft = Math.max(16, Math.min(centred, width - 16 - cardWidth));
  const nearBottom = rect.y + rect.height > height - insets.bottom - 110;
  const lowerLimit = height - insets.bottom - (nearBottom ? 8 : 88);
  const upperLimit = insets.top + (nearBottom ? 90 : 8);
  const belowTop = rect.y + rect.height + 18;
  const below = belowTop + cardHeight < lowerLimit - 12;
  const cardTop = below ? belowTop : Math.max(upperLimit, rect.y - 18 - cardHeight);
  return {
    radius: spotlightRadius(anchorRadius, rect),
    cardWidth,
    cardLeft,
    cardTop,
    below,
    nearBottom,
    lowerLimit,
    descriptionMaxHeight: Math.max(70, Math.min(210, lowerLimit - insets.top - 65)),
    buttonsAtTop: nearBottom,
  };
}

/**
 * The scrim's path: the viewport rectangle followed by the target rectangle with corners drawn as
 * quadratic curves of radius r (filled even-odd, so the target is a hole).
 */
export function roundedSpotlightPath(width: number, height: number, rect: CoachmarkRect, r: number): string {
  const { x, y, width: w, height: h } = rect;
  return [
    `M0 0H${width}V${height}H0Z`,
    `M${x + r} ${y}H${x + w - r}Q${x + w} ${y} ${x + w} ${y + r}V${y + h - r}Q${x + w} ${y + h} ${x + w - r} ${y + h}`,
    `H${x + r}Q${x} ${y + h} ${x} ${y + h - r}V${y + r}Q${x} ${y} ${x + r} ${y}Z`,
  ].join('');
}
