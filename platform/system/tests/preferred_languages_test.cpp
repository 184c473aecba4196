// The session's languages as the page hears them: read from the environment as GLib reads it
// (LANGUAGE before LC_ALL before LC_MESSAGES before LANG), written as language tags.

#include "system/preferred_languages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tavrin::system {
namespace {

// The Serbian row shows cutting and removal of repeats together: three of its names reduce to
// "sr-RS", two to "sr", and "C" is dropped, so six names leave two tags.
TEST(LanguageTags, FromLocaleNames) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> tags;
  };
  const std::vector<Case> cases = {
      {{"ko_KR.UTF-8", "ko_KR", "ko.UTF-8", "ko", "C"}, {"ko-KR", "ko"}},
      {{"zh_TW.UTF-8", "zh_TW", "zh", "C"}, {"zh-TW", "zh"}},
      {{"sr_RS.UTF-8@latin", "sr_RS@latin", "sr@latin", "sr_RS", "sr", "C"}, {"sr-RS", "sr"}},
      {{"ja", "en_US", "en", "C"}, {"ja", "en-US", "en"}},
      {{"C.UTF-8", "C"}, {}},
      {{"POSIX"}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(language_tags(c.names), c.tags) << ::testing::PrintToString(c.names);
}

// Clears the locale variables before a test and puts them back afterwards, so the session that
// runs the tests does not affect the results.
class SessionLanguages : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      // The flag tells an unset variable from one set to empty, which the string alone cannot, so
      // TearDown can restore either state.
      saved_.emplace_back(value == nullptr ? std::string() : value, value != nullptr);
      unsetenv(name);
    }
  }
  void TearDown() override {
    // Entries were saved in the order of kVariables, so one index serves both.
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i].second) setenv(kVariables[i], saved_[i].first.c_str(), 1);
      else unsetenv(kVariables[i]);
    }
  }
  static constexpr const char* kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::pair<std::string, bool>> saved_;
};

TEST_F(SessionLanguages, FollowTheEnvironmentInGLibsOrder) {
  struct Case {
    const char* language;
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    std::vector<std::string> tags;
  };
  // In the fourth row LANGUAGE wins over LC_ALL, and its "ko:en_US" also brings in the plain "en".
  // In the fifth an empty LANGUAGE is passed over and LANG decides.
  const std::vector<Case> cases = {
      {nullptr, nullptr, nullptr, "ko_KR.UTF-8", {"ko-KR", "ko"}},
      {nullptr, nullptr, "ja_JP.UTF-8", "en_US.UTF-8", {"ja-JP", "ja"}},
      {nullptr, "zh_TW.UTF-8", "ja_JP.UTF-8", "en_US.UTF-8", {"zh-TW", "zh"}},
      {"ko:en_US", "C.UTF-8", nullptr, "en_US.UTF-8", {"ko", "en-US", "en"}},
      {"", nullptr, nullptr, "pt_BR.UTF-8", {"pt-BR", "pt"}},
      {nullptr, nullptr, nullptr, nullptr, {}},
  };
  for (const auto& c : cases) {
    // This order must match kVariables, because the loop below pairs the two by index.
    const char* values[] = {c.language, c.lc_all, c.lc_messages, c.lang};
    for (size_t i = 0; i < 4; ++i) {
      // A null removes the variable while "" sets it to empty. Every row writes all four, so
      // nothing carries over from the row before.
      if (values[i] == nullptr) unsetenv(kVariables[i]);
      else setenv(kVariables[i], values[i], 1);
    }
    EXPECT_EQ(preferred_language_tags(), c.tags) << (c.lang == nullptr ? "(no LANG)" : c.lang);
  }
}

}  // namespace
}  // namespace tavrin::system
