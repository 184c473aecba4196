import type { ComponentType } from 'react';
import { createBrowserRouter, type RouteObject } from 'react-router';
import { RouteErrorScreen } from './RouteErrorScreen';
import { followHistory } from './historyTrail';
import { buildRouteTable, type RouteNode } from './routeTable';

type RouteModule = { default: ComponentType };
type LoadRoute = () => Promise<RouteModule>;

const files = import.meta.glob<RouteModule>(['../../app/**/*.tsx', '!../../app/**/*.test.tsx']);

// The file keys relative to the routes folder, as the table builder expects them.
const routeFiles: Record<string, LoadRoute> = Object.fromEntries(
  Object.entries(files).map(([key, load]) => [key.replace(/^(\.\.\/)+app\//, ''), load]),
);

function toRouteObject(node: RouteNode<LoadRoute>): RouteObject {
  const lazy = async () => ({ Component: (await node.file()).default });
  if (node.index) return { index: true, lazy };
  return { path: node.path, lazy, children: node.children?.map(toRouteObject) };
}

/** The route table of the application, built from the route files under app/. */
export const routeTable: RouteObject[] = buildRouteTable(routeFiles).map((node) => ({
  ...toRouteObject(node),
  errorElement: <RouteErrorScreen />,
}));

/** The application's router over the route table. */
export function createAppRouter() {
  const router = createBrowserRouter(routeTable);
  followHistory(router);
  return router;
}
