/** The replica key of a library: "library:" followed by its identity id without surrounding blanks. */
export function libraryReplicaKey(identityId: string): string {
  const id = identityId.trim();
  if (!id) throw new Error('A library identity is required for local storage isolation');
  return `library:${id}`;
}
