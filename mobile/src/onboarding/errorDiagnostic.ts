import { ApiError } from '@/api';

// A cause chain is followed this many levels; deeper causes (or a chain that loops) stop there.
const MAX_CAUSE_DEPTH = 5;

function hasCause(error: Error): boolean {
  return error.cause !== undefined && error.cause !== null && error.cause !== error;
}

function apiDiagnostic(error: ApiError): string {
  const { method, path, serverMessage, requestId } = error.diagnostic ?? { method: '', path: '' };
  const lines = [
    method || path ? `${method} ${path}` : 'API request',
    `HTTP ${error.status}${error.code ? ` · ${error.code}` : ''}`,
    serverMessage || error.message,
  ];
  if (requestId) lines.push(`Request ID: ${requestId}`);
  return lines.join('\n');
}

function describe(error: unknown, depth: number): string {
  if (error instanceof Error && hasCause(error) && depth < MAX_CAUSE_DEPTH) {
    return `${error.name}: ${error.message}\nCaused by:\n${describe(error.cause, depth + 1)}`;
  }
  if (error instanceof ApiError) return apiDiagnostic(error);
  if (error instanceof Error) {
    const code = (error as { code?: unknown }).code;
    return `${error.name}${typeof code === 'string' ? ` · ${code}` : ''}: ${error.message}`;
  }
  if (typeof error === 'string') return error;
  return 'Unknown error (no diagnostic message)';
}

/** A multi-line text that tells a developer what failed: the error, its request details or code, and its causes. */
export function errorDiagnostic(error: unknown): string {
  return describe(error, 0);
}
