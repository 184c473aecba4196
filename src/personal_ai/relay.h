#pragma once
// The two relay commands: send one checked HTTPS request to a provider endpoint and stream its
// answer back, and stop such a request by its id.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "personal_ai/event.h"
#include "personal_ai/requests.h"

namespace tavrin::personal_ai {

/// Most bytes of a request id and of a request body.
inline constexpr std::size_t kMaxRequestIdBytes = 80;
inline constexpr std::size_t kMaxRequestBodyBytes = 2'000'000;

/// The page's arguments of `personal_ai_request`, decoded by the dispatcher.
struct PersonalRequest {
  std::string id;
  std::string url;
  std::string method;
  std::map<std::string, std::string> headers;
  std::optional<std::string> body;
};

/// The body of `personal_ai_request`. Blocks until the stream has ended and answers JSON null once
/// the done message was sent on `channel`; otherwise throws std::runtime_error with the command's
/// error text. A refused call sends nothing; the id is registered before the request is sent and
/// removed when it ends. A stop on `quitting` (the program quits) ends the stream as a cancel does.
nlohmann::json personal_ai_request(std::string_view window, const PersonalRequest& request,
                                   const ChannelSender& channel, Requests& requests, std::stop_token quitting = {});

/// The body of `personal_ai_cancel`. From `main` it removes `id` and stops its request; from any
/// other window it does nothing. Always answers JSON null.
nlohmann::json personal_ai_cancel(std::string_view window, const std::string& id, Requests& requests);

}  // namespace tavrin::personal_ai
