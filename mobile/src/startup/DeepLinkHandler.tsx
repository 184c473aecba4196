import { useEffect } from 'react';
import { useNavigate } from 'react-router';
import { destinationPath, parseDeepLink } from './deepLinks';

/** Follows the page's initial URL when it is a recognised link; the desktop shell sends no later URL events. */
export function DeepLinkHandler() {
  const navigate = useNavigate();
  useEffect(() => {
    const link = parseDeepLink(window.location.href);
    if (link) navigate(destinationPath(link));
  }, [navigate]);
  return null;
}
