// The share picker's front and the bridge's own check of the link.

#include "public_sharing/share_public_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TavrinCloudKit/public_sharing.h"
#include "native_bridge/string_function.h"

namespace tavrin::public_sharing {
namespace {

// Runs each step at once, as the main thread would, and records what reached the bridge.
struct Harness {
  std::vector<std::string> shown;
  bool answer = true;
  MainThreadScheduler schedule = [](std::function<void()> step) {
    step();
    return true;
  };
  ShareFunction share = [this](const char* url) {
    shown.emplace_back(url);
    return answer;
  };
  std::optional<std::string> error(const std::string& window, const std::string& url) {
    try {
      share_public_url(window, url, schedule, share);
      return std::nullopt;
    } catch (const native_bridge::BridgeCallError& e) {
      return e.what();
    }
  }
};

TEST(SharePublicUrl, RefusesWhatIsNotAPublicHttpsLinkFromTheMainWindow) {
  const std::string longest = "https://example.com/" + std::string(4096 - 20, 'a');
  ASSERT_EQ(longest.size(), 4096u);
  const struct {
    const char* what;
    std::string window;
    std::string url;
    bool accepted;
  } cases[] = {
      {"a public link", "main", "https://tavrin.example.com/share/abc#key", true},
      {"a link of exactly 4,096 bytes", "main", longest, true},
      {"a scheme in capitals (the parser lowers it)", "main", "HTTPS://tavrin.example.com/share/abc", true},
      {"another window", "oauth-1", "https://tavrin.example.com/share/abc", false},
      {"a link of 4,097 bytes", "main", longest + "a", false},
      {"plain http", "main", "http://tavrin.example.com/share/abc", false},
      {"another scheme", "main", "mailto:someone@example.com", false},
      {"a user name", "main", "https://someone@tavrin.example.com/share/abc", false},
      {"a user name and password", "main", "https://someone:secret@tavrin.example.com/", false},
      {"no URL at all", "main", "share this", false},
  };
  for (const auto& c : cases) {
    Harness harness;
    const auto error = harness.error(c.window, c.url);
    if (c.accepted) {
      EXPECT_EQ(error, std::nullopt) << c.what;
      ASSERT_EQ(harness.shown.size(), 1u) << c.what;
      EXPECT_EQ(harness.shown[0], c.url) << c.what << ": the link goes on as received";
    } else {
      EXPECT_EQ(error, "invalid_share_url") << c.what;
      EXPECT_TRUE(harness.shown.empty()) << c.what;
    }
  }
}

TEST(SharePublicUrl, AnswersTheBridgeAndFailsWhenTheMainThreadGivesNoAnswer) {
  Harness harness;
  harness.answer = false;
  EXPECT_FALSE(share_public_url("main", "https://tavrin.example.com/s", harness.schedule, harness.share));

  harness.schedule = [](std::function<void()>) { return false; };
  EXPECT_EQ(harness.error("main", "https://tavrin.example.com/s"), "share_unavailable");
  // A step that is dropped without running.
  harness.schedule = [](std::function<void()> step) {
    auto dropped = std::move(step);
    return true;
  };
  EXPECT_EQ(harness.error("main", "https://tavrin.example.com/s"), "share_unavailable");
}

TEST(SharePublicUrlBridge, ComparesTheSchemeAsWrittenAndRefusesWhatItCannotParse) {
  std::vector<std::string> shown;
  const auto show = [&](const std::string& url) {
    shown.push_back(url);
    return true;
  };
  EXPECT_TRUE(bridge::sharePublicUrl("https://tavrin.example.com/share/a#k", show));
  EXPECT_FALSE(bridge::sharePublicUrl("HTTPS://tavrin.example.com/share/a#k", show));
  EXPECT_FALSE(bridge::sharePublicUrl("ftp://tavrin.example.com/", show));
  EXPECT_FALSE(bridge::sharePublicUrl("https://", show));
  EXPECT_EQ(shown, std::vector<std::string>{"https://tavrin.example.com/share/a#k"});
  // Without a display there is no window to anchor the picker to.
  EXPECT_FALSE(bridge::tavrinSharePublicUrl("https://tavrin.example.com/share/a#k"));
}

}  // namespace
}  // namespace tavrin::public_sharing
