/*
 * Runs a poll loop on one thread and passes whole connections between it and a pool of workers. A
 * Connection is held by one owner at a time: connections_ while the front reads it, then jobs_, a
 * worker, and returned_ on its way back, so its own fields need no lock. The two mutexes guard
 * just the queues. A pipe interrupts poll when a worker gives a connection back or stop() is
 * called. listen() must succeed before run(), and run() must have returned before the object is
 * destroyed.
 */
#include "http_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace tavrin::backend {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kReadChunk = 16 * 1024;
// After a refusal the rest of what the client sends is read and dropped for a moment, so the
// answer is not lost to a reset; but only so much and so long.
constexpr std::size_t kMaxDrainBytes = 256 * 1024;
constexpr auto kDrainTime = 1000ms;

// The address of one end of a socket as text and port.
void endpoint(int fd, bool peer, std::string& ip, int& port) {
  // An IPv4 address is enough because listen() binds an AF_INET socket. When the lookup fails the
  // caller gets an empty ip and port 0.
  sockaddr_in address{};
  socklen_t length = sizeof address;
  const int result = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                          : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  char text[INET_ADDRSTRLEN] = "";
  if (result == 0) ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  ip = text;
  port = result == 0 ? ntohs(address.sin_port) : 0;
}

/// A complete request handed to httplib's routing: it reads the request the front read, and
/// writes the answer to the connection.
class ForwardedStream final : public httplib::Stream {
 public:
  ForwardedStream(Transport& transport, std::string request, std::chrono::milliseconds writeTimeout)
      : transport_(transport), request_(std::move(request)), writeTimeout_(writeTimeout) {}

  using httplib::Stream::write;

