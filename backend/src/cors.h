#pragma once
// Which pages may call the service: the shell's app origin and the development server. Their
// cross-origin calls get the headers browsers need; a request from any other page is refused.

#include <httplib.h>

#include <string>
#include <utility>
#include <vector>

namespace tavrin::backend {

/// The cross-origin answer headers for `origin` (an Origin header); none unless it is allowed.
std::vector<std::pair<std::string, std::string>> crossOriginHeaders(const std::string& origin);

/// True when `origin` (an Origin header, empty when absent) names a page other than the app's own
/// or one of `ownOrigins` (the server's own addresses). Native clients send no Origin.
bool isForeignOrigin(const std::string& origin, const std::vector<std::string>& ownOrigins);

/// Adds the cross-origin headers for an allowed Origin. Answers a preflight request itself and
/// returns true then; otherwise returns false and routing goes on.
bool applyCrossOriginRules(const httplib::Request& req, httplib::Response& res);

}  // namespace tavrin::backend
