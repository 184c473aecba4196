// The menu bar as built from the standard one: language choice, titles, the writing items and
// the full-screen item, and the scripts their clicks run in the page.

#include "native_menu/native_menu.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tavrin::native_menu {
namespace {

using shell::MenuEntry;

// at() throws on a bad index, so a missing menu fails the test rather than reading past the end.
const MenuEntry& submenu(const std::vector<MenuEntry>& menu, std::size_t index) { return menu.at(index); }

TEST(MenuCatalogue, BothCataloguesHaveTheSameFortyTwoKeysInOrder) {
  // ordered_json keeps the keys in source order; the plain json type sorts them, which would hide
  // a difference in order.
  const auto english = nlohmann::ordered_json::parse(english_catalogue);
  const auto korean = nlohmann::ordered_json::parse(korean_catalogue);
  // Both sizes must be settled before the loop, which advances k along with e and checks only e
  // for the end.
  ASSERT_EQ(english.size(), 42u);
  ASSERT_EQ(korean.size(), 42u);
  auto k = korean.begin();
  for (auto e = english.begin(); e != english.end(); ++e, ++k) EXPECT_EQ(e.key(), k.key());
  EXPECT_EQ(korean["writing.bookmark"], "북마크 추가\u00b7해제");
  EXPECT_EQ(parse_catalogue(korean_catalogue).at("Hide Others"), "기타 가리기");
  EXPECT_THROW(parse_catalogue(R"({"File": 1})"), std::runtime_error);
}

// "Hide" and "Hide Others" are both present to show that an exact entry wins over the leading
// word. "Hide Tavrin" has no entry of its own and falls back to "H".
TEST(MenuCatalogue, TranslatedTitles) {
  const Catalogue catalogue = {{"Hide Others", "기타 가리기"}, {"Hide", "H"}, {"About", "A"}, {"Copy", "복사"}};
  struct Case {
    const char* text;
    const char* title;
  };
  const Case cases[] = {
      {"Copy", "복사"},           {"&Copy", "복사"},          {"Hide Others", "기타 가리기"},
      {"Hide Tavrin", "H"},       {"About Tavrin", "A"},      {"Quit Tavrin", "Quit Tavrin"},  // no "Quit" entry
      {"About", "A"},             {"Aboutx", "Aboutx"},       {"&Unknown", "&Unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(translated_title(c.text, catalogue), c.title) << c.text;
}

TEST(MenuBar, EnglishEditMenuEndsWithTheWritingItemsAndViewHasTheFullScreenItem) {
  const auto menu = build_menu_bar(shell::standard_menu_bar("Tavrin"), false, "Tavrin");
  EXPECT_EQ(submenu(menu, 0).text, "Tavrin");
  EXPECT_EQ(submenu(menu, 0).entries.at(0).text, "About Tavrin");  // English keeps the shell's texts

  const auto& edit = submenu(menu, 2);
  ASSERT_EQ(edit.text, "Edit");
  // Guards the subtraction below: with fewer than ten entries the unsigned result would wrap to a
  // huge index. Eleven stands for the separator plus ten items.
  ASSERT_GE(edit.entries.size(), 11u);
  // With 18 entries, for example, first is 8: the separator sits at 7 and the writing items fill 8
  // to 17.
  const auto first = edit.entries.size() - 10;
  EXPECT_EQ(edit.entries[first - 1].kind, MenuEntry::Kind::separator);
  const char* titles[] = {"Bold", "Italic", "Strikethrough", "Heading", "List", "Quote", "Code", "Link", "Add Footnote", "Toggle Bookmark"};
  for (std::size_t i = 0; i < 10; ++i) {
    const auto& item = edit.entries[first + i];
    EXPECT_EQ(item.kind, MenuEntry::Kind::item);
    // The ids are checked against writing_actions in order, so the table's order is also the
    // menu's order.
    EXPECT_EQ(item.id, "writing-" + std::string(writing_actions[i].action));
    EXPECT_EQ(item.text, titles[i]);
    EXPECT_EQ(item.accelerator, writing_actions[i].accelerator);
    EXPECT_FALSE(item.enabled);
  }

  const auto& view = submenu(menu, 3);
  // Still a single entry, which shows that the full-screen item replaced the standard one instead
  // of being added beside it.
  ASSERT_EQ(view.entries.size(), 1u);
  EXPECT_EQ(view.entries[0].id, "app-fullscreen");
  EXPECT_EQ(view.entries[0].kind, MenuEntry::Kind::item);
  EXPECT_EQ(view.entries[0].text, "Toggle Full Screen");
  EXPECT_EQ(view.entries[0].accelerator, "Ctrl+Cmd+F");
  EXPECT_TRUE(view.entries[0].enabled);
}

// Runs the whole Korean path: added items are titled while building, standard entries afterwards,
// and "{app}" in the catalogue titles is filled with the product name.
TEST(MenuBar, KoreanTitlesNameTheProduct) {
  const auto menu = build_menu_bar(shell::standard_menu_bar("Tavrin"), true, "Tavrin");
  const auto& app = submenu(menu, 0);
  EXPECT_EQ(app.text, "Tavrin");  // not in the catalogue: unchanged
  // "About Tavrin" has no exact entry, so the "About" title is used, with its placeholder already
  // replaced by the product name.
  EXPECT_EQ(app.entries.front().text, "Tavrin에 관하여");
  EXPECT_EQ(app.entries.back().text, "Tavrin 종료");
  EXPECT_EQ(submenu(menu, 1).text, "파일");
  const auto& edit = submenu(menu, 2);
  EXPECT_EQ(edit.text, "편집");
  EXPECT_EQ(edit.entries.front().text, "실행 취소");
  // The last writing item got its Korean title in append_writing_items, and the later translation
  // pass leaves it alone.
  EXPECT_EQ(edit.entries.back().text, "북마크 추가\u00b7해제");
  EXPECT_EQ(submenu(menu, 3).entries[0].text, "전체 화면 전환");
  EXPECT_EQ(submenu(menu, 4).text, "윈도우");
}

TEST(MenuBar, ViewWithoutFullScreenGetsNoItemButEditStillGetsTheWritingMenu) {
  std::vector<MenuEntry> standard;
  MenuEntry view;
  view.kind = MenuEntry::Kind::submenu;
  // The ampersand is deliberate input: build_menu_bar strips it before comparing, so "&View" is
  // still handled as the View menu.
  view.text = "&View";
  // Copies the kind and the empty entry list, so both menus start without items.
  MenuEntry edit = view;
  edit.text = "Edit";
  standard = {view, edit};
  const auto menu = build_menu_bar(standard, false, "Tavrin");
  EXPECT_TRUE(menu[0].entries.empty());
  // One separator plus the ten writing items, appended to an empty menu.
  EXPECT_EQ(menu[1].entries.size(), 11u);
}

TEST(MenuEvents, ScriptsForTheMenusOwnItemsOnly) {
  EXPECT_EQ(event_script("writing-annotation"),
            "window.dispatchEvent(new CustomEvent('tavrin-writing-menu', {detail: \"annotation\"}))");
  // The bare prefix counts as a writing id, and its action is the empty string.
  EXPECT_EQ(event_script("writing-"), "window.dispatchEvent(new CustomEvent('tavrin-writing-menu', {detail: \"\"}))");
  const auto fullscreen = event_script("app-fullscreen");
  ASSERT_TRUE(fullscreen);
  EXPECT_TRUE(fullscreen->starts_with("(() => {"));
  EXPECT_NE(fullscreen->find("cancelable: true"), std::string::npos);
  EXPECT_NE(fullscreen->find("invoke('toggle_fullscreen'"), std::string::npos);
  // "writing" lacks the dash of the prefix, and "app-fullscreen2" shows that the full-screen id
  // must match in full.
  for (const char* ignored : {"Copy", "writing", "app-fullscreen2", ""}) EXPECT_FALSE(event_script(ignored)) << ignored;
}

}  // namespace
}  // namespace tavrin::native_menu
