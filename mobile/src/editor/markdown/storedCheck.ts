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

function attributeRules(type: NodeType): Record<string, AttributeRule> {
  return (type as unknown as { attrs: Record<string, AttributeRule> }).attrs;
}

const textType = proseSchema.nodes.text;

/**
 * Checks a stored document the way building it with the schema (`Node.fromJSON`) and checking the result would,
 * with the same failures, but without building it: a long document is read once more, not copied into a second
 * tree. Mark sets are checked once per distinct array (the reader shares them between text nodes).
 */
export class StoredCheck {
  private readonly markSets = new Map<StoredMarks, readonly Mark[]>();

  /** Throws a RangeError when `doc` is not a document the schema accepts. */
  document(doc: StoredProseNode): void {
    if (this.node(doc).type !== proseSchema.topNodeType) throw new RangeError('Invalid root for a document');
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

  private node(json: StoredProseNode): { type: NodeType; marks: readonly Mark[] } {
    if (!json) throw new RangeError('Invalid node data');
    const marks = json.marks ? this.marks(json.marks) : Mark.none;
    if (json.type === 'text') {
      if (typeof json.text !== 'string' || json.text === '') throw new RangeError('Invalid text node');
      return { type: textType, marks };
    }
    const type = Object.hasOwn(proseSchema.nodes, json.type) ? proseSchema.nodes[json.type] : undefined;
    if (!type || type === textType) throw new RangeError(`Unknown node type: ${json.type}`);
    checkAttributes(type, json.attrs);
    const content = json.content ?? [];
    if (!Array.isArray(content)) throw new RangeError('Invalid input for content');
    let match = type.contentMatch;
    let previous: { type: NodeType; marks: readonly Mark[] } | undefined;
    for (const child of content) {
      const checked = this.node(child);
      if (!allowsMarks(type, checked.marks)) throw new RangeError(`Invalid content for node ${type.name}`);
      // Adjacent text nodes with equal marks are joined into one when built, so they match once.
      const joined = checked.type === textType && previous?.type === textType && Mark.sameSet(previous.marks, checked.marks);
      if (!joined) {
        const next = match.matchType(checked.type);
        if (!next) throw new RangeError(`Invalid content for node ${type.name}`);
        match = next;
      }
      previous = checked;
    }
    if (!match.validEnd) throw new RangeError(`Invalid content for node ${type.name}`);
    return { type, marks };
  }
}

function allowsMarks(type: NodeType, marks: readonly Mark[]): boolean {
  if (type.markSet === null) return true;
  const allowed: readonly MarkType[] = type.markSet;
  return marks.every((mark) => allowed.includes(mark.type));
}

// A missing attribute takes its default (or fails without one) and every value passes its check; unknown
// attributes are left out when a node is built, so they pass.
function checkAttributes(type: NodeType, attrs: Record<string, unknown> | undefined): void {
  const rules = attributeRules(type);
  for (const name in rules) {
    const rule = rules[name];
    let value = attrs ? attrs[name] : undefined;
    if (value === undefined) {
      if (!rule.hasDefault) throw new RangeError(`No value supplied for attribute ${name}`);
      value = rule.default;
    }
    rule.validate?.(value);
  }
}
