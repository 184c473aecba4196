import type { TFunction } from 'i18next';
import { CAST_KEYS, CAST_ROLES, type Card, type CardDocument, relationLine } from '@/formats';

/** A new cast's three starter cards in the interface language: two of them already related to the first. */
export function createCastStarter(t: TFunction): CardDocument {
  const card = (n: 1 | 2 | 3): Card => ({
    id: crypto.randomUUID(),
    name: t(`cast.starterName${n}`),
    values: new Map([[CAST_KEYS.role, CAST_ROLES[n - 1]], [CAST_KEYS.intro, t(`cast.starterIntro${n}`)]]),
  });
  const [first, second, third] = [card(1), card(2), card(3)];
  const related = (from: Card, to: Card, label: string): Card => ({
    ...from,
    values: new Map([...from.values, [CAST_KEYS.relations, relationLine(to, label)]]),
  });
  return { cards: [related(first, second, t('cast.preset2')), second, related(third, first, t('cast.preset4'))], extra: [] };
}
