#pragma once
// A loopback HTTPS stand-in for the three AI providers, with a throwaway CA made at test time.
// POST bodies choose what it answers (the relay lets no custom header through):
//   "status:<code>"  that status with the body "answer <code>"
//   "size:<n>"       status 200 and n bytes of 'x'
//   "hold"           status 200, one piece "data: first\n\n", then nothing until released
//   "trickle"        status 200, then one piece every 50 ms (kTricklePieces in all) while the
//                    client still reads
//   anything else    status 200 and a stream of three "data:" pieces, or the pieces scripted
//                    for the path with script_stream()
// GET model lists answer status 200 with a small JSON text, or the one set with script_model_list().

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace tavrin::personal_ai::testing {

/// One request as the fake received it.
struct ReceivedRequest {
  std::string method;
  std::string target;  // path and query
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;
};

/// Pieces of a "trickle" answer that reads to its end.
inline constexpr int kTricklePieces = 400;

/// The streamed answer of the fake for any body that names no other scenario.
inline constexpr const char* kStreamBody = "data: one\n\ndata: two\n\ndata: [DONE]\n\n";

/// The fake provider, listening on 127.0.0.1 at a free port until destroyed.
class FakeProvider {
 public:
  FakeProvider();
  ~FakeProvider();
  FakeProvider(const FakeProvider&) = delete;
  FakeProvider& operator=(const FakeProvider&) = delete;

  int port() const { return port_; }
  /// The CA file that trusts the fake's certificate.
  std::string ca_file() const { return (dir_ / "ca.pem").string(); }
  /// Requests received so far, in order.
  std::vector<ReceivedRequest> received();
  /// Lets every answer held so far end.
  void release();
  /// Answers later POSTs to `path` that name no scenario with `pieces`, one write each.
  void script_stream(const std::string& path, std::vector<std::string> pieces);
  /// Answers later model-list GETs with `body` (JSON text).
  void script_model_list(std::string body);
  /// Pieces of the last "trickle" answer written so far, and whether that answer has ended
  /// (after all its pieces, or early because the client went away).
  int trickled() const { return trickled_; }
  bool trickle_ended() const { return trickle_ended_; }

 private:
  std::optional<std::vector<std::string>> scripted_stream(const std::string& path);

  std::filesystem::path dir_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable released_cv_;
  unsigned release_generation_ = 0;
  std::vector<ReceivedRequest> received_;
  std::map<std::string, std::vector<std::string>> scripted_streams_;
  std::string model_list_ = R"({"data":[{"id":"model-a"}]})";
  std::atomic<int> trickled_{0};
  std::atomic<bool> trickle_ended_{false};
};

}  // namespace tavrin::personal_ai::testing
