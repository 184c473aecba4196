import { useNavigate } from 'react-router';
import { routes } from '@/routing/routes';
import { DesktopRecentBooks } from './DesktopRecentBooks';
import { useHomeQuery } from './useHome';

const bookOfPath = (pathname: string) => /^\/book\/([^/]+)/.exec(pathname)?.[1];

/** The navigation sidebar's recent books, read through the home query; the book of the current path is marked. */
export function SidebarRecentBooks({ pathname, collapsed }: { pathname: string; collapsed: boolean }) {
  const navigate = useNavigate();
  const { query } = useHomeQuery(true);
  const current = bookOfPath(pathname);
  if (!query.data) return null;
  return (
    <DesktopRecentBooks books={query.data.books} collapsed={collapsed} currentBookId={current === undefined ? undefined : decodeURIComponent(current)}
      onOpen={(id) => navigate(routes.book(id))} />
  );
}
