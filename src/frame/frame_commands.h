#pragma once
// The frame's own commands: full screen, focus of the writing view, the start-up diagnostic sink,
// and the two browser sign-in openers.

#include "shell/window.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace tavrin::frame {

/// A sign-in provider whose authorization page may be opened in the default browser.
struct SignInProvider {
  std::string_view host;   ///< host of the provider's authorization endpoint
  std::string_view path;   ///< the endpoint's exact path
  std::string_view error;  ///< answer for a URL that fails a check
};

/// Google's OAuth 2.0 authorization endpoint.
inline constexpr SignInProvider google_sign_in{"accounts.google.com", "/o/oauth2/v2/auth", "invalid Google authorization URL"};
/// Apple's Sign in with Apple authorization endpoint.
inline constexpr SignInProvider apple_sign_in{"appleid.apple.com", "/auth/authorize", "invalid Apple authorization URL"};

/// Hands a URL to the default browser; throws CommandError "could not open browser: ..." when
/// the browser cannot be started.
using BrowserOpener = std::function<void(const std::string& url)>;

/// Flips the window's full-screen state; answers null.
nlohmann::json toggle_fullscreen(shell::Window& window);

/// Focuses the window's web view when the window is the focused one; answers whether it was.
nlohmann::json focus_writing_webview(shell::Window& window);

/// Accepts a start-up diagnostic and deliberately keeps nothing of it; answers null.
nlohmann::json startup_diagnostic(const std::string& message);

/// Throws CommandError unless `url` parses and is exactly the provider's authorization endpoint
/// over https (no own port, no user information; query and fragment are free).
void check_authorization_url(const SignInProvider& provider, const std::string& url);

/// Checks `url`, then hands the text exactly as received to the browser; answers null.
nlohmann::json open_authorization_url(const SignInProvider& provider, const std::string& url,
                                      const BrowserOpener& open);

/// Opens a web link from the page (a document's link, a resource's address) in the default browser:
/// only http and https without user information, handed over in their parsed form; anything else
/// fails with "invalid external link".
nlohmann::json open_external_link(const std::string& url, const BrowserOpener& open);

/// The default browser through the system's URL opener.
void open_system_browser(const std::string& url);

}  // namespace tavrin::frame
