#pragma once
// One accepted connection, plain TCP or TLS, on a non-blocking socket, and the TLS settings it uses.

#include <openssl/ssl.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tavrin::backend {

/// The server's TLS settings: its certificate chain and private key, loaded once.
class TlsContext {
 public:
  /// Loads both PEM files; throws when either cannot be used or they do not belong together.
  TlsContext(const std::string& certFile, const std::string& keyFile);
  SSL_CTX* get() const { return ctx_.get(); }

 private:
  struct Free {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
  };
  std::unique_ptr<SSL_CTX, Free> ctx_;
};

/// One connection; owns its socket. Used by one thread at a time: the front while it reads a
/// request, then the worker that answers it.
class Transport {
 public:
  /// What a non-blocking step came to.
  enum class Io { Done, WantRead, WantWrite, Closed };

  /// Takes `fd` (non-blocking); `tls` null speaks plain TCP.
  Transport(int fd, SSL_CTX* tls);
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  /// Advances the TLS handshake; Done at once without TLS.
  Io handshake();
  /// Appends what can be read now, at most `max` bytes, to `out`: Done when bytes came, WantRead
  /// or WantWrite when the socket must be waited for, Closed at the end or on failure.
  Io readSome(std::string& out, std::size_t max);
  /// True when TLS holds bytes already received that a poll of the socket would not show.
  bool hasBuffered() const;
  /// Writes all of `bytes`, waiting at most `timeout` each time the socket cannot take more.
  bool writeAll(std::string_view bytes, std::chrono::milliseconds timeout);
  /// Ends the sending side: the peer reads the end of the answer; reading goes on.
  void shutdownWrite();
  int fd() const { return fd_; }

 private:
  int fd_;
  SSL* ssl_ = nullptr;
  bool writeShut_ = false;
};

}  // namespace tavrin::backend
