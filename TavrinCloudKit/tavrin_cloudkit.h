/* The bridge module's C interface. Every string function takes a NUL-terminated UTF-8 request
   that the caller owns for the duration of the call and answers a new NUL-terminated UTF-8
   JSON text that the caller owns and must release with tavrin_cloudkit_free, or NULL when no
   reply could be produced. */
#ifndef TAVRIN_CLOUDKIT_H
#define TAVRIN_CLOUDKIT_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TAVRIN_EXPORT __attribute__((visibility("default")))

/* Performs one CloudKit request (a JSON object) and answers the reply envelope: {"ok":true,
   "value":...} or {"ok":false,"error":{"code","message"[,"retryAfterSeconds"]}}. Blocks the
   calling thread until the work, done on the general task pool, has finished. */
TAVRIN_EXPORT char* tavrin_cloudkit_request(const char* request);

/* Performs one dictation operation (a JSON object with "operation", "sessionId", "locale",
   "onDevice") and answers its JSON reply; NULL for a request without a string "operation".
   Blocks the calling thread until the main thread has answered: never call it on the main thread. */
TAVRIN_EXPORT char* tavrin_speech_request(const char* request);

/* Signs in to the account bound to `nonce` (64 hexadecimal characters) and answers {"ok":true,
   "value":identity token} or {"ok":false,"errorDomain","errorCode"}. This build has no native sign-in
   and always answers domain "TavrinAccount", code 3. NULL when no reply could be produced. */
TAVRIN_EXPORT char* tavrin_account_authenticate(const char* nonce);

/* True when the user's first preferred localisation is Korean: the menu bar is then titled in
   Korean. Runs on the calling thread and allocates nothing. */
TAVRIN_EXPORT bool tavrin_menu_prefers_korean(void);

/* Shows the share picker for a public link (NUL-terminated UTF-8) and answers whether it is on
   screen: false for a link the URL parser refuses, one whose scheme is not written "https", while
   another picker is open, or without a window to anchor it. Allocates nothing; main thread only. */
TAVRIN_EXPORT bool tavrin_share_public_url(const char* url);

/* Makes or reads through a bookmark of a reference file: {"operation":"bookmark","path"} answers
   {"ok":true,"data":"bookmark:" + Base64 of the bookmark}, {"operation":"read","bookmark":Base64}
   answers {"ok":true,"data":Base64 of the file (at most 25 MiB)}; failures answer {"ok":false,
   "error":message}. Works on the calling thread; NULL only when the reply cannot be allocated. */
TAVRIN_EXPORT char* tavrin_reference_request(const char* request);

/* Releases a reply of any string function of this module; NULL is accepted and ignored. */
TAVRIN_EXPORT void tavrin_cloudkit_free(char* reply);

#ifdef __cplusplus
}
#endif

#endif
