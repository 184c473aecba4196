import { defaultManuscriptServices, type ManuscriptServices } from '@/editor/manuscript';
import { exportWriting } from '@/export';

/** The editor's services as the application gives them: export of the open document under its title. */
export const applicationManuscriptServices: ManuscriptServices = {
  ...defaultManuscriptServices,
  exportDocument: (format, document) => exportWriting(format, [document], document.title),
};
