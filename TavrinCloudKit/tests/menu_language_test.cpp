// The menu-language export: the rule over a list, and the exported function over this session.

#include "TavrinCloudKit/menu_language.h"
#include "TavrinCloudKit/tavrin_cloudkit.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavrin::bridge {
namespace {

TEST(MenuLanguage, OnlyAKoreanFirstChoiceGivesKorean) {
  struct Case {
    std::vector<std::string> languages;
    bool korean;
  };
  const Case cases[] = {
      {{"ko"}, true},           {{"KO-kr"}, true},       {{"ko_KR.UTF-8", "ko"}, true},
      {{"Ko_KR"}, true},        {{"en", "ko"}, false},   {{}, false},
      {{"kok"}, false},         {{"C"}, false},          {{"korean"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(menuPrefersKorean(c.languages), c.korean) << ::testing::PrintToString(c.languages);
}

// The export reads the session's languages; GLib reads them once per process, so each setting
// runs in a child process of its own.
TEST(MenuLanguage, ExportFollowsTheSessionLanguage) {
  const struct {
    const char* language;
    bool korean;
  } cases[] = {{"ko_KR", true}, {"ko:en", true}, {"en_US:ko", false}, {"pt_BR", false}};
  for (const auto& c : cases) {
    const std::string command = std::string("LANGUAGE=") + c.language + " LC_ALL=C.UTF-8 " + TAVRIN_MENU_LANGUAGE_TOOL;
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.language;
    EXPECT_EQ(WEXITSTATUS(status), c.korean ? 0 : 1) << c.language;
  }
}

}  // namespace
}  // namespace tavrin::bridge