  // Looks at the buffered request, not the socket: bytes of a following request stay in
  // Connection::pending and are not visible here.
  bool is_readable() const override { return offset_ < request_.size(); }
  bool is_writable() const override {
    pollfd entry{transport_.fd(), POLLOUT, 0};
    return ::poll(&entry, 1, static_cast<int>(writeTimeout_.count())) > 0 && (entry.revents & POLLOUT) != 0;
  }
  ssize_t read(char* ptr, size_t size) override {
    // With 100 bytes held and 90 already read, a call for 64 returns 10 and the next returns 0,
    // which reads as end of stream.
    const std::size_t n = std::min(size, request_.size() - offset_);
    std::copy_n(request_.data() + offset_, n, ptr);
    offset_ += n;
    return static_cast<ssize_t>(n);
  }
  // Reports the full size or -1, never a partial count, so the caller has nothing left over to
  // resend.
  ssize_t write(const char* ptr, size_t size) override {
    return transport_.writeAll(std::string_view(ptr, size), writeTimeout_) ? static_cast<ssize_t>(size) : -1;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { endpoint(transport_.fd(), true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { endpoint(transport_.fd(), false, ip, port); }
  socket_t socket() const override { return transport_.fd(); }

 private:
  // Borrowed from the Connection, which answer() keeps alive while the callback uses the stream.
  Transport& transport_;
  std::string request_;
  std::size_t offset_ = 0;
  std::chrono::milliseconds writeTimeout_;
};

}  // namespace

struct HttpFront::Connection {
  // The phase decides what a passed deadline means: Reading earns a timeout answer, the other
  // phases are closed without one.
  enum class Phase { Handshake, Idle, Reading, Draining };

  Connection(int fd, SSL_CTX* tls, const RequestLimits& limits) : transport(fd, tls), reader(limits) {}

  Transport transport;
  RequestReader reader;
  std::string pending;  // bytes read beyond the request handed on last
  std::string request;  // the complete request, for the worker
  Phase phase = Phase::Idle;
  Clock::time_point deadline;
  // TLS may need the socket writable before it can go on reading; run() then polls for POLLOUT
  // instead of POLLIN.
  bool wantWrite = false;
  std::size_t served = 0;
  std::size_t drained = 0;
};

HttpFront::HttpFront(FrontOptions options, SSL_CTX* tls, Answer answer, Refusal refusal)
    : options_(options), tls_(tls), answer_(std::move(answer)), refusal_(std::move(refusal)) {
  // Both ends are non-blocking: run() reads until the pipe is empty, and wake() must not hang when
  // it is full.
  int wake[2];
  if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("cannot make the front's wake-up pipe");
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  // TLS writes go through write(), which raises SIGPIPE when the client is gone: a failed write is enough.
  if (tls_) std::signal(SIGPIPE, SIG_IGN);
}

HttpFront::~HttpFront() {
  if (listenFd_ >= 0) ::close(listenFd_);
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

int HttpFront::listen(int port) {
  // Resetting listenFd_ to -1 keeps the destructor from closing the descriptor twice and makes
  // run() refuse to start.
  const auto fail = [&] {
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  };
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw fail();
  const int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The cast wraps, so 65537 would become 1; the range check below comes before bind() in the ||
  // chain and stops that.
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  socklen_t length = sizeof address;
  if (port < 0 || port > 65535 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listenFd_, SOMAXCONN) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw fail();
  // getsockname() has overwritten address with the bound one, so for port 0 this is the port the
  // kernel picked.
  return ntohs(address.sin_port);
}

void HttpFront::run() {
  if (listenFd_ < 0) throw std::logic_error("the front must listen before it runs");
  // stopping_ is never set back to false, so a front serves one run() in its life.
  if (stopping_) return;
  for (std::size_t i = 0; i < options_.workers; ++i) workers_.emplace_back([this] { work(); });
  running_ = true;
  std::vector<pollfd> fds;
  std::vector<Connection*> polled;
  while (!stopping_) {
    // Slots 0 and 1 are fixed, so polled[i] belongs to fds[i + 2]. Both lists are rebuilt each
    // round because connections come and go.
    fds.assign({{wakeRead_, POLLIN, 0}, {listenFd_, POLLIN, 0}});
    polled.clear();
    for (auto& [fd, connection] : connections_) {
      fds.push_back({fd, static_cast<short>(connection->wantWrite ? POLLOUT : POLLIN), 0});
      polled.push_back(connection.get());
    }
    if (::poll(fds.data(), fds.size(), millisUntilNextDeadline()) < 0 && errno != EINTR) break;
    if (stopping_) break;
    // Steps run before takeReturned() and acceptAll(). A step removes at most its own connection,
    // whereas accepting may evict another and leave a dangling pointer in polled.
    for (std::size_t i = 0; i < polled.size(); ++i)
      if (fds[i + 2].revents != 0) step(*polled[i]);
    if (fds[0].revents != 0) {
      char scratch[64];
      // Empty the pipe before taking the list. In the other order, a connection returned in
      // between would lose its wake-up byte and wait there unnoticed.
      while (::read(wakeRead_, scratch, sizeof scratch) > 0) {
      }
      takeReturned();
    }
    if (fds[1].revents != 0) acceptAll();
    expireDeadlines();
  }
  {
    // Needed when the loop ended on a poll error. Setting the flag under jobsMutex_ means a worker
    // cannot miss it between testing its condition and going to sleep.
    std::lock_guard lock(jobsMutex_);
    stopping_ = true;
  }
  jobsReady_.notify_all();
  // Join before clearing returned_, since a worker finishing its answer may still push to it.
  for (auto& worker : workers_) worker.join();
  workers_.clear();
  connections_.clear();
  std::lock_guard lock(returnedMutex_);
  returned_.clear();
  running_ = false;
}

void HttpFront::stop() {
  {
    std::lock_guard lock(jobsMutex_);
    stopping_ = true;
  }
  jobsReady_.notify_all();
  wake();
}

void HttpFront::step(Connection& connection) {
  // Cleared first, so the flag reflects what the latest transport call asked for.
  connection.wantWrite = false;
  if (connection.phase == Connection::Phase::Handshake) {
    switch (connection.transport.handshake()) {
      // A finished handshake goes on to readRequest() at once, as the first request bytes may
      // already sit in the TLS buffer, where poll does not show them.
      case Transport::Io::Done:
        connection.phase = Connection::Phase::Idle;
        connection.deadline = Clock::now() + options_.idleTimeout;
        break;
      case Transport::Io::WantRead: return;
      case Transport::Io::WantWrite: connection.wantWrite = true; return;
      case Transport::Io::Closed: return close(connection);
    }
  }
  if (connection.phase == Connection::Phase::Draining) return drain(connection);
  readRequest(connection);
}

// Loops until the transport would block or the request is complete, refused or cut off. The
// connection may be gone on return, so callers must not use the reference afterwards.
void HttpFront::readRequest(Connection& connection) {
  for (;;) {
    if (connection.pending.empty()) {
      switch (connection.transport.readSome(connection.pending, kReadChunk)) {
        case Transport::Io::Done: break;
        case Transport::Io::WantRead: return;
        case Transport::Io::WantWrite: connection.wantWrite = true; return;
        // A request cut off half-way is dropped with its connection.
        case Transport::Io::Closed: return close(connection);
      }
    }
    // The clock starts at the first byte and later bytes do not extend it: with a 10 s limit, a
    // client sending one byte a second is still cut off after 10 s.
    if (connection.phase == Connection::Phase::Idle) {
      connection.phase = Connection::Phase::Reading;
      connection.deadline = Clock::now() + options_.requestTimeout;
    }
    // Bytes past the end of the request stay behind: if 300 are pending and the request ends after
    // 200, the other 100 wait for the next round.
    connection.pending.erase(0, connection.reader.feed(connection.pending));
    if (connection.reader.takeContinue()) connection.transport.writeAll("HTTP/1.1 100 Continue\r\n\r\n", 0ms);
    if (connection.reader.state() == RequestReader::State::Complete) return dispatch(connection);
    if (connection.reader.state() == RequestReader::State::Refused) return refuse(connection, connection.reader.refusal());
  }
}

void HttpFront::drain(Connection& connection) {
  for (;;) {
    std::string scratch;
    switch (connection.transport.readSome(scratch, kReadChunk)) {
      case Transport::Io::Done:
        connection.drained += scratch.size();
        // The count carries over between calls. Sixteen reads of 16 KiB reach the limit exactly
        // and go on; one more byte closes the connection.
        if (connection.drained > kMaxDrainBytes) return close(connection);
        break;
      case Transport::Io::WantRead: return;
      case Transport::Io::WantWrite: connection.wantWrite = true; return;
      case Transport::Io::Closed: return close(connection);
    }
  }
}

void HttpFront::dispatch(Connection& connection) {
  connection.request = connection.reader.takeRequest();
  // extract() takes the entry out without destroying it, so the front stops polling it and its
  // deadline no longer counts. After the push a worker may own or have destroyed it, so the
  // reference must not be used again.
  auto node = connections_.extract(connection.transport.fd());
  {
    std::lock_guard lock(jobsMutex_);
    jobs_.push_back(std::move(node.mapped()));
  }
  jobsReady_.notify_one();
}

void HttpFront::refuse(Connection& connection, const ApiError& error) {
  // A short answer into a socket that has sent nothing yet: it fits without waiting.
  connection.transport.writeAll(
      refusal_({error, connection.reader.method(), connection.reader.target(), connection.reader.origin()}), 0ms);
  // Ends the answer for the client while the reading side stays open for drain().
  connection.transport.shutdownWrite();
  connection.phase = Connection::Phase::Draining;
  connection.deadline = Clock::now() + kDrainTime;
  connection.pending.clear();
  // Starts at once because input may already be buffered. This can close the connection, so
  // callers return right after refuse().
  drain(connection);
}

// Erasing destroys the Connection, so the reference is dead once this returns.
void HttpFront::close(Connection& connection) { connections_.erase(connection.transport.fd()); }

void HttpFront::acceptAll() {
  for (;;) {
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the flags
    // are given again.
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // none waiting (or a failed accept: the next poll tries again)
    // Connections held by workers are not in connections_ and do not count here.
    if (connections_.size() >= options_.maxConnections) evictOne();
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    std::unique_ptr<Connection> connection;
    try {
      connection = std::make_unique<Connection>(fd, tls_, options_.limits);
    } catch (const std::exception&) {
      continue;  // the transport closed the socket
    }
    connection->phase = tls_ ? Connection::Phase::Handshake : Connection::Phase::Idle;
    connection->deadline = Clock::now() + (tls_ ? options_.requestTimeout : options_.idleTimeout);
    connections_.emplace(fd, std::move(connection));
  }
}

void HttpFront::evictOne() {
  // A connection waiting for its next request goes first, else the one that has waited longest.
  const auto rank = [](const auto& entry) {
    // Pairs compare left to right and false sorts before true: an Idle connection due in 4 s is
    // dropped before a Reading one due in 1 s.
    return std::make_pair(entry.second->phase != Connection::Phase::Idle, entry.second->deadline);
  };
  const auto victim = std::min_element(connections_.begin(), connections_.end(),
                                       [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
  if (victim != connections_.end()) connections_.erase(victim);
}

void HttpFront::takeReturned() {
  std::vector<std::unique_ptr<Connection>> returned;
  {
    std::lock_guard lock(returnedMutex_);
    // Swapping keeps the lock short, so workers are not held up while the requests below are read.
    returned.swap(returned_);
  }
  for (auto& connection : returned) {
    connection->phase = Connection::Phase::Idle;
    connection->deadline = Clock::now() + options_.idleTimeout;
    // The old reader has finished its request, so a new one is needed; pending is kept, as it may
    // hold the start of the next request.
    connection->reader = RequestReader(options_.limits);
    // std::move is just a cast here, so fd() still sees a valid pointer. Afterwards connection is
    // null, hence the reference to the stored one.
    Connection& kept = *connections_.emplace(connection->transport.fd(), std::move(connection)).first->second;
    // A request sent right behind the last one may already be here, where no poll shows it.
    if (!kept.pending.empty() || kept.transport.hasBuffered()) readRequest(kept);
  }
}

void HttpFront::expireDeadlines() {
  const auto now = Clock::now();
  // Collected first because refuse() and close() can erase map entries, which would break the
  // iteration.
  std::vector<int> expired;
  for (const auto& [fd, connection] : connections_)
    if (connection->deadline <= now) expired.push_back(fd);
  for (const int fd : expired) {
    Connection& connection = *connections_.at(fd);
    if (connection.phase == Connection::Phase::Reading) refuse(connection, requestTimeout());
    else close(connection);
  }
}

int HttpFront::millisUntilNextDeadline() const {
  if (connections_.empty()) return -1;
  Clock::time_point next = Clock::time_point::max();
  for (const auto& [fd, connection] : connections_) next = std::min(next, connection->deadline);
  // Rounded up: 0.4 ms left becomes 1. Rounding down would give 0 and make poll spin until the
  // deadline passes.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
  // A passed deadline gives 0, not a negative value that poll would take as no limit. The upper
  // cap merely causes an extra round.
  return static_cast<int>(std::clamp<long long>(wait, 0, 60'000));
}

void HttpFront::work() {
  for (;;) {
    std::unique_ptr<Connection> connection;
    {
      std::unique_lock lock(jobsMutex_);
      jobsReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Checks the queue rather than stopping_, so requests queued before a stop are still
      // answered.
      if (jobs_.empty()) return;
      connection = std::move(jobs_.front());
      jobs_.pop_front();
    }
    answer(std::move(connection));
  }
}

void HttpFront::answer(std::unique_ptr<Connection> connection) {
  ForwardedStream stream(connection->transport, std::move(connection->request), options_.writeTimeout);
  connection->request.clear();
  // Counts this request too: with a limit of 100, the 100th answer is the last on its connection.
  const bool last = ++connection->served >= options_.maxRequestsPerConnection || stopping_;
  bool closed = false;
  bool answered = false;
  try {
    answered = answer_(stream, last, closed);
  } catch (...) {
    // Routes turn their failures into answers; anything else costs this connection, not the worker.
  }
  // stopping_ is read again since stop() may have come while the answer was being written.
  const bool kept = answered && !closed && !last && !stopping_;
  if (!kept) {
    connection->transport.shutdownWrite();
    return;
  }
  {
    std::lock_guard lock(returnedMutex_);
    // Push before wake(), so the front finds the connection when the byte arrives. From here on it
    // belongs to the front.
    returned_.push_back(std::move(connection));
  }
  wake();
}

void HttpFront::wake() {
  const char byte = 1;
  [[maybe_unused]] const auto ignored = ::write(wakeWrite_, &byte, 1);  // a full pipe already wakes the front
}

}  // namespace tavrin::backend
