import { useTranslation } from 'react-i18next';
import { CastDocumentView, WorldDocumentView } from '@/cards';
import type { CardDocument, DiaryModel } from '@/formats';
import { IconButton } from '@/kit/Button';
import { DiaryDocumentView } from '@/library/writing';
import { ReadingCardLayout } from './ReadingCardLayout';

type CardReading = { kind: 'cast' | 'world'; data: CardDocument } | { kind: 'diary'; data: DiaryModel };

type CardReadingScreenProps = CardReading & {
  document: { title: string; bookTitle?: string; updatedAt: string };
  onMore(): void;
};

const TITLES = { cast: 'cast.title', world: 'world.title', diary: 'diary.title' } as const;

/**
 * The reading screen of a cast, world or diary document: header, the document's head, then its view; a card
 * view's toolbar sticks under the header while the cards scroll.
 */
export function CardReadingScreen(props: CardReadingScreenProps) {
  const { t } = useTranslation();
  return (
    <ReadingCardLayout title={t(TITLES[props.kind])} document={props.document}
      actions={<IconButton icon="vertical-dots" accessibilityLabel={t('reading.more')} onPress={props.onMore} />}>
      {(jumps) => {
        if (props.kind === 'diary') return <DiaryDocumentView data={props.data} />;
        return props.kind === 'cast'
          ? <CastDocumentView data={props.data} title={props.document.title} onJump={jumps.toOffset} renderFrame={jumps.frame} />
          : <WorldDocumentView data={props.data} onJump={jumps.toOffset} renderFrame={jumps.frame} />;
      }}
    </ReadingCardLayout>
  );
}
