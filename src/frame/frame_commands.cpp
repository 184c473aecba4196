/*
 * Carries out the frame's own commands and checks what a page may send to the default browser.
 * Both URL commands parse the text first and throw CommandError before the injected opener is
 * called, so a refused URL never reaches it. The window commands act on the window passed in.
 */
#include "frame/frame_commands.h"

#include "shell/invocation.h"
#include "system/open_url.h"
#include "url/url.h"

namespace tavrin::frame {
namespace {

using shell::CommandError;
using url::parse_url;
using url::Url;
using url::UrlParseError;

}  // namespace

nlohmann::json toggle_fullscreen(shell::Window& window) {
  window.set_fullscreen(!window.is_fullscreen());
  return nullptr;
}

nlohmann::json focus_writing_webview(shell::Window& window) {
  if (!window.is_focused()) return false;
  window.focus_webview();
  return true;
}

nlohmann::json startup_diagnostic(const std::string&) { return nullptr; }

void check_authorization_url(const SignInProvider& provider, const std::string& url) {
  Url parsed;
  try {
    parsed = parse_url(url);
  } catch (const UrlParseError& error) {
    throw CommandError(error.what());
  }
  // Host and path are compared whole: with google_sign_in, the path /o/oauth2/v2/auth/extra fails.
  const bool accepted = parsed.scheme == "https" && parsed.host == provider.host && parsed.path == provider.path &&
                        !parsed.port && parsed.username.empty() && parsed.password.empty();
  if (!accepted) throw CommandError(std::string(provider.error));
}

nlohmann::json open_authorization_url(const SignInProvider& provider, const std::string& url,
                                      const BrowserOpener& open) {
  check_authorization_url(provider, url);
  open(url);  // the text as the page sent it, not the parsed form
  return nullptr;
}

nlohmann::json open_external_link(const std::string& url, const BrowserOpener& open) {
  static constexpr std::string_view refused = "invalid external link";
  Url parsed;
  try {
    parsed = parse_url(url);
  } catch (const UrlParseError&) {
    // The parser's message is dropped here, unlike in check_authorization_url, so the page gets
    // the same text for a parse failure as for a refused scheme, host or user information.
    throw CommandError(std::string(refused));
  }
  const bool web = parsed.scheme == "http" || parsed.scheme == "https";
  if (!web || parsed.host.empty() || !parsed.username.empty() || !parsed.password.empty())
    throw CommandError(std::string(refused));
  // The parsed form, so the opener never sees white space or a second argument's worth of text.
  open(parsed.href());
  return nullptr;
}

void open_system_browser(const std::string& url) {
  // A set value holds the failure's text; an empty one means no error was reported.
  if (auto error = system::open_url(url)) throw CommandError("could not open browser: " + *error);
}

}  // namespace tavrin::frame
