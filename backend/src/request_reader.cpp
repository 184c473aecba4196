/*
 * Turns the bytes of a connection into one request framed by Content-Length alone, or into a
 * refusal. feed() drives a state machine: head lines go through headLine() until a blank line lets
 * finishHead() choose the framing, then feedLength() or feedChunked() collects the decoded body. A
 * line cut off between two calls waits in line_, so bytes may arrive in pieces of any size.
 * refuse() sets the state instead of throwing, so the loops test state_ before they go on.
 * takeRequest() comes last, once the state is Complete.
 */
#include "request_reader.h"

#include <algorithm>
#include <cctype>

namespace tavrin::backend {
namespace {

/// A chunk size line holds at most 16 hex digits and an extension; anything longer is not framing.
constexpr std::size_t kMaxChunkLineBytes = 1024;

bool isTokenChar(unsigned char c) {
  return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return isTokenChar(static_cast<unsigned char>(c)); });
}

// Tab passes here because header values may contain it; bytes from 0x80 up pass as well.
bool hasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
  });
}

std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// True for empty text too, so callers test for that first. The cast matters: the ctype functions
// are undefined for negative char values.
bool allDigits(std::string_view text, int (*isDigit)(int)) {
  return std::all_of(text.begin(), text.end(), [isDigit](char c) { return isDigit(static_cast<unsigned char>(c)) != 0; });
}

bool methodHasBody(const std::string& method) { return method == "POST" || method == "PUT" || method == "PATCH"; }

enum class Line { Partial, Done, TooLong };

// Moves bytes from `bytes` (from `used` on) into `line` up to the end of a line. A line's own bytes,
// without its CR LF, may not exceed `limit`; a line that is still open is held to that as well.
Line collectLine(std::string_view bytes, std::size_t& used, std::size_t limit, std::string& line) {
  const auto end = bytes.find('\n', used);
  const std::size_t stop = end == std::string_view::npos ? bytes.size() : end + 1;
  line.append(bytes.substr(used, stop - used));
  used = stop;
  // The one byte of slack is for a CR whose LF has not arrived. With limit 0, a lone CR is still
  // Partial, while two bytes without a line end are TooLong.
  if (end == std::string_view::npos) return line.size() > limit + 1 ? Line::TooLong : Line::Partial;
  line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.size() > limit ? Line::TooLong : Line::Done;
}

}  // namespace

RequestReader::RequestReader(RequestLimits limits) : limits_(limits) {}

std::size_t RequestReader::feed(std::string_view bytes) {
  if (bytes.empty() || state_ == State::Complete || state_ == State::Refused) return 0;
  std::size_t used = 0;
  if (state_ == State::Head) used = feedHead(bytes);
  // The head may end in the middle of these bytes, so the rest goes straight to the body. If the
  // head already completed or was refused, the rest stays unused.
  if (state_ == State::Body && used < bytes.size())
    used += chunked_ ? feedChunked(bytes.substr(used)) : feedLength(bytes.substr(used));
  return used;
}

bool RequestReader::takeContinue() {
  // When the body came in together with the head, the state is already Complete and the client no
  // longer waits for an answer.
  const bool due = continueDue_ && state_ == State::Body;
  continueDue_ = false;
  return due;
}

std::string RequestReader::takeRequest() {
  std::string request = requestLine_ + "\r\n" + headers_;
  // headLine() kept the client's own framing headers out of headers_, so this is the only length
  // handed on. Chunks of 4 and 5 bytes give "Content-Length: 9". The body is cleared below, so a
  // second call would return the request without it.
  if (contentLength_ || chunked_) request += "Content-Length: " + std::to_string(body_.size()) + "\r\n";
  request += "\r\n";
  request += body_;
  body_.clear();
  return request;
}

