import { useCallback, useEffect, useSyncExternalStore } from 'react';
import { useTranslation } from 'react-i18next';
import { type ProseV2Manuscript, useManuscriptView } from '@/editor/manuscript';
import type { CheckpointStatusStore } from '@/editor/surface';
import { useDraftLocation } from '@/editor/structured';
import { Button } from '@/kit/Button';
import { combinedSaveState, saveLabelKey } from './saveState';
import { WritingHeader, type WritingHeaderProps } from './WritingHeader';

// Every checkpoint changes the save state and the counts. The writing screen shows them through the small
// components below, each reading what it shows, so that a checkpoint renders these and not the whole screen.

type ViewSource = Pick<ProseV2Manuscript, 'subscribe' | 'getView'>;

/** The writing header showing the save state of the draft and of its surface together. */
export function SavingHeader({ manuscript, surface, ...props }: Omit<WritingHeaderProps, 'saveLabel' | 'saveError'> & {
  manuscript: ViewSource;
  surface: CheckpointStatusStore;
}) {
  const { t } = useTranslation();
  const { subscribe, getView } = manuscript;
  const both = useCallback((listener: () => void) => {
    const stopDraft = subscribe(listener);
    const stopSurface = surface.subscribe(listener);
    return () => {
      stopDraft();
      stopSurface();
    };
  }, [subscribe, surface]);
  // Read as the header shows it: a checkpoint passes from waiting to being stored under one label, and the
  // header need not render for that step.
  const labelKey = useSyncExternalStore(both, () => {
    const view = getView();
    return saveLabelKey(combinedSaveState(view.phase, surface.get()), view.storageFull);
  });
  const failed = labelKey === saveLabelKey('error') || labelKey === saveLabelKey('error', true);
  return <WritingHeader {...props} saveLabel={t(labelKey)} saveError={failed} />;
}

/** The retry button, shown while the draft's last save failed. */
export function SaveRetry({ manuscript, label, onPress }: { manuscript: ViewSource; label: string; onPress(): void }) {
  const failed = useManuscriptView(manuscript, (view) => view.phase === 'error');
  return failed ? <Button label={label} variant="secondary" size="sm" onPress={onPress} /> : null;
}

/** The counts of characters and words of the manuscript. */
export function ManuscriptStatistics({ manuscript }: { manuscript: ViewSource }) {
  const { t } = useTranslation();
  const characters = useManuscriptView(manuscript, (view) => view.stats.characters);
  const words = useManuscriptView(manuscript, (view) => view.stats.words);
  return <>{[t('editor.stats.charactersShort', { count: characters }), t('editor.stats.wordsShort', { count: words })].join(' · ')}</>;
}

/** Calls `saved` each time the draft's saves are done, and when `saved` changes while they are. */
export function OnSaved({ manuscript, saved }: { manuscript: ViewSource; saved(): void }) {
  const phase = useManuscriptView(manuscript, (view) => view.phase);
  useEffect(() => {
    if (phase === 'saved') saved();
  }, [phase, saved]);
  return null;
}

/** Gives a new document's address its id once the draft is stored with a body (see `useDraftLocation`). */
export function DraftLocation({ manuscript }: { manuscript: ViewSource & Pick<ProseV2Manuscript, 'currentDocument'> }) {
  const stored = useManuscriptView(manuscript, (view) => view.persisted && view.phase === 'saved' && manuscript.currentDocument().body !== '');
  useDraftLocation(manuscript.currentDocument().id, stored);
  return null;
}
