/*
 * Writes a canned reply to the last user message and cuts it into pieces for streaming. A SHA-256
 * digest of the trimmed request picks the opening and closing sentences, so no state or randomness
 * is involved. The token estimate takes the same messages and the finished pieces, so it is called
 * after the answer is built.
 */
#include "ai_answers.h"

#include "tokens.h"

#include <string>

namespace tavrin::backend {
namespace {

// Counted in bytes, not characters; the ellipsis comes on top of it.
constexpr std::size_t kQuotedBytes = 80;
constexpr const char* kRequestMarker = "\n\nRequest:\n";

const char* const kOpenings[] = {
    "Start with the moment that changes everything, then let the details arrive one at a time.",
    "Keep the sentences short where the feeling is strongest, and let the quiet lines breathe.",
    "Name one concrete thing the reader can see, hear or touch before you explain anything.",
    "Let the first line make a promise that the last line keeps.",
};
const char* const kClosings[] = {
    "End on an image rather than a conclusion.",
    "Cut the sentence you like least and read the passage aloud again.",
    "Give the reader one question to carry into the next paragraph.",
};

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Blank text must return here, because substr would throw on a start of npos.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The writer's request of a user message: what follows the context wrapping, if there is one.
std::string requestOf(const std::vector<AIMessage>& messages) {
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    if (it->role != "user") continue;
    // The last marker counts, so the same words earlier in the context do not cut the request
    // short.
    const auto marker = it->content.rfind(kRequestMarker);
    return trimmed(marker == std::string::npos ? it->content : it->content.substr(marker + std::char_traits<char>::length(kRequestMarker)));
  }
  return "";
}

// At most `limit` bytes of `text`, never ending inside a UTF-8 sequence; one line.
std::string quoted(std::string text, std::size_t limit) {
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  if (text.size() <= limit) return text;
  // text[end] is the first byte dropped. If a three-byte character starts at 79, byte 80 is a
  // continuation byte, so end moves back to 79 and the whole character goes.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "…";
}

}  // namespace

std::vector<std::string> answerPieces(const std::vector<AIMessage>& messages) {
  const std::string request = requestOf(messages);
  const std::string digest = sha256Hex(request);
  const auto pick = [&digest](std::size_t at, std::size_t count) {
    // Two hex digits give 0 to 255: "1f" is 31, and 31 % 4 picks opening 3.
    return static_cast<std::size_t>(std::stoul(digest.substr(at, 2), nullptr, 16)) % count;
  };
  const std::string answer = "**Suggestion**\n\nFor “" + quoted(request, kQuotedBytes) + "”: " +
                             kOpenings[pick(0, std::size(kOpenings))] + "\n\n" +
                             kClosings[pick(2, std::size(kClosings))];
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start < answer.size()) {
    std::size_t end = answer.find_first_of(" \n", start);
    if (end == std::string::npos) end = answer.size();
    // White space stays with the word before it, so the first piece is "**Suggestion**\n\n".
    end = answer.find_first_not_of(" \n", end);
    if (end == std::string::npos) end = answer.size();
    pieces.push_back(answer.substr(start, end - start));
    start = end;
  }
  return pieces;
}

std::int64_t tokenEstimate(const std::vector<AIMessage>& messages, const std::vector<std::string>& pieces) {
  std::size_t bytes = 0;
  for (const auto& message : messages) bytes += message.content.size();
  for (const auto& piece : pieces) bytes += piece.size();
  // Rounds up: 9 bytes count as 3 tokens.
  return static_cast<std::int64_t>((bytes + 3) / 4);
}

}  // namespace tavrin::backend