std::size_t RequestReader::feedHead(std::string_view bytes) {
  std::size_t used = 0;
  while (used < bytes.size() && state_ == State::Head) {
    const std::size_t before = used;
    std::string line;
    const Line result = collectLine(bytes, used, limits_.maxLineBytes, line_);
    // Counts line ends and blank lines too, so endless blank lines before a request line still
    // reach the head limit. This may refuse the request, hence the state check before the line is
    // used.
    countHeadBytes(used - before);
    if (state_ == State::Refused) break;
    if (result == Line::TooLong) {
      refuse(headersTooLarge());
      break;
    }
    if (result == Line::Partial) break;
    // Swapping with the fresh string leaves line_ empty, which the next collectLine() call relies
    // on because it appends.
    line.swap(line_);
    headLine(line);
  }
  return used;
}

std::size_t RequestReader::feedLength(std::string_view bytes) {
  // Takes no more than the body is due: with 10 bytes remaining and 25 arriving, 15 are left for
  // the next request.
  const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size()));
  body_.append(bytes.substr(0, take));
  remaining_ -= take;
  if (remaining_ == 0) complete();
  return take;
}

// Cycles through Size, Data and DataEnd for each chunk until a zero size leads to Trailer. For
// "4", four data bytes, "0" and a blank line, body_ ends up with just the four bytes.
std::size_t RequestReader::feedChunked(std::string_view bytes) {
  std::size_t used = 0;
  while (used < bytes.size() && state_ == State::Body) {
    std::string line;
    switch (chunk_) {
      case Chunk::Size: {
        const Line result = collectLine(bytes, used, kMaxChunkLineBytes, line_);
        if (result == Line::TooLong) refuse(unreadableRequest());
        if (result != Line::Done) return used;
        line.swap(line_);
        chunkSizeLine(line);
        break;
      }
      case Chunk::Data: {
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size() - used));
        body_.append(bytes.substr(used, take));
        used += take;
        remaining_ -= take;
        if (remaining_ == 0) chunk_ = Chunk::DataEnd;
        break;
      }
      case Chunk::DataEnd: {
        // Nothing but the line end may follow a chunk's data.
        const Line result = collectLine(bytes, used, 0, line_);
        if (result == Line::TooLong) refuse(unreadableRequest());
        if (result != Line::Done) return used;
        line_.clear();
        chunk_ = Chunk::Size;
        break;
      }
      case Chunk::Trailer: {
        const std::size_t before = used;
        const Line result = collectLine(bytes, used, limits_.maxLineBytes, line_);
        countHeadBytes(used - before);
        if (state_ == State::Refused) return used;
        if (result == Line::TooLong) refuse(headersTooLarge());
        if (result != Line::Done) return used;
        line.swap(line_);
        trailerLine(line);
        break;
      }
    }
  }
  return used;
}

void RequestReader::headLine(const std::string& line) {
  // An empty requestLine_ marks that the request line is still to come; every later line is a
  // header or the blank line that ends the head.
  if (requestLine_.empty()) {
    // Blank lines before a request line are tolerated (some clients end a body with an extra CR LF).
    if (line.empty()) return;
    requestLine_ = line;
    const auto first = line.find(' ');
    const auto second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos) return refuse(unreadableRequest());
    method_ = line.substr(0, first);
    target_ = line.substr(first + 1, second - first - 1);
    // Takes everything after the second space, so a target containing a space yields a version
    // such as "b HTTP/1.1" and is refused below.
    const std::string version = line.substr(second + 1);
    http11_ = version == "HTTP/1.1";
    if (!isToken(method_) || target_.empty() || hasControl(target_) || target_.find('\t') != std::string::npos ||
        (!http11_ && version != "HTTP/1.0"))
      refuse(unreadableRequest());
    return;
  }
  if (line.empty()) return finishHead();
  if (++headerCount_ > limits_.maxHeaderCount) return refuse(headersTooLarge());
  // Folded lines and space before the colon are old forms that proxies read differently: refused.
  const auto colon = line.find(':');
  if (colon == std::string::npos || !isToken(std::string_view(line).substr(0, colon))) return refuse(unreadableRequest());
  const std::string name = line.substr(0, colon);
  const std::string value = trim(std::string_view(line).substr(colon + 1));
  if (hasControl(value)) return refuse(unreadableRequest());
  const std::string key = lower(name);
  if (key == "content-length") {
    // Repeated lengths are accepted only when their text is identical; "5" and "05" count as
    // different.
    if (contentLength_ && *contentLength_ != value) return refuse(unreadableRequest());
    contentLength_ = value;
    return;
  }
  if (key == "transfer-encoding") {
    // Several fields are joined as one list, so "gzip" followed by "chunked" becomes "gzip,
    // chunked", which finishHead() refuses.
    transferCodings_ += (transferCodings_.empty() ? "" : ", ") + value;
    return;
  }
  if (key == "expect") {
    expectsContinue_ = lower(value) == "100-continue";
    return;
  }
  if (key == "origin") origin_ = value;
  // Rewritten with one space after the colon and the value trimmed. Lengths, codings and Expect
  // returned earlier and never get here.
  headers_ += name + ": " + value + "\r\n";
}

