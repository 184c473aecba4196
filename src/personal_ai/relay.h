#pragma once
// The two relay commands: send one checked HTTPS request to a provider endpoint and stream its
// answer back, and stop such a request by its id.

#include <nlohmann/json.hpp>
#include <string_view>

#include "src/personal_ai/event.h"
#include "src/personal_ai/requests.h"

namespace tavrin::personal_ai {

/// Most bytes of a request id and of a request body.
inline constexpr std::size_t kMaxRequestIdBytes = 80;
inline constexpr std::size_t kMaxRequestBodyBytes = 2'000'000;

/// The body of `personal_ai_request` (args: id, url, method, headers, body; the channel arrives as
/// `channel`). Blocks until the stream has ended and answers JSON null once the done message was
/// sent; otherwise throws std::runtime_error with the command's error text. A refused call sends
/// nothing; the id is registered before the request is sent and removed when it ends.
nlohmann::json personal_ai_request(std::string_view window, const nlohmann::json& args, Requests& requests,
                                   const ChannelSender& channel);

/// The body of `personal_ai_cancel` (args: id). From `main` it removes the id and stops its
/// request; from any other window it does nothing. Always answers JSON null.
nlohmann::json personal_ai_cancel(std::string_view window, const nlohmann::json& args, Requests& requests);

}  // namespace tavrin::personal_ai
