import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { RouterProvider } from 'react-router';
// Validates the build settings as the bundle loads: a misconfigured build must not start.
import '@/api/env';
import { createAppRouter } from '@/routing/router';

const root = document.getElementById('root');
if (root) createRoot(root).render(<StrictMode><RouterProvider router={createAppRouter()} /></StrictMode>);
