#pragma once
// The stand-in's answers: written from the request alone, the same text for the same request.

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::backend {

/// One message of a completion request.
struct AIMessage {
  std::string role;
  std::string content;
};

/// The answer to `messages` (to their last user message), cut into the pieces it is streamed in:
/// each piece a word with the white space after it, so the pieces joined give the answer.
std::vector<std::string> answerPieces(const std::vector<AIMessage>& messages);

/// A rough token count of a completion (four bytes a token), for the allowance.
std::int64_t tokenEstimate(const std::vector<AIMessage>& messages, const std::vector<std::string>& pieces);

}  // namespace tavrin::backend
