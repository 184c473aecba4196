#pragma once
// The server's front door. One thread accepts connections on 127.0.0.1 and reads every request with
// non-blocking sockets, within size limits and a time limit, so a slow or oversized client holds
// neither a worker nor unbounded memory. Complete requests go to a pool of workers that answer them;
// a refused request gets its error answer from the front, which then closes the connection.

#include "request_reader.h"
#include "transport.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavrin::backend {

/// Limits and time limits of the front.
struct FrontOptions {
  RequestLimits limits;
  std::chrono::milliseconds requestTimeout{10'000};  ///< a request must arrive whole within this of its first byte
  std::chrono::milliseconds idleTimeout{5'000};      ///< how long a connection may wait before it sends a request
  std::chrono::milliseconds writeTimeout{5'000};     ///< how long an answer may wait each time the client reads nothing
  std::size_t workers = 8;                           ///< requests answered at the same time
  std::size_t maxConnections = 128;                  ///< beyond this the connection waiting longest is dropped
  std::size_t maxRequestsPerConnection = 100;
};

/// A request the front refused, as far as it was read.
struct RefusedRequest {
  const ApiError& error;
  const std::string& method;  ///< empty when the request line was not read
  const std::string& target;
  const std::string& origin;
};

/// Accepts, reads and hands on requests; see the file comment.
class HttpFront {
 public:
  /// Answers one complete request read from `stream`. `closeConnection` asks for the connection's
  /// last answer; `connectionClosed` is set when the answer ends the connection. False: close it.
  using Answer = std::function<bool(httplib::Stream& stream, bool closeConnection, bool& connectionClosed)>;
  /// The whole HTTP answer to a refused request.
  using Refusal = std::function<std::string(const RefusedRequest& refused)>;

  /// `tls` (may be null: plain HTTP) must outlive the front.
  HttpFront(FrontOptions options, SSL_CTX* tls, Answer answer, Refusal refusal);
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  /// Listens on 127.0.0.1:`port` (0: a free port) and returns the port; throws when it cannot.
  /// Connections wait in the queue until run() serves them.
  int listen(int port);
  /// Serves until stop(); returns at once when stop() came first.
  void run();
  /// True while run() serves.
  bool running() const { return running_; }
  /// Ends run(): answers in progress finish, everything else is closed.
  void stop();

 private:
  struct Connection;
  using Clock = std::chrono::steady_clock;

  void step(Connection& connection);
  void readRequest(Connection& connection);
  void drain(Connection& connection);
  void dispatch(Connection& connection);
  void refuse(Connection& connection, const ApiError& error);
  void close(Connection& connection);
  void acceptAll();
  void evictOne();
  void takeReturned();
  void expireDeadlines();
  int millisUntilNextDeadline() const;
  void work();
  void answer(std::unique_ptr<Connection> connection);
  void wake();

  FrontOptions options_;
  SSL_CTX* tls_;
  Answer answer_;
  Refusal refusal_;
  int listenFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> running_{false};

  std::map<int, std::unique_ptr<Connection>> connections_;  // owned by the front thread

  std::mutex jobsMutex_;
  std::condition_variable jobsReady_;
  std::deque<std::unique_ptr<Connection>> jobs_;
  std::mutex returnedMutex_;
  std::vector<std::unique_ptr<Connection>> returned_;  // kept alive by workers, back to the front
  std::vector<std::thread> workers_;
};

}  // namespace tavrin::backend
