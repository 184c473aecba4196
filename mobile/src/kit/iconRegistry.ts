import * as Lucide from 'lucide-react';
import type { LucideIcon } from 'lucide-react';

// Each name of the product's icon set drawn by the closest icon of one well-kept set (24 x 24, current colour).
const names = {
  timeline: Lucide.GanttChart, question: Lucide.CircleHelp, public: Lucide.Globe, table: Lucide.Table,
  align: Lucide.AlignLeft, 'align-left': Lucide.AlignLeft, 'align-center': Lucide.AlignCenter,
  'align-right': Lucide.AlignRight, 'align-justify': Lucide.AlignJustify, underline: Lucide.Underline,
  todo: Lucide.ListTodo, 'highlight-filled': Lucide.Highlighter, bold: Lucide.Bold, code: Lucide.Code,
  heading: Lucide.Heading, italic: Lucide.Italic, list: Lucide.List, 'number-list': Lucide.ListOrdered,
  'unorder-list': Lucide.List, order: Lucide.ListOrdered, callout: Lucide.MessageSquareQuote,
  quote: Lucide.MessageSquareQuote, quotation: Lucide.Quote, strike: Lucide.Strikethrough, history: Lucide.History,
  highlight: Lucide.Highlighter, cut: Lucide.Scissors, paste: Lucide.ClipboardPaste, undo: Lucide.Undo2,
  biometric: Lucide.Fingerprint, refresh: Lucide.RefreshCw, preview: Lucide.Eye, ai: Lucide.Sparkles,
  analytics: Lucide.ChartColumn, language: Lucide.Languages, 'arrow-down': Lucide.ArrowDown, 'arrow-up': Lucide.ArrowUp,
  'arrow-left': Lucide.ArrowLeft, 'arrow-left-ios': Lucide.ChevronLeft, 'arrow-right': Lucide.ArrowRight,
  'arrow-right-ios': Lucide.ChevronRight, backup: Lucide.CloudUpload, 'backup-done': Lucide.CloudCheck,
  'backup-sync': Lucide.RefreshCcw, block: Lucide.Ban, book: Lucide.Book, 'book-closed': Lucide.BookMarked,
  'book-filled': Lucide.BookOpenText, 'book-opened': Lucide.BookOpen, 'book-stand': Lucide.Library,
  bookmark: Lucide.Bookmark, calendar: Lucide.Calendar, tag: Lucide.Tag, flag: Lucide.Flag, sun: Lucide.Sun,
  'sun-cloud': Lucide.CloudSun, camera: Lucide.Camera, check: Lucide.Check, clock: Lucide.Clock,
  comment: Lucide.MessageSquare, footnote: Lucide.Superscript, characters: Lucide.Users, close: Lucide.X,
  cloud: Lucide.Cloud, copy: Lucide.Copy, delete: Lucide.Trash2, 'document-share': Lucide.FileUp,
  download: Lucide.Download, 'download-done': Lucide.CircleCheck, 'editor-add': Lucide.SquarePen,
  enter: Lucide.CornerDownLeft, favorite: Lucide.Star, 'favorite-filled': Lucide.Star, fire: Lucide.Flame,
  'file-export': Lucide.FileOutput, 'file-save': Lucide.FileDown, save: Lucide.Save, 'save-as': Lucide.SaveAll,
  filter: Lucide.Filter, fingerprint: Lucide.Fingerprint, 'font-size': Lucide.ALargeSmall,
  'gallery-add': Lucide.ImagePlus, 'google-drive': Lucide.HardDrive, 'google-drive-export': Lucide.CloudUpload,
  icloud: Lucide.Cloud, macos: Lucide.Laptop, image: Lucide.Image, info: Lucide.Info, keyboard: Lucide.Keyboard,
  launch: Lucide.ExternalLink, link: Lucide.Link, 'line-spacing': Lucide.ListCollapse, lock: Lucide.Lock,
  man: Lucide.User, markdown: Lucide.FileText, moon: Lucide.Moon, move: Lucide.Move,
  'network-disconnected': Lucide.WifiOff, palette: Lucide.Palette, pdf: Lucide.FileType, pen: Lucide.Pen,
  'pen-circle': Lucide.SquarePen, 'pen-underline': Lucide.PenLine, plus: Lucide.Plus, receipt: Lucide.Receipt,
  redo: Lucide.Redo2, return: Lucide.Undo, 'wrap-code': Lucide.WrapText, search: Lucide.Search, mic: Lucide.Mic,
  'search-activity': Lucide.SearchCheck, 'search-in-book': Lucide.BookSearch, 'search-plus': Lucide.ZoomIn,
  share: Lucide.Share2, storage: Lucide.Database, 'text-note': Lucide.StickyNote, theme: Lucide.SunMoon,
  typograph: Lucide.Type, unlink: Lucide.Unlink, unlock: Lucide.LockOpen, 'vertical-dots': Lucide.EllipsisVertical,
  warning: Lucide.TriangleAlert, width: Lucide.MoveHorizontal,
} satisfies Record<string, LucideIcon>;

/** An icon name of the registry. */
export type IconName = keyof typeof names;

/** The registry: each icon name to its drawing on a 24 x 24 view box in the current colour. */
export const iconRegistry: Readonly<Record<IconName, LucideIcon>> = names;

/** Filled variants draw their shape filled. */
export const filledIcons: ReadonlySet<string> = new Set(['favorite-filled', 'highlight-filled', 'book-filled']);

/** True when `name` is in the registry. */
export function isIconName(name: string): name is IconName {
  return Object.prototype.hasOwnProperty.call(names, name);
}
