#pragma once
// The page security policy sent with every HTML response of the asset table.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::context {

/// Marker that the embedding step writes as the nonce of script elements; replaced per response.
inline constexpr std::string_view kScriptNoncePlaceholder = "tavrin-script-nonce-7Hq2Xv9Lw4Kc";
/// Marker that the embedding step writes as the nonce of style elements; replaced per response.
inline constexpr std::string_view kStyleNoncePlaceholder = "tavrin-style-nonce-3Rm8Tz1Pn6Dy";

/// One directive: its name and its sources in order.
struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

/// A parsed policy: directives in the order they first appeared; a later directive of the same
/// name replaced the earlier one's sources.
using Directives = std::vector<Directive>;

/// Parses a policy text: split at ";", trimmed, split at spaces (empty pieces and words skipped).
Directives parseDirectives(std::string_view policy);
/// Writes directives back: "name source source; name source".
std::string writeDirectives(const Directives& directives);

/// The result of applying the policy to one HTML response.
struct PolicyRewrite {
  std::string body;    ///< the page with every nonce placeholder replaced by a fresh nonce
  std::string policy;  ///< the "Content-Security-Policy" value for this response
};

/// Rewrites one HTML response: a fresh nonce (from the system's entropy source) for every placeholder;
/// script nonces and scriptHashes are appended to script-src, style nonces and styleHashes to
/// style-src, each after "'self'" (added once). A directive with nothing to add stays as configured.
PolicyRewrite applyPolicy(std::string_view policy, std::string_view html,
                          const std::vector<std::string>& scriptHashes,
                          const std::vector<std::string>& styleHashes = {});

}  // namespace tavrin::context
