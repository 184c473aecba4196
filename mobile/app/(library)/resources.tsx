import { ResourcesScreen } from '@/resources/panel';

/** "/resources": the resources of every book. */
export default function ResourcesRoute() {
  return <ResourcesScreen />;
}
