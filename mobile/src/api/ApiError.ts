/** Where a failed backend request came from, for diagnosis. */
export interface ApiErrorDiagnostic {
  method: string;
  path: string;
  serverMessage?: string;
  requestId?: string;
}

/** What an `ApiError` is built from. */
export interface ApiErrorInit {
  status: number;
  message: string;
  code?: string;
  messageKey?: string;
  messageParams?: Record<string, unknown>;
  diagnostic: ApiErrorDiagnostic;
}

/** A backend answer outside 200–299: the translated message, the status, and the server's code. */
export class ApiError extends Error {
  readonly status: number;
  readonly code?: string;
  readonly messageKey?: string;
  readonly messageParams?: Record<string, unknown>;
  readonly diagnostic: ApiErrorDiagnostic;

  constructor(init: ApiErrorInit) {
    super(init.message);
    this.name = 'ApiError';
    this.status = init.status;
    this.code = init.code;
    this.messageKey = init.messageKey;
    this.messageParams = init.messageParams;
    this.diagnostic = init.diagnostic;
  }
}
