import { useNavigate } from 'react-router';
import { routes } from '@/routing/routes';
import { DesktopRecentBooks } from './DesktopRecentBooks';
import { useHomeBooksQuery } from './useHome';

const bookOfPath = (pathname: string) => /^\/book\/([^/]+)/.exec(pathname)?.[1];

/** The navigation sidebar's recent books, read with the shelf's books alone; the book of the current path is marked. */
export function SidebarRecentBooks({ pathname, collapsed }: { pathname: string; collapsed: boolean }) {
  const navigate = useNavigate();
  const { query } = useHomeBooksQuery(true);
  const current = bookOfPath(pathname);
  if (!query.data) return null;
  return (
    <DesktopRecentBooks books={query.data} collapsed={collapsed} currentBookId={current === undefined ? undefined : decodeURIComponent(current)}
      onOpen={(id) => navigate(routes.book(id))} />
  );
}
