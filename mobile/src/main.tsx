import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
// Validates the build settings as the bundle loads: a misconfigured build must not start.
import '@/api/env';

// Temporary entry until the route table and root layout land: proves the bundle loads in the shell.
function Placeholder() {
  return <main>Tavrin</main>;
}

const root = document.getElementById('root');
if (root) createRoot(root).render(<StrictMode><Placeholder /></StrictMode>);
