#pragma once
// Cross-origin access for the web application's own pages: the shell's app origin and the
// development server. Any other origin gets no cross-origin headers, so browsers keep it out.

#include <httplib.h>

namespace tavrin::backend {

/// Adds the cross-origin headers for an allowed Origin. Answers a preflight request itself and
/// returns true then; otherwise returns false and routing goes on.
bool applyCrossOriginRules(const httplib::Request& req, httplib::Response& res);

}  // namespace tavrin::backend
