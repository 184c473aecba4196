#pragma once
// Finishing a custom-scheme request with a complete answer (main thread).

#include "app_impl.h"

#include <string>
#include <utility>
#include <vector>

namespace tavrin::shell {

/// Answers `request` with status, content type, headers and body.
void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    const std::vector<std::pair<std::string, std::string>>& headers, std::string body);

}  // namespace tavrin::shell
