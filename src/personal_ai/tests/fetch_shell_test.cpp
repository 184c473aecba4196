// The web side of personal AI in the real shell under X: the page's connection manager, provider
// adapter and fetch, over the relay, against the loopback HTTPS fake provider that the test route
// reaches under the providers' own host names. The page reports what it saw through a test command.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "frame/startup.h"
#include "frame/tests/run_with_watchdog.h"
#include "keychain/keychain.h"
#include "personal_ai/requests.h"
#include "personal_ai/stream.h"
#include "personal_ai/tests/fake_provider.h"
#include "personal_ai/vault.h"
#include "shell/main_thread.h"

namespace tavrin::personal_ai {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

std::string read_file(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// `text` in pieces of `size` bytes: pieces end inside events and inside multi-byte characters.
std::vector<std::string> pieces_of(const std::string& text, std::size_t size) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size(); at += size) pieces.push_back(text.substr(at, size));
  return pieces;
}

// The page empties and fills the program's own vault item; on a person's desktop that item holds
// their connections, so it is put back as it was, whatever the test did.
class VaultKept {
 public:
  VaultKept()
      : item_(vault_item(frame::build_context_on_thread(context::embeddedAssetTable()).config().identity.identifier)),
        kept_(keychain::read_text(keychain::system_keychain(), item_)) {}
  ~VaultKept() {
    try {
      if (!kept_) {
        keychain::remove_if_present(keychain::system_keychain(), item_);
      } else if (keychain::store(keychain::system_keychain(), item_, *kept_) != keychain::Status::success) {
        ADD_FAILURE() << "the vault item could not be put back";
      }
    } catch (const std::exception& error) {
      ADD_FAILURE() << "the vault item could not be put back: " << error.what();
    }
  }
  VaultKept(const VaultKept&) = delete;
  VaultKept& operator=(const VaultKept&) = delete;

 private:
  keychain::GenericPassword item_;
  std::optional<std::string> kept_;
};

// What the page reported, and whether the relay's table of running requests emptied afterwards.
struct Outcome {
  json results;
  bool requests_ended = false;
};

Outcome run_page() {
  Outcome outcome;
  shell::App* app = nullptr;
  std::thread watcher;
  frame::LaunchOptions options;
  options.on_main_window = [&](shell::App& a) { app = &a; };
  options.extra_commands = {{"test_personal_ai_done", frame::Runs::main_thread, [&](const frame::CommandCall& c) {
                               outcome.results = c.any("results");
                               // The page cancelled two requests the fake holds for 30 s: their ids
                               // must leave the table long before that.
                               watcher = std::thread([&] {
                                 const auto deadline = Clock::now() + std::chrono::seconds(10);
                                 while (!outcome.requests_ended && Clock::now() < deadline) {
                                   outcome.requests_ended = shell::run_on_main([&] {
                                     auto& requests = app->state<Requests>();
                                     std::lock_guard lock(requests.mutex);
                                     return requests.tasks.empty();
                                   });
                                   if (!outcome.requests_ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                 }
                                 shell::post_to_main([&] { app->exit(0); });
                               });
                               return json(nullptr);
                             }}};
  const int status = frame::testing::run_with_watchdog(context::embeddedAssetTable(), options, std::chrono::seconds(90));
  if (watcher.joinable()) watcher.join();
  EXPECT_EQ(status, 0);
  return outcome;
}

TEST(PersonalAIInTheShell, StreamsACompletionFromTheFakeProviderIntoThePage) {
  const VaultKept vault;
  testing::FakeProvider provider;
  provider.script_model_list(R"({"object":"list","data":[{"id":"gpt-5.2"},{"id":"dall-e-3"},{"id":"gpt-4o-mini"}]})");
  provider.script_stream("/v1/chat/completions", pieces_of(read_file(TAVRIN_OPENAI_STREAM), 97));
  set_test_route(TestRoute{"::127.0.0.1:" + std::to_string(provider.port()), provider.ca_file()});
  const Outcome outcome = run_page();
  set_test_route(std::nullopt);
  const json& results = outcome.results;
  ASSERT_FALSE(results.contains("error")) << results.dump();

  EXPECT_EQ(results["enabled"], true);
  // Saved through the keyring after the relay validated the key: catalogue models in catalogue order.
  ASSERT_EQ(results["connections"].size(), 1u) << results.dump();
  const json& connection = results["connections"][0];
  EXPECT_EQ(connection["provider"], "openai");
  EXPECT_EQ(connection["label"], "Shell key");
  EXPECT_EQ(connection["models"], json::parse(R"([{"id":"gpt-4o-mini","displayName":"GPT-4o mini"},
                                                  {"id":"gpt-5.2","displayName":"GPT-5.2"}])"));
  EXPECT_FALSE(connection.contains("secret"));

  // The recorded stream reached the page whole, cut as the network delivered it.
  const json expected = json::parse(read_file(TAVRIN_OPENAI_CHUNKS));
  EXPECT_EQ(results["chunks"], expected);
  std::string text;
  json texts = json::array();
  for (const auto& chunk : expected) {
    if (chunk["text"] == "") continue;
    text += chunk["text"].get<std::string>();
    texts.push_back(chunk["text"]);
  }
  EXPECT_EQ(results["texts"], texts);
  EXPECT_EQ(results["shown"], text);

  // Cancelled requests end the page's side at once and stop the relay's.
  EXPECT_EQ(results["cancelledWhileStreaming"], json::parse(R"({"status":200,"first":"data: first\n\n","after":"Personal AI request failed"})"));
  EXPECT_EQ(results["cancelledBeforeReady"], "Personal AI request failed");
  EXPECT_TRUE(outcome.requests_ended) << "a cancelled request still held its id in the relay";
  EXPECT_EQ(results["refused"], "Unsupported personal AI destination");
  EXPECT_EQ(results["afterRemove"], json::array());

  // What the provider received: the key check, then the completion with its body in key order.
  const auto received = provider.received();
  ASSERT_GE(received.size(), 3u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].target, "/v1/models");
  ASSERT_EQ(received[0].headers.count("authorization"), 1u);
  EXPECT_EQ(received[0].headers.find("authorization")->second, "Bearer sk-shell-0123456789");
  EXPECT_EQ(received[1].method, "POST");
  EXPECT_EQ(received[1].target, "/v1/chat/completions");
  EXPECT_EQ(received[1].body,
            R"({"model":"gpt-4o-mini","messages":[{"role":"system","content":"Be brief."},)"
            R"({"role":"user","content":"Describe the harbour."}],"max_completion_tokens":2048,"stream":true,)"
            R"("stream_options":{"include_usage":true}})");
  ASSERT_EQ(received[1].headers.count("content-type"), 1u);
  EXPECT_EQ(received[1].headers.find("content-type")->second, "application/json");
}

}  // namespace
}  // namespace tavrin::personal_ai
