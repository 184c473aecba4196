#pragma once
// A loopback HTTPS server for fetch tests, with a throwaway CA made for the run. Test builds
// reach it under any host name through the connect-to seam.

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tavrin::testing {

/// A running HTTPS fake; routes are added on `server()` before `start()`.
class HttpsFake {
 public:
  /// Makes the CA and a certificate for example.com, its sub-domains and `extra_hosts`.
  explicit HttpsFake(const std::vector<std::string>& extra_hosts = {});
  ~HttpsFake();

  httplib::SSLServer& server() { return *server_; }
  /// Starts listening on a free loopback port and waits until it accepts.
  void start();
  int port() const { return port_; }
  /// The CA file that trusts the fake's certificate.
  std::string ca_file() const { return (folder_ / "ca.pem").string(); }
  /// True once stop() was called; handlers that stall poll it.
  bool stopping() const { return stopping_; }
  /// Routes this process's fetches to the fake (connect-to seam); `allow_loopback` lets them
  /// connect to its loopback address.
  void route_fetches(bool allow_loopback) const;

 private:
  std::filesystem::path folder_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  std::atomic<bool> stopping_ = false;
  int port_ = 0;
};

}  // namespace tavrin::testing
