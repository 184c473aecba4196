// What a program and all its processes hold in memory, read from /proc: PSS (each shared page counted once,
// in shares) summed over the process and its descendants, and, for one process, its mappings by kind.

import { readFileSync, readdirSync } from 'node:fs';

/** One process's memory in kB, from its smaps_rollup. */
export interface ProcessMemory {
  readonly pid: number;
  readonly name: string;
  readonly pss: number;
  readonly anonymous: number;
  readonly file: number;
  readonly shared: number;
}

function children(): Map<number, number[]> {
  const byParent = new Map<number, number[]>();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      const list = byParent.get(parent);
      if (list) list.push(Number(entry));
      else byParent.set(parent, [Number(entry)]);
    } catch {
      // the process ended while we looked
    }
  }
  return byParent;
}

/** `root` and every process below it. */
export function processTree(root: number): number[] {
  const byParent = children();
  const tree: number[] = [];
  const visit = (pid: number) => {
    tree.push(pid);
    for (const child of byParent.get(pid) ?? []) visit(child);
  };
  visit(root);
  return tree;
}

const field = (text: string, name: string) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0);

/** One process's PSS and its anonymous, file-backed and shared-memory parts, or nothing once it has ended. */
export function processMemory(pid: number): ProcessMemory | undefined {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return {
      pid,
      name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
      pss: field(rollup, 'Pss'),
      anonymous: field(rollup, 'Pss_Anon'),
      file: field(rollup, 'Pss_File'),
      shared: field(rollup, 'Pss_Shmem'),
    };
  } catch {
    return undefined;
  }
}

/** Every process of the tree under `root` with its memory, and their summed PSS in kB. */
export function treeMemory(root: number): { processes: ProcessMemory[]; pss: number } {
  const processes = processTree(root).map(processMemory).filter((entry): entry is ProcessMemory => entry !== undefined);
  return { processes, pss: processes.reduce((sum, entry) => sum + entry.pss, 0) };
}

/** What a process's mappings hold, in kB of PSS, by the kinds its smaps can tell apart. */
export type MappingKinds = Record<string, number>;

const GIB = 1024 * 1024;

// A mapping's kind from its name and size: code and data of libraries, fonts, shared memory with the other
// processes (drawn frames, images handed over), the heap of the C library, and anonymous memory. Anonymous
// mappings reserved at 1 GiB or more are the engine's own reservations: its JavaScript heap's cages and the
// WebAssembly memories (the database worker's SQLite, with its page cache, lives in one).
function kindOf(name: string, sizeKb: number): string {
  if (name === '[heap]') return 'C heap (brk)';
  if (name.startsWith('[stack')) return 'stacks';
  if (name.startsWith('[')) return 'other';
  if (/\.(ttf|otf|ttc|woff2?)$/i.test(name) || name.includes('/fonts/')) return 'font files';
  if (name.startsWith('/memfd:') || name.startsWith('/dev/shm') || name.includes('(deleted)')) return 'shared memory';
  if (/\.so(\.\d+)*$/.test(name) || name.includes('/libexec/') || name.includes('/bin/')) return 'code and libraries';
  if (name.startsWith('/')) return 'other files';
  if (sizeKb >= GIB) return 'anonymous, in reservations of 1 GiB or more (JavaScript cages, WebAssembly memories)';
  return 'anonymous (malloc arenas, JavaScript heap blocks, caches)';
}

/** The PSS of each kind of mapping of `pid`, and how many mappings it has. */
export function mappingKinds(pid: number): { kinds: MappingKinds; mappings: number; largestReservations: { sizeMb: number; pssMb: number }[] } {
  const kinds: MappingKinds = {};
  const reservations: { sizeMb: number; pssMb: number }[] = [];
  let mappings = 0;
  let current: { name: string; size: number } | undefined;
  let text: string;
  try {
    text = readFileSync(`/proc/${pid}/smaps`, 'utf8');
  } catch {
    return { kinds, mappings, largestReservations: reservations };
  }
  for (const line of text.split('\n')) {
    const header = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (header) {
      mappings += 1;
      current = { name: header[1].trim(), size: 0 };
      continue;
    }
    if (!current) continue;
    const size = /^Size:\s+(\d+) kB/.exec(line);
    if (size) current.size = Number(size[1]);
    const pss = /^Pss:\s+(\d+) kB/.exec(line);
    if (pss) {
      const kind = kindOf(current.name, current.size);
      kinds[kind] = (kinds[kind] ?? 0) + Number(pss[1]);
      if (current.size >= GIB && current.name === '') reservations.push({ sizeMb: current.size / 1024, pssMb: Number(pss[1]) / 1024 });
    }
  }
  reservations.sort((a, b) => b.pssMb - a.pssMb);
  return { kinds, mappings, largestReservations: reservations.slice(0, 6) };
}
