import { Mark, type MarkType, type NodeType } from 'prosemirror-model';
import { proseSchema } from '@/editor/prose/schema';
import type { StoredProseNode } from '@/editor/prose/snapshot';

type StoredMarks = NonNullable<StoredProseNode['marks']>;

// The schema's own view of a type's attributes (defaults and checks, string checks already made functions).
interface AttributeRule {
  hasDefault: boolean;
  default: unknown;
  validate?: (value: unknown) => void;
}

const rulesOf = new Map<NodeType, [string, AttributeRule][]>();

function attributeEntries(type: NodeType): [string, AttributeRule][] {
  let entries = rulesOf.get(type);
  if (!entries) {
    entries = Object.entries((type as unknown as { attrs: Record<string, AttributeRule> }).attrs);
    rulesOf.set(type, entries);
  }
  return entries;
}

const textType = proseSchema.nodes.text;

/**
 * Checks a stored document the way building it with the schema (`Node.fromJSON`) and checking the result would,
 * with the same failures, but without building it: a long document is read once more, not copied into a second
 * tree. Mark sets are checked once per distinct array (the reader shares them between text nodes).
 */
export class StoredCheck {
  private readonly markSets = new Map<StoredMarks, readonly Mark[]>();
  // The marks of the node `node` checked last (returned beside its type without a wrapping object).
  private checkedMarks: readonly Mark[] = Mark.none;

  /** Throws a RangeError when `doc` is not a document the schema accepts. */
  document(doc: StoredProseNode): void {
    if (this.node(doc) !== proseSchema.topNodeType) throw new RangeError('Invalid root for a document');
  }

  // Marks in the schema's order after the checks of a node's marks (known types, attributes, no clashes).
  private marks(list: StoredMarks): readonly Mark[] {
    let set = this.markSets.get(list);
    if (!set) {
      if (!Array.isArray(list)) throw new RangeError('Invalid mark data');
      const probe = proseSchema.text('x', list.map((mark) => proseSchema.markFromJSON(mark)));
      probe.check();
      set = probe.marks;
      this.markSets.set(list, set);
    }
    return set;
  }

  private node(json: StoredProseNode): NodeType {
    if (!json) throw new RangeError('Invalid node data');
    const marks = json.marks ? this.marks(json.marks) : Mark.none;
    if (json.type === 'text') {
      if (typeof json.text !== 'string' || json.text === '') throw new RangeError('Invalid text node');
      this.checkedMarks = marks;
      return textType;
    }
    const type = Object.hasOwn(proseSchema.nodes, json.type) ? proseSchema.nodes[json.type] : undefined;
    if (!type || type === textType) throw new RangeError(`Unknown node type: ${json.type}`);
    checkAttributes(type, json.attrs);
    const content = json.content ?? [];
    if (!Array.isArray(content)) throw new RangeError('Invalid input for content');
    let match = type.contentMatch;
    let previousType: NodeType | undefined;
    let previousMarks: readonly Mark[] = Mark.none;
    for (const child of content) {
      const childType = this.node(child);
      const childMarks = this.checkedMarks;
      if (!allowsMarks(type, childMarks)) throw new RangeError(`Invalid content for node ${type.name}`);
      // Adjacent text nodes with equal marks are joined into one when built, so they match once.
      const joined = childType === textType && previousType === textType && Mark.sameSet(previousMarks, childMarks);
      if (!joined) {
        const next = match.matchType(childType);
        if (!next) throw new RangeError(`Invalid content for node ${type.name}`);
        match = next;
      }
      previousType = childType;
      previousMarks = childMarks;
    }
    if (!match.validEnd) throw new RangeError(`Invalid content for node ${type.name}`);
    this.checkedMarks = marks;
    return type;
  }
}

function allowsMarks(type: NodeType, marks: readonly Mark[]): boolean {
  if (type.markSet === null) return true;
  const allowed: readonly MarkType[] = type.markSet;
  for (const mark of marks) if (!allowed.includes(mark.type)) return false;
  return true;
}

// A missing attribute takes its default (or fails without one) and every value passes its check; unknown
// attributes are left out when a node is built, so they pass.
function checkAttributes(type: NodeType, attrs: Record<string, unknown> | undefined): void {
  for (const [name, rule] of attributeEntries(type)) {
    let value = attrs ? attrs[name] : undefined;
    if (value === undefined) {
      if (!rule.hasDefault) throw new RangeError(`No value supplied for attribute ${name}`);
      value = rule.default;
    }
    rule.validate?.(value);
  }
}
