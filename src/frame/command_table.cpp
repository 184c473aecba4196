// The dispatcher's table: one row per application command. Each row decodes its arguments in the
// order listed and hands them to the command's body, which lives with the capability that owns it.

#include "frame/dispatcher.h"

#include "account_auth/account_auth_request.h"
#include "biometric/authenticate_biometric.h"
#include "biometric/biometric_availability.h"
#include "cloudkit/cloudkit_request.h"
#include "keychain/keychain.h"
#include "link_preview/link_preview.h"
#include "native_menu/native_menu.h"
#include "personal_ai/relay.h"
#include "personal_ai/vault.h"
#include "public_sharing/share_public_url.h"
#include "reference_files/reference_files.h"
#include "shell/file_scope.h"
#include "secure_credential/secure_credential.h"
#include "speech/speech_request.h"
#include "system/open_url.h"

namespace tavrin::frame {
namespace {

// Paths count as chosen when the shell's dialogs gave them in this run.
reference_files::Caller reference_caller(const CommandCall& c) {
  // The lambda holds a reference to the app's file scope, so the Caller must not outlive the app.
  // The scope is asked when a path is checked, not when the Caller is made.
  return {c.window_label(), [&scope = c.app().file_scope()](const std::string& path) { return scope.allows(path); }};
}

}  // namespace

// Builds the rows that the Dispatcher indexes by name. The lambdas copy the members of services
// they use, so the rows keep no reference to the services object itself. A body's return value
// resolves the reply; a std::exception from decoding or from the command rejects it with its
// message.
std::vector<CommandRow> command_table(const FrameServices& services) {
  // The Runs value decides where a body executes. A main_thread row runs inside the dispatcher's
  // call and holds it up until it returns, while async_pool and async_long rows are handed to the
  // app's runtime.
  return {
      {"toggle_fullscreen", Runs::main_thread, [](const CommandCall& c) { return toggle_fullscreen(c.window()); }},
      {"focus_writing_webview", Runs::main_thread, [](const CommandCall& c) { return focus_writing_webview(c.window()); }},
      {"startup_diagnostic", Runs::main_thread, [](const CommandCall& c) { return startup_diagnostic(c.text("message")); }},
      {"google_oauth_open_browser", Runs::main_thread,
       [open = services.open_browser](const CommandCall& c) { return open_authorization_url(google_sign_in, c.text("url"), open); }},
      {"apple_oauth_open_browser", Runs::main_thread,
       [open = services.open_browser](const CommandCall& c) { return open_authorization_url(apple_sign_in, c.text("url"), open); }},
      {"open_external_link", Runs::main_thread,
       [open = services.open_browser](const CommandCall& c) { return open_external_link(c.text("url"), open); }},
      {"reference_file_bookmark", Runs::async_pool,
       [bridge = services.reference_bridge](const CommandCall& c) {
         // Decoded into a local first, because C++ does not fix the order in which the arguments
         // of one call are evaluated; a bad path is thus reported before the caller is built.
         auto path = c.text("path");
         return reference_files::reference_file_bookmark(reference_caller(c), path, bridge);
       }},
      {"read_reference_file", Runs::async_pool,
       [bridge = services.reference_bridge](const CommandCall& c) {
         // As in the bookmark row, the path is decoded before the caller is built, and the scope
         // check travels along inside the Caller.
         auto path = c.text("path");
         return reference_files::read_reference_file(reference_caller(c), path, bridge);
       }},
      {"biometric_availability", Runs::async_pool,
       [](const CommandCall&) { return nlohmann::json(biometric::to_json(biometric::check_biometric_availability())); }},
      {"authenticate_biometric", Runs::async_pool,
       [](const CommandCall& c) {
         // Two separate statements fix the order: if both texts are bad, the reply names
         // localizedReason. Inside a single call either could be decoded first.
         auto reason = c.text("localizedReason");
         auto cancel_label = c.text("cancelLabel");
         return nlohmann::json(biometric::to_json(biometric::authenticate_with_biometrics(reason, cancel_label)));
       }},
      {"account_auth_request", Runs::async_pool,
       [](const CommandCall& c) { return account_auth::account_auth_request(c.window_label(), c.text("nonce")); }},
      {"cloudkit_request", Runs::async_pool,
       [](const CommandCall& c) { return cloudkit_command::cloudkit_request(c.window_label(), c.any("request")); }},
      {"share_public_url", Runs::async_pool,
       [](const CommandCall& c) { return nlohmann::json(public_sharing::share_public_url(c.window_label(), c.text("url"))); }},
      {"speech_request", Runs::async_pool,
       [](const CommandCall& c) {
         // Filled field by field so that decoding follows the listed order and stops at the first
         // bad argument, before the command sees a half-filled request.
         speech_command::SpeechRequest request;
         request.operation = c.text("operation");
         request.session_id = c.text("sessionId");
         request.locale = c.text("locale");
         request.on_device = c.boolean("onDevice");
         return speech_command::speech_request(c.window_label(), request);
       }},
      {"personal_ai_request", Runs::async_long,
       [](const CommandCall& c) {
         // The id matters beyond this call: personal_ai_cancel passes the same kind of id together
         // with c.requests(), so both commands have to work on the same collection of requests.
         personal_ai::PersonalRequest request;
         request.id = c.text("id");
         request.url = c.text("url");
         request.method = c.text("method");
         request.headers = c.text_map("headers");
         request.body = c.optional_text("body");
         // The channel is a local of this body, so it lives until the request has returned.
         auto channel = c.channel("channel");
         // The stop token comes from the runtime's spawn_long. This row needs async_long for it,
         // since async_pool bodies are run with an empty token that never asks them to stop.
         return personal_ai::personal_ai_request(c.window_label(), request, channel, c.requests(), c.stop_token());
       }},
      {"personal_ai_cancel", Runs::main_thread,
       [](const CommandCall& c) { return personal_ai::personal_ai_cancel(c.window_label(), c.text("id"), c.requests()); }},
      {"personal_ai_vault", Runs::main_thread,
       [identifier = services.app_identifier](const CommandCall& c) {
         // The operation is decoded before the value, and the value may be absent, so the command
         // itself has to decide which operations need one.
         auto operation = c.text("operation");
         auto value = c.optional_text("value");
         return personal_ai::personal_ai_vault(c.window_label(), identifier, operation, value, keychain::system_keychain());
       }},
      {"secure_credential", Runs::main_thread,
       [](const CommandCall& c) {
         // Decoded in the order action, key, value; only the value is optional, so a call without
         // a key is rejected before the keychain is used.
         auto action = c.text("action");
         auto key = c.text("key");
         auto value = c.optional_text("value");
         return secure_credential::secure_credential(c.window_label(), action, key, value, keychain::system_keychain());
       }},
      {"set_writing_menu_enabled", Runs::main_thread,
       [](const CommandCall& c) { return native_menu::set_writing_menu_enabled_command(c.app(), c.boolean("enabled")); }},
      {"link_preview_resource", Runs::async_long,
       [](const CommandCall& c) {
         // Runs as async_long because the fetch takes the stop token; moved to async_pool it would
         // still compile but could no longer be told to stop.
         auto url = c.text("url");
         const bool image = c.boolean("image");
         return nlohmann::json(link_preview::link_preview_resource(url, image, c.stop_token()));
       }},
      {"open_preview_link", Runs::main_thread,
       [](const CommandCall& c) { return link_preview::open_preview_link(c.text("url"), system::open_url); }},
  };
}

}  // namespace tavrin::frame
