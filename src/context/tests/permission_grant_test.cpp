// The compiled grant: which extension commands run where, and that only app pages reach anything.
#include <gtest/gtest.h>

#include <map>

#include "tavrin/context/permission_grant.h"

namespace tavrin::context {
namespace {

// A command is allowed only if all three inputs fit: an app page, the window "main" and a listed
// key. Window and command are compared whole, so "main2", "Main" and a trailing space are refused.
// The page also decides for commands without the "plugin:" prefix: toggle_fullscreen is
// Application from an app page and Refused from another.
TEST(PermissionGrant, DecidesByCommandWindowAndPage) {
  struct Case {
    std::string_view command, window;
    bool appPage;
    GrantDecision expected;
  };
  const Case cases[] = {
      {"plugin:dialog|open", "main", true, GrantDecision::Allowed},
      {"plugin:dialog|save", "main", true, GrantDecision::Allowed},
      {"plugin:dialog|open", "oauth-1", true, GrantDecision::Refused},
      {"plugin:dialog|open", "oauth-2", true, GrantDecision::Refused},
      {"plugin:dialog|open", "main", false, GrantDecision::Refused},
      {"plugin:dialog|message", "main", true, GrantDecision::Refused},
      {"plugin:dialog|ask", "main", true, GrantDecision::Refused},
      {"plugin:dialog|confirm", "main", true, GrantDecision::Refused},
      {"plugin:updater|check", "main", true, GrantDecision::Refused},
      {"plugin:updater|download_and_install", "main", true, GrantDecision::Refused},
      {"plugin:fs|read_file", "main", true, GrantDecision::Allowed},
      {"plugin:fs|write_file", "main", true, GrantDecision::Allowed},
      {"plugin:fs|open", "main", true, GrantDecision::Allowed},
      {"plugin:fs|write", "main", true, GrantDecision::Allowed},
      {"plugin:fs|remove", "main", true, GrantDecision::Refused},
      {"plugin:fs|read_dir", "main", true, GrantDecision::Refused},
      {"plugin:window|set_fullscreen", "main", true, GrantDecision::Refused},  // not in the default set
      {"plugin:window|is_fullscreen", "main", true, GrantDecision::Allowed},
      {"plugin:core:window|is_fullscreen", "main", true, GrantDecision::Refused},  // keys drop "core:"
      {"plugin:Dialog|open", "main", true, GrantDecision::Refused},              // exact, case-sensitive
      {"plugin:dialog|open ", "main", true, GrantDecision::Refused},
      {"plugin:dialog|open", "Main", true, GrantDecision::Refused},
      {"plugin:dialog|open", "main2", true, GrantDecision::Refused},
      {"plugin:dialog|open", "", true, GrantDecision::Refused},
      // Application commands are left to the dispatcher's own window rules, from app pages only.
      {"toggle_fullscreen", "oauth-1", true, GrantDecision::Application},
      {"toggle_fullscreen", "main", true, GrantDecision::Application},
      {"read_reference_file", "main", false, GrantDecision::Refused},
      {"toggle_fullscreen", "oauth-1", false, GrantDecision::Refused},
  };
  // One grant serves all the cases, so an answer may not depend on the checks made before it.
  PermissionGrant grant;
  for (const auto& c : cases) {
    EXPECT_EQ(grant.check(c.command, c.window, c.appPage), c.expected) << c.command << " from " << c.window
                                                                        << (c.appPage ? " (app page)" : " (other page)");
  }
}

// Groups the keys by the name between "plugin:" and the bar and compares the whole map, so a
// command moved between manifests fails even when the total stays the same. The start-up context
// test expects the same total, so a change to the list has to be carried through there too.
TEST(PermissionGrant, ListsNinetyEightCommandsByManifest) {
  PermissionGrant grant;
  std::map<std::string, int> perManifest;
  for (auto key : grant.commands()) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    auto bar = key.find('|');
    // Without a bar the next line would take the rest of the key as the manifest name.
    ASSERT_NE(bar, std::string_view::npos) << key;
    // The prefix is seven characters long: in "plugin:dialog|open" the bar is at 13, so six
    // characters from 7 on give "dialog".
    ++perManifest[std::string(key.substr(7, bar - 7))];
    // commands() and lists() must agree, or a key could be shown as granted and still not be
    // found.
    EXPECT_TRUE(grant.lists(key));
  }
  EXPECT_EQ(grant.commands().size(), 98u);
  // These counts add up to the 98 above; a new command needs both numbers raised.
  const std::map<std::string, int> expected = {{"app", 8},   {"dialog", 2}, {"event", 4},     {"fs", 4},
                                               {"image", 5}, {"menu", 22},  {"path", 8},      {"resources", 1},
                                               {"tray", 12}, {"webview", 4}, {"window", 28}};
  EXPECT_EQ(perManifest, expected);
  EXPECT_EQ(grant.windowPattern(), "main");
}

TEST(PermissionGrant, RefusalText) {
  // The command appears in the text exactly as it was passed in, prefix included.
  EXPECT_EQ(PermissionGrant::refusalMessage("plugin:dialog|message"), "Command plugin:dialog|message not allowed by ACL");
}

}  // namespace
}  // namespace tavrin::context
