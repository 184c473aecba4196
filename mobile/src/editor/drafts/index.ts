// Editor drafts and recoveries: their records, checks and the form saves of diary and scheduler.
export * from './editorErrors';
export * from './editorDraft';
export * from './editorRecovery';
export * from './jsonTexts';
export * from './snapshotReferences';
export * from './formSave';
