/** Replaces one operation of a wrapped object: given its name and the operation bound to the object. */
export type OperationWrap = (name: string, operation: (...args: unknown[]) => unknown) => (...args: unknown[]) => unknown;

/**
 * A view of `target` that answers every property as the target does; each function is bound to the
 * target, so operations that call one another inside the store never pass through the view again,
 * and the operations `wrapped` names go through `wrap`.
 */
export function wrapOperations<T extends object>(target: T, wrapped: (name: string) => boolean, wrap: OperationWrap): T {
  // One function per name, so a read of the same operation twice gives the same function.
  const functions = new Map<PropertyKey, { value: unknown; answered: unknown }>();
  return new Proxy(target, {
    get(object, property) {
      const value: unknown = Reflect.get(object, property, object);
      if (typeof value !== 'function') return value;
      const known = functions.get(property);
      if (known?.value === value) return known.answered;
      const bound = (value as (...args: unknown[]) => unknown).bind(object);
      const answered = typeof property === 'string' && wrapped(property) ? wrap(property, bound) : bound;
      functions.set(property, { value, answered });
      return answered;
    },
  });
}