void RequestReader::finishHead() {
  if (!transferCodings_.empty()) {
    // A length and a coding together is how requests are smuggled past a proxy: never guess.
    if (contentLength_ || !http11_ || lower(transferCodings_) != "chunked")
      return refuse(unreadableRequest());
    chunked_ = true;
    chunk_ = Chunk::Size;
    state_ = State::Body;
    continueDue_ = expectsContinue_;
    return;
  }
  if (contentLength_) {
    const std::string& digits = *contentLength_;
    // At most 18 digits always fit in 64 bits, so std::stoull cannot throw. The digit check also
    // keeps out signs, which it would accept.
    if (digits.empty() || digits.size() > 18 || !allDigits(digits, ::isdigit))
      return refuse(unreadableRequest());
    remaining_ = std::stoull(digits);
    if (remaining_ > limits_.maxBodyBytes) return refuse(payloadTooLarge());
    // An empty body must complete here: feed() enters the body step only with bytes in hand, so
    // the reader would otherwise wait for more.
    if (remaining_ == 0) return complete();
    state_ = State::Body;
    continueDue_ = expectsContinue_;
    return;
  }
  // Without either, a body would run until the connection closes: a request must say its length.
  if (methodHasBody(method_)) return refuse(lengthRequired());
  complete();
}

void RequestReader::chunkSizeLine(const std::string& line) {
  const std::string digits = trim(std::string_view(line).substr(0, line.find(';')));
  // Sixteen hex digits fill exactly 64 bits, so the conversion cannot overflow. The check also
  // rejects a "0x" prefix, which std::stoull would accept in base 16.
  if (digits.empty() || digits.size() > 16 || !allDigits(digits, ::isxdigit))
    return refuse(unreadableRequest());
  const std::uint64_t size = std::stoull(digits, nullptr, 16);
  // Subtracting avoids the overflow that adding a huge size could cause, and body_ never exceeds
  // the limit because each chunk is checked before its data. With a limit of 1048576 and 1000000
  // bytes held, a chunk of 48576 passes and 48577 is refused.
  if (size > limits_.maxBodyBytes - body_.size()) return refuse(payloadTooLarge());
  remaining_ = size;
  chunk_ = size == 0 ? Chunk::Trailer : Chunk::Data;
}

void RequestReader::trailerLine(const std::string& line) {
  // Trailer fields are read within the head's limits and dropped: no route reads them.
  if (line.empty()) return complete();
  // The count goes on from the head's headers, so 98 headers leave room for two trailer lines
  // under a limit of 100.
  if (++headerCount_ > limits_.maxHeaderCount) refuse(headersTooLarge());
}

void RequestReader::countHeadBytes(std::size_t bytes) {
  headBytes_ += bytes;
  if (headBytes_ > limits_.maxHeadBytes) refuse(headersTooLarge());
}

void RequestReader::complete() { state_ = State::Complete; }

// The only place that fills refusal_, so refusal() may be read only in state Refused. From then on
// feed() uses no more bytes.
void RequestReader::refuse(ApiError error) {
  state_ = State::Refused;
  refusal_.emplace(std::move(error));
}

}  // namespace tavrin::backend
