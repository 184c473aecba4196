import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { RouterProvider } from 'react-router';
// Validates the build settings as the bundle loads: a misconfigured build must not start.
import '@/api/env';
import { createAppRouter } from '@/routing/router';
import { refuseRepeatedCompositionCommits } from '@/shell';

// The shell's window opens the page file itself; the application starts at its index route.
if (window.location.pathname === '/index.html') {
  window.history.replaceState(window.history.state, '', `/${window.location.search}${window.location.hash}`);
}

// Every field of the page: an input method's syllable is written once, however the composition ends.
refuseRepeatedCompositionCommits(document);

const root = document.getElementById('root');
if (root) createRoot(root).render(<StrictMode><RouterProvider router={createAppRouter()} /></StrictMode>);
