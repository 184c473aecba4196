/** One route of the table, built from the route files: a layout holds children, a page has a path or is an index. */
export interface RouteNode<File> {
  /** The path relative to the enclosing layout ("" for a layout without segments of its own). */
  path?: string;
  index?: boolean;
  file: File;
  children?: RouteNode<File>[];
}

interface Directory<File> {
  layout?: File;
  pages: { segments: string[]; file: File }[];
  directories: Map<string, Directory<File>>;
}

const emptyDirectory = <File>(): Directory<File> => ({ pages: [], directories: new Map() });

// "(group)" adds no segment, "[param]" is a parameter, "index" is the directory's own path.
function pathSegment(name: string): string | null {
  if (/^\(.+\)$/.test(name)) return null;
  const parameter = /^\[(.+)\]$/.exec(name);
  return parameter ? `:${parameter[1]}` : name;
}

function joinPath(segments: string[]): string {
  return segments.join('/');
}

// Pages of directories without a layout are lifted into the nearest layout with their segments kept.
function collect<File>(directory: Directory<File>, prefix: string[]): RouteNode<File>[] {
  const nodes: RouteNode<File>[] = [];
  for (const page of directory.pages) {
    const segments = [...prefix, ...page.segments];
    nodes.push(segments.length === 0 ? { index: true, file: page.file } : { path: joinPath(segments), file: page.file });
  }
  for (const [name, child] of directory.directories) {
    const segment = pathSegment(name);
    const childPrefix = segment === null ? prefix : [...prefix, segment];
    if (child.layout === undefined) {
      nodes.push(...collect(child, childPrefix));
    } else {
      const node: RouteNode<File> = { file: child.layout, children: collect(child, []) };
      if (childPrefix.length > 0) node.path = joinPath(childPrefix);
      nodes.push(node);
    }
  }
  return nodes;
}

/**
 * Builds the route tree from route files keyed by their path below the routes folder ("(library)/book/[bookId].tsx").
 * The top-level `_layout` becomes the root; a path that matches nothing is left to the router.
 */
export function buildRouteTable<File>(files: Record<string, File>): RouteNode<File>[] {
  const root = emptyDirectory<File>();
  for (const [key, file] of Object.entries(files)) {
    const parts = key.replace(/^\.?\//, '').replace(/\.tsx?$/, '').split('/');
    const name = parts.pop() ?? '';
    let directory = root;
    for (const part of parts) {
      let next = directory.directories.get(part);
      if (next === undefined) {
        next = emptyDirectory();
        directory.directories.set(part, next);
      }
      directory = next;
    }
    if (name === '_layout') directory.layout = file;
    else if (name === 'index') directory.pages.push({ segments: [], file });
    else {
      const segment = pathSegment(name);
      directory.pages.push({ segments: segment === null ? [] : [segment], file });
    }
  }
  const children = collect(root, []);
  return root.layout === undefined ? children : [{ path: '/', file: root.layout, children }];
}
