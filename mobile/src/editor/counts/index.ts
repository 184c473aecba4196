// Character and word counts of a document body, as a reader sees it.
export { countCharacters, countWords, countGraphemes, type TextCounts } from './counts';
export { visibleBodyText, visibleBlockText, visibleMarkdownText } from './visibleText';
export { TextCache } from './textCache';
