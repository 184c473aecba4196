#include "personal_ai/tests/fake_provider.h"

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace tavrin::personal_ai::testing {
namespace {

std::filesystem::path make_certificates() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-fake-provider.XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real path from here on.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder for the test CA");
  // The certificate is requested for the real host names because the client checks it against the
  // host in its URL, even when the connection is routed to loopback.
  const std::string command = std::string("bash '") + TAVRIN_MAKE_TEST_CA + "' '" + pattern +
                              "' api.openai.com api.anthropic.com generativelanguage.googleapis.com";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make the test CA");
  return pattern;
}

}  // namespace

FakeProvider::FakeProvider() : dir_(make_certificates()) {
  server_ = std::make_unique<httplib::SSLServer>((dir_ / "server.pem").c_str(), (dir_ / "server.key").c_str());
  if (!server_->is_valid()) throw std::runtime_error("the fake provider has no usable certificate");

  // Header names are stored in lower case, so tests can look them up whatever spelling was sent.
  // The lock is dropped on return, which lets a handler take mutex_ itself afterwards.
  auto record = [this](const httplib::Request& request) {
    ReceivedRequest received{request.method, request.target, {}, request.body};
    for (const auto& [name, value] : request.headers) {
      std::string lower = name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // httplib adds these itself; they did not come from the client.
      if (lower != "remote_addr" && lower != "remote_port" && lower != "local_addr" && lower != "local_port")
        received.headers.emplace(lower, value);
    }
    std::lock_guard lock(mutex_);
    received_.push_back(std::move(received));
  };

  auto models = [this, record](const httplib::Request& request, httplib::Response& response) {
    record(request);
    std::lock_guard lock(mutex_);
    response.set_content(model_list_, "application/json");
  };
  server_->Get("/v1/models", models);
  server_->Get("/v1beta/models", models);

  auto completion = [this, record](const httplib::Request& request, httplib::Response& response) {
    record(request);
    const std::string& scenario = request.body;
    // "status:503" answers 503 with the text "answer 503". A 3xx also names a Location, so a
    // client that followed it would leave a second recorded request.
    if (scenario.starts_with("status:")) {
      response.status = std::stoi(scenario.substr(7));
      if (response.status / 100 == 3) response.set_header("Location", "https://api.openai.com/v1/models");
      response.set_content("answer " + scenario.substr(7), "text/plain");
    } else if (scenario.starts_with("size:")) {
      // "size:8000001" gives a body one byte above kMaxResponseBytes.
      response.set_content(std::string(std::stoul(scenario.substr(5)), 'x'), "text/plain");
    } else if (scenario == "hold") {
      response.set_chunked_content_provider("text/event-stream", [this](size_t, httplib::DataSink& sink) {
        unsigned generation;
        {
          std::lock_guard lock(mutex_);
          generation = release_generation_;  // before the piece leaves, so no release is missed
        }
        sink.write("data: first\n\n", 13);
        std::unique_lock lock(mutex_);
        // Waits for a change of the counter, not for a flag: if it was 2 before the piece left, a
        // release makes it 3 and ends this wait even when it came first. A later hold notes 3 and
        // needs a release of its own. After 30 seconds the stream ends anyway.
        released_cv_.wait_for(lock, std::chrono::seconds(30), [&] { return release_generation_ != generation; });
        sink.done();
        return true;
      });
    } else if (scenario == "trickle") {
      response.set_chunked_content_provider("text/event-stream", [this](size_t, httplib::DataSink& sink) {
        for (int n = 0; n < kTricklePieces; ++n) {
          const std::string piece = "data: piece " + std::to_string(n) + "\n\n";
          if (!sink.write(piece.data(), piece.size())) break;  // the client went away
          trickled_ = n + 1;
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Set on both ways out of the loop; trickled_ tells how many pieces were written before it
        // ended.
        trickle_ended_ = true;
        sink.done();
        return true;
      });
    } else if (auto scripted = scripted_stream(request.path)) {
      // The provider runs after the handler has returned, so it owns its copy of the pieces and
      // needs no lock while sending.
      response.set_chunked_content_provider("text/event-stream", [pieces = std::move(*scripted)](size_t, httplib::DataSink& sink) {
        for (const auto& piece : pieces) {
          if (!sink.write(piece.data(), piece.size())) return false;
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        sink.done();
        return true;
      });
    } else {
      response.set_chunked_content_provider("text/event-stream", [](size_t, httplib::DataSink& sink) {
        for (const char* piece : {"data: one\n\n", "data: two\n\n", "data: [DONE]\n\n"}) {
          sink.write(piece, std::char_traits<char>::length(piece));
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        sink.done();
        return true;
      });
    }
  };
  // The last path is a regular expression: one segment of any name after "models/", with no
  // further slash.
  for (const char* path : {"/v1/chat/completions", "/v1/messages", R"(/v1beta/models/[^/]+)"})
    server_->Post(path, completion);

  // Binding happens before the thread starts, so the port is known as soon as the constructor
  // returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the fake provider cannot listen");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() does nothing before the loop runs, so a quick teardown would otherwise wait forever.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeProvider::~FakeProvider() {
  // Must come before stop and join: a handler still in "hold" would otherwise delay them for up to
  // 30 seconds.
  release();
  server_->stop();
  thread_.join();
  std::error_code ignored;
  // The error_code overload reports a failed removal through `ignored` instead of throwing from
  // the destructor.
  std::filesystem::remove_all(dir_, ignored);
}

void FakeProvider::script_stream(const std::string& path, std::vector<std::string> pieces) {
  std::lock_guard lock(mutex_);
  // Replaces an earlier script for the path and stays in force for repeated requests. A body that
  // names a scenario takes precedence over it.
  scripted_streams_[path] = std::move(pieces);
}

void FakeProvider::script_model_list(std::string body) {
  std::lock_guard lock(mutex_);
  model_list_ = std::move(body);
}

// Answers a copy made under the lock, so a new script cannot change a stream already being sent.
std::optional<std::vector<std::string>> FakeProvider::scripted_stream(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto found = scripted_streams_.find(path);
  if (found == scripted_streams_.end()) return std::nullopt;
  return found->second;
}

std::vector<ReceivedRequest> FakeProvider::received() {
  std::lock_guard lock(mutex_);
  return received_;
}

void FakeProvider::release() {
  {
    std::lock_guard lock(mutex_);
    // Raised under the lock, so a waiter cannot miss it between testing the counter and going to
    // sleep.
    ++release_generation_;
  }
  released_cv_.notify_all();
}

}  // namespace tavrin::personal_ai::testing
