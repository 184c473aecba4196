/*
 * Runs an HTTPS server on loopback inside the test process, with a certificate that a script
 * writes to a temporary folder. The constructor prepares the folder, certificate and server, and
 * start() binds a port and listens on a separate thread. route_fetches() then publishes the port
 * and CA file through environment variables, so it must come after start(). The destructor stops
 * the server and joins the thread before it removes the folder.
 */
#include "https_fake.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace tavrin::testing {

HttpsFake::HttpsFake(const std::vector<std::string>& extra_hosts) {
  // mkdtemp() replaces the X characters in place, so the same string afterwards holds the real
  // folder name.
  std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-ca-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder for the test CA");
  folder_ = pattern;
  std::string command = std::string("bash '") + TAVRIN_MAKE_TEST_CA + "' '" + pattern + "' example.com '*.example.com'";
  for (const auto& host : extra_hosts) command += " '" + host + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make the test CA");
  server_ = std::make_unique<httplib::SSLServer>((folder_ / "server.pem").c_str(), (folder_ / "server.key").c_str());
  if (!server_->is_valid()) throw std::runtime_error("the fake's certificate does not load");
}

HttpsFake::~HttpsFake() {
  // Set before the join, so that a handler polling stopping() returns and the thread can end.
  stopping_ = true;
  server_->stop();
  if (thread_.joinable()) thread_.join();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void HttpsFake::start() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the fake cannot bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void HttpsFake::route_fetches(bool allow_loopback) const {
  // The empty host and port in front of the target match any host and port, so every fetch goes to
  // the fake.
  setenv("TAVRIN_TEST_CONNECT_TO", ("::127.0.0.1:" + std::to_string(port_)).c_str(), 1);
  setenv("TAVRIN_TEST_CA_FILE", ca_file().c_str(), 1);
  if (allow_loopback) setenv("TAVRIN_TEST_ALLOW_LOOPBACK", "1", 1);
  else unsetenv("TAVRIN_TEST_ALLOW_LOOPBACK");
}

}  // namespace tavrin::testing
