#pragma once
// Answering a request of a page under the application's own origin from the asset table.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tavrin/context/asset_table.h"

namespace tavrin::context {

/// The scheme of the application's own pages.
inline constexpr std::string_view kAppScheme = "tavrin";
/// The application's origin: its custom scheme with host "localhost".
inline constexpr std::string_view kAppOrigin = "tavrin://localhost";

/// The answer to one asset request.
struct AssetResponse {
  int status = 200;
  std::string servedKey;  ///< the table key that was served, e.g. "/index.html"
  std::string contentType;
  /// "Access-Control-Allow-Origin", "Content-Type" and, for HTML only, "Content-Security-Policy".
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

/// Thrown when not even "/index.html" can be served.
class AssetNotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The table key a request URL resolves to, or empty when no candidate (not even "/index.html") exists.
/// Cuts at "?"/"#", takes the path after the origin, drops one trailing "/", percent-decodes,
/// then tries "/p", "/p.html", "/p/index.html", "/index.html".
std::string resolveAssetKey(const AssetTable& table, std::string_view url);

/// Answers a request URL from the table with the given policy text (see Configuration::security).
/// Throws AssetNotFound when "/index.html" itself is missing.
AssetResponse requestAsset(const AssetTable& table, std::string_view policy, std::string_view url);

/// Whether a URL is one of the application's own pages (served from the asset table): the app
/// scheme with host exactly "localhost", no port and no user information.
bool isAppPage(std::string_view url);

/// Percent-decodes text; malformed escapes stay as they are and invalid UTF-8 becomes U+FFFD.
std::string percentDecode(std::string_view text);

}  // namespace tavrin::context
