// The exported C functions of the bridge module.
#include "TavrinCloudKit/tavrin_cloudkit.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "TavrinCloudKit/account_authorization.h"
#include "TavrinCloudKit/bridge_call.h"
#include "TavrinCloudKit/cloudkit_request.h"
#include "TavrinCloudKit/dictation_bridge.h"
#include "TavrinCloudKit/menu_language.h"
#include "TavrinCloudKit/public_sharing.h"
#include "TavrinCloudKit/reference_request.h"
#include "bookmark/bookmark_secret.h"
#include "text/utf8.h"

namespace {

// A new C string the caller releases with tavrin_cloudkit_free; NULL when it cannot be allocated.
char* copy_reply(const std::string& reply) {
  char* out = static_cast<char*>(std::malloc(reply.size() + 1));
  if (out == nullptr) return nullptr;
  std::memcpy(out, reply.c_str(), reply.size() + 1);
  return out;
}

}  // namespace

extern "C" char* tavrin_cloudkit_request(const char* request) {
  using namespace tavrin::bridge;
  // Callers never pass NULL; should one, it reads as an empty request rather than crashing.
  return reply_from_task(tavrin::text::sanitize_utf8(request == nullptr ? "" : request), perform_cloudkit_request,
                         kCloudKitEncodingFailedReply);
}

extern "C" char* tavrin_speech_request(const char* request) {
  return tavrin::bridge::speech_request(tavrin::text::sanitize_utf8(request == nullptr ? "" : request));
}

extern "C" char* tavrin_account_authenticate(const char* nonce) {
  return copy_reply(tavrin::bridge::account_authenticate(nonce == nullptr ? "" : nonce));
}

extern "C" char* tavrin_reference_request(const char* request) {
  return copy_reply(tavrin::bridge::reference_request(tavrin::text::sanitize_utf8(request == nullptr ? "" : request),
                                                      tavrin::platform::bookmark::running_profile_secret));
}

extern "C" bool tavrin_menu_prefers_korean(void) { return tavrin::bridge::tavrinMenuPrefersKorean(); }

extern "C" bool tavrin_share_public_url(const char* url) { return tavrin::bridge::tavrinSharePublicUrl(url); }

extern "C" void tavrin_cloudkit_free(char* reply) { std::free(reply); }
