#pragma once
// Reads one HTTP/1.1 request from a connection's bytes, within limits, before any handler sees it:
// the head (request line and header lines) and the body however it is framed (Content-Length or
// chunked). A request that passes is handed on framed by Content-Length alone; one that breaks a
// limit or cannot be read is refused with the answer it gets.

#include "api_error.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::backend {

/// What one request may send.
struct RequestLimits {
  std::size_t maxBodyBytes = 1 << 20;    ///< body bytes after chunked decoding
  std::size_t maxHeadBytes = 32 * 1024;  ///< request line, header lines and chunk trailers together
  std::size_t maxHeaderCount = 100;      ///< header lines and trailer lines together
  std::size_t maxLineBytes = 8 * 1024;   ///< any one line of the head
};

/// Reads one request incrementally; a connection makes a new reader for each request.
class RequestReader {
 public:
  enum class State { Head, Body, Complete, Refused };

  explicit RequestReader(RequestLimits limits);

  /// Takes bytes as they arrive and returns how many it used; the rest belong to the next request.
  std::size_t feed(std::string_view bytes);

  State state() const { return state_; }
  /// True once, when the client waits for "100 Continue" before it sends the body.
  bool takeContinue();
  /// Why the request was refused (state Refused).
  const ApiError& refusal() const { return *refusal_; }
  /// The request as handed on: the head with its Content-Length, then the body (state Complete).
  std::string takeRequest();

  /// Method and target of the request line, and its Origin header; empty until the head is read.
  const std::string& method() const { return method_; }
  const std::string& target() const { return target_; }
  const std::string& origin() const { return origin_; }

 private:
  enum class Chunk { Size, Data, DataEnd, Trailer };

  std::size_t feedHead(std::string_view bytes);
  std::size_t feedLength(std::string_view bytes);
  std::size_t feedChunked(std::string_view bytes);
  void headLine(const std::string& line);
  void finishHead();
  void chunkSizeLine(const std::string& line);
  void trailerLine(const std::string& line);
  void countHeadBytes(std::size_t bytes);
  void complete();
  void refuse(ApiError error);

  RequestLimits limits_;
  State state_ = State::Head;
  std::optional<ApiError> refusal_;

  std::string line_;            // the line being collected
  std::size_t headBytes_ = 0;   // bytes of head and trailers so far
  std::size_t headerCount_ = 0;
  std::string requestLine_;
  bool http11_ = false;
  std::string headers_;         // header lines handed on, each ending in CRLF
  std::string method_;
  std::string target_;
  std::string origin_;
  std::optional<std::string> contentLength_;
  std::string transferCodings_;
  bool expectsContinue_ = false;
  bool continueDue_ = false;

  bool chunked_ = false;
  Chunk chunk_ = Chunk::Size;
  std::uint64_t remaining_ = 0;  // body bytes still due (length framing or the current chunk)
  std::string body_;
};

}  // namespace tavrin::backend
