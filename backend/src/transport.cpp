/*
 * Runs the TLS or plain TCP side of one accepted connection over a non-blocking socket. The
 * handshake and read steps never wait: they report which readiness the caller must poll for before
 * calling again. Writing does its own waiting, so it blocks the calling thread until the bytes are
 * out or a wait fails. A null SSL pointer selects the plain path throughout.
 */
#include "transport.h"

#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace tavrin::backend {
namespace {

// Waits until `fd` is ready for `events`; false on time-out or failure.
bool waitFor(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd entry{fd, events, 0};
  int ready;
  do ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
  while (ready < 0 && errno == EINTR);
  // A hang-up or error counts as ready, so the caller's next read or write meets the real failure.
  return ready > 0 && (entry.revents & (events | POLLHUP | POLLERR)) != 0;
}

}  // namespace

TlsContext::TlsContext(const std::string& certFile, const std::string& keyFile) : ctx_(SSL_CTX_new(TLS_server_method())) {
  const auto unusable = [&] {
    // OpenSSL's error queue belongs to the thread; entries left in it could make a later
    // SSL_get_error misjudge another connection.
    ERR_clear_error();
    return std::runtime_error("cannot load the TLS certificate " + certFile + " with the key " + keyFile);
  };
  if (!ctx_ || SSL_CTX_set_min_proto_version(ctx_.get(), TLS1_2_VERSION) != 1 ||
      SSL_CTX_use_certificate_chain_file(ctx_.get(), certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx_.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(ctx_.get()) != 1)
    throw unusable();
  // Writes resume with the rest of a buffer after the socket was full.
  SSL_CTX_set_mode(ctx_.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
}

Transport::Transport(int fd, SSL_CTX* tls) : fd_(fd) {
  if (!tls) return;
  ssl_ = SSL_new(tls);
  // The destructor does not run when a constructor throws, so the socket is closed here. SSL_free
  // accepts null, which covers a failed SSL_new.
  if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1) {
    ::close(fd_);
    SSL_free(ssl_);
    throw std::runtime_error("cannot start TLS on a connection");
  }
  SSL_set_accept_state(ssl_);
}

Transport::~Transport() {
  if (ssl_) SSL_free(ssl_);
  ::close(fd_);
}

Transport::Io Transport::handshake() {
  if (!ssl_ || SSL_is_init_finished(ssl_)) return Io::Done;
  const int result = SSL_do_handshake(ssl_);
  if (result == 1) return Io::Done;
  switch (SSL_get_error(ssl_, result)) {
    case SSL_ERROR_WANT_READ: return Io::WantRead;
    case SSL_ERROR_WANT_WRITE: return Io::WantWrite;
    default: ERR_clear_error(); return Io::Closed;
  }
}

Transport::Io Transport::readSome(std::string& out, std::size_t max) {
  const std::size_t start = out.size();
  // The buffer grows by `max` for the read and shrinks back to what came, so earlier content stays
  // in place. `max` must be above zero, since an empty recv would look like Closed.
  out.resize(start + max);
  if (ssl_) {
    const int n = SSL_read(ssl_, out.data() + start, static_cast<int>(max));
    out.resize(start + static_cast<std::size_t>(n > 0 ? n : 0));
    if (n > 0) return Io::Done;
    switch (SSL_get_error(ssl_, n)) {
      case SSL_ERROR_WANT_READ: return Io::WantRead;
      case SSL_ERROR_WANT_WRITE: return Io::WantWrite;
      default: ERR_clear_error(); return Io::Closed;
    }
  }
  ssize_t n;
  do n = ::recv(fd_, out.data() + start, max, 0);
  while (n < 0 && errno == EINTR);
  out.resize(start + static_cast<std::size_t>(n > 0 ? n : 0));
  if (n > 0) return Io::Done;
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Io::WantRead : Io::Closed;
}

bool Transport::hasBuffered() const { return ssl_ && SSL_pending(ssl_) > 0; }

bool Transport::writeAll(std::string_view bytes, std::chrono::milliseconds timeout) {
  while (!bytes.empty()) {
    if (ssl_) {
      // SSL_write takes an int length, so one call offers at most 1 GiB and the loop sends the
      // rest.
      const int n = SSL_write(ssl_, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 30)));
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      const int error = SSL_get_error(ssl_, n);
      if (error == SSL_ERROR_WANT_WRITE && waitFor(fd_, POLLOUT, timeout)) continue;
      // TLS may need to read protocol data before it can go on writing.
      if (error == SSL_ERROR_WANT_READ && waitFor(fd_, POLLIN, timeout)) continue;
      ERR_clear_error();
      return false;
    }
    // MSG_NOSIGNAL: a peer that went away is a failed write, not a signal that ends the process.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd_, POLLOUT, timeout)) continue;
    // Part of the bytes may already have been sent, so the caller cannot simply repeat the write.
    return false;
  }
  return true;
}

void Transport::shutdownWrite() {
  if (writeShut_) return;
  writeShut_ = true;
  if (ssl_) {
    // Sends the TLS close notice, which must go out before the socket's sending side is shut.
    SSL_shutdown(ssl_);
    ERR_clear_error();
  }
  ::shutdown(fd_, SHUT_WR);
}

}  // namespace tavrin::backend
