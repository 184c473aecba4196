/*
 * Sends named commands with JSON arguments straight into a dispatcher and checks the recorded
 * answers: argument errors, exact name matching, the sign-in openers and the vault row. A helper
 * wraps the name and arguments in an invocation and hands back both the dispatcher's return value
 * and the reply. Fake openers stand in for the browser, whereas the vault test writes to the
 * system Keychain.
 */
#include "frame/dispatcher.h"
#include "keychain/keychain.h"
#include "personal_ai/vault.h"
#include "recording_reply.h"

#include <gtest/gtest.h>

namespace tavrin::frame {
namespace {

using testing::RecordingReply;

struct Outcome {
  bool taken;
  std::shared_ptr<RecordingReply> reply;
};

// The reply is shared with the invocation, which is moved into the dispatcher, so the answer can
// still be read afterwards. The tests read it straight away, so they rely on commands that answer
// before the dispatcher returns.
Outcome call(const Dispatcher& dispatcher, const std::string& name, nlohmann::json args) {
  auto reply = std::make_shared<RecordingReply>();
  shell::Invocation invocation{name, std::move(args), "main", reply, nullptr, nullptr};
  return {dispatcher(std::move(invocation)), reply};
}

class DispatcherTest : public ::testing::Test {
 protected:
  // Declared before the dispatcher, whose opener writes here through `this`: members are destroyed
  // in reverse order, so the list outlives the dispatcher.
  std::vector<std::string> opened;
  Dispatcher dispatcher{command_table({[this](const std::string& url) { opened.push_back(url); }})};
};

TEST_F(DispatcherTest, ArgumentErrorsNameTheKeyAndTheCommand) {
  const std::tuple<std::string, nlohmann::json, std::string> cases[] = {
      {"startup_diagnostic", nlohmann::json::object(),
       "invalid args `message` for command `startup_diagnostic`: command startup_diagnostic missing required key message"},
      {"startup_diagnostic", {{"message", 3}},
       "invalid args `message` for command `startup_diagnostic`: invalid type: integer `3`, expected a string"},
      {"google_oauth_open_browser", {{"url", nullptr}},
       "invalid args `url` for command `google_oauth_open_browser`: invalid type: null, expected a string"},
      {"apple_oauth_open_browser", {{"URL", "https://appleid.apple.com/auth/authorize"}},
       "invalid args `url` for command `apple_oauth_open_browser`: command apple_oauth_open_browser missing required key url"},
  };
  for (const auto& [name, args, expected] : cases) {
    auto outcome = call(dispatcher, name, args);
    EXPECT_TRUE(outcome.taken);
    EXPECT_EQ(outcome.reply->error, expected);
    // The count catches a second answer, which would otherwise silently overwrite the first one in
    // the recording.
    EXPECT_EQ(outcome.reply->answers, 1);
  }
  EXPECT_TRUE(opened.empty());  // no body ran
}

TEST_F(DispatcherTest, MatchesNamesExactly) {
  for (const char* name : {"Startup_diagnostic", "startup_diagnostic ", "startup", "", "plugin:dialog|open"}) {
    EXPECT_FALSE(call(dispatcher, name, {{"message", "x"}}).taken) << name;
  }
  auto outcome = call(dispatcher, "startup_diagnostic", {{"message", "anything at all"}});
  EXPECT_TRUE(outcome.taken);
  EXPECT_EQ(outcome.reply->result, nlohmann::json(nullptr));
}

TEST_F(DispatcherTest, SignInOpenersHandTheTextAsSentToTheBrowser) {
  // The upper-case host, explicit default port, escape and fragment make any rewriting of the URL
  // visible. The Apple opener refuses this same text, so the list ends with one entry, not two.
  const std::string url = "https://ACCOUNTS.google.com:443/o/oauth2/v2/auth?client_id=a%20b#x";
  EXPECT_EQ(call(dispatcher, "google_oauth_open_browser", {{"url", url}}).reply->result, nlohmann::json(nullptr));
  EXPECT_EQ(call(dispatcher, "apple_oauth_open_browser", {{"url", url}}).reply->error, "invalid Apple authorization URL");
  EXPECT_EQ(opened, std::vector<std::string>{url});
}

TEST_F(DispatcherTest, BrowserFailuresReachThePage) {
  Dispatcher failing{command_table({[](const std::string&) {
                                      throw shell::CommandError("could not open browser: No such file or directory");
                                    }})};
  auto outcome = call(failing, "apple_oauth_open_browser", {{"url", "https://appleid.apple.com/auth/authorize"}});
  EXPECT_EQ(outcome.reply->error, "could not open browser: No such file or directory");
}

// The vault row names its Keychain item after the identifier the services carry.
TEST(DispatcherVaultTest, VaultItemFollowsTheGivenIdentifier) {
  FrameServices services;
  services.app_identifier = "com.holbek.tavrin.dispatcher-test";
  Dispatcher dispatcher{command_table(services)};
  const auto item = personal_ai::vault_item(services.app_identifier);

  EXPECT_EQ(call(dispatcher, "personal_ai_vault", {{"operation", "set"}, {"value", "[1]"}}).reply->error, std::nullopt);
  // Reading the Keychain directly, past the dispatcher, shows which item was written; a set and
  // get that agreed on a wrong name would otherwise pass.
  EXPECT_EQ(keychain::read_text(keychain::system_keychain(), item), std::optional<std::string>("[1]"));
  EXPECT_EQ(call(dispatcher, "personal_ai_vault", {{"operation", "get"}}).reply->result, nlohmann::json("[1]"));
  EXPECT_EQ(call(dispatcher, "personal_ai_vault", {{"operation", "remove"}}).reply->error, std::nullopt);
  EXPECT_EQ(keychain::read_text(keychain::system_keychain(), item), std::nullopt);
}

}  // namespace
}  // namespace tavrin::frame
