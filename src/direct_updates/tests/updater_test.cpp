// The updater's own rules: versions, minisign signatures made by the minisign program, the
// prompt's language and texts.

#include "direct_updates/prompt_catalogue.h"
#include "shell/updater.h"
#include "signing.h"
#include "text/base64.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tavrin::direct_updates {
namespace {

// Follows the precedence rules of Semantic Versioning, with 1.1.1 as the installed version in the
// table.
TEST(UpdaterVersions, OnlyAGreaterVersionIsNewer) {
  struct Case {
    const char* offered;
    bool newer;
  };
  // 1.1.10 is newer because 10 is greater than 1 as a number. 1.1.1-rc.1 comes before its release,
  // and the build part of 1.1.1+build.5 does not count, so neither is newer.
  const Case cases[] = {
      {"1.2.0", true},        {"1.1.2", true},         {"2.0.0", true},        {"1.1.1", false},
      {"1.1.0", false},       {"0.9.9", false},        {"1.1.10", true},       {"1.2.0-rc.1", true},
      {"1.1.1-rc.1", false},  {"1.1.1+build.5", false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::is_newer_version(c.offered, "1.1.1"), c.newer) << c.offered;
  EXPECT_TRUE(shell::is_newer_version("1.0.0", "1.0.0-rc.1"));
  // Numeric parts compare as numbers: 11 is above 2, although "11" sorts before "2" as text.
  EXPECT_TRUE(shell::is_newer_version("1.0.0-rc.11", "1.0.0-rc.2"));
  // A pre-release part with letters ranks above a purely numeric one, so beta beats 9.
  EXPECT_TRUE(shell::is_newer_version("1.0.0-beta", "1.0.0-9"));
  // Malformed versions must throw instead of counting as old: a missing third number, a leading v,
  // a leading zero, a dangling hyphen and no text at all.
  for (const char* bad : {"1.2", "v1.2.0", "01.2.0", "1.2.0-", ""}) EXPECT_THROW(shell::is_newer_version(bad, "1.1.1"), shell::UpdaterError) << bad;
}

// Both signature forms of the right key must pass; after that, inputs broken in different ways
// must each fail with their own message.
TEST(UpdaterSignatures, VerifiesMinisignSignaturesOfTheConfiguredKeyOnly) {
  const testing::SigningKey key, other;
  const auto public_key = shell::parse_minisign_key(key.public_key());
  const std::string package = "#!/bin/sh\necho new\n";

  EXPECT_NO_THROW(shell::verify_minisign(package, key.sign(package), public_key));
  EXPECT_NO_THROW(shell::verify_minisign(package, key.sign(package, true), public_key));  // legacy form

  struct Case {
    std::string data;
    std::string signature;
    const char* reason;
  };
  const auto good = key.sign(package);
  // The signature is Base64 around minisign's text file, so it is decoded before the comment line
  // inside can be changed.
  auto lines = *text::base64_decode(good);
  const auto trusted = lines.find("\ntrusted comment: ");
  std::string forged_comment = lines;
  // The searched text is 18 characters long with its line break, so the x lands at the first
  // character of the comment itself and the line stays well formed.
  forged_comment.insert(trusted + 18, "x");  // the trusted comment is covered by the global signature
  // The first case changes only the data, by one space, so the key still matches and the signature
  // check itself has to fail. The last is valid Base64 whose content is not a signature.
  const Case cases[] = {
      {package + " ", good, "the package's signature does not verify"},
      {package, other.sign(package), "the package was signed with another key"},
      {package, text::base64_encode(forged_comment), "the signature's trusted comment does not verify"},
      {package, "not base64!", "the signature is not Base64"},
      {package, text::base64_encode("untrusted comment: x\nAAAA\n"), "the signature is not a minisign signature"},
  };
  for (const auto& c : cases) {
    try {
      shell::verify_minisign(c.data, c.signature, public_key);
      // Reached only when verification accepted a bad input.
      ADD_FAILURE() << c.reason;
    } catch (const shell::UpdaterError& error) {
      EXPECT_STREQ(error.what(), c.reason);
    }
  }
  EXPECT_THROW(shell::parse_minisign_key("bm90IGEga2V5"), shell::UpdaterError);
}

// The three refused settings each differ from the accepted ones in a single value: the address
// scheme, the key or the version.
TEST(UpdaterSettings, RefusesWhatCannotBuildAnUpdater) {
  const testing::SigningKey key;
  EXPECT_NO_THROW(shell::Updater({"https://updates.example.com/latest.json", key.public_key(), "1.1.1"}));
  EXPECT_THROW(shell::Updater({"http://updates.example.com/latest.json", key.public_key(), "1.1.1"}), shell::UpdaterError);
  EXPECT_THROW(shell::Updater({"https://updates.example.com/latest.json", "", "1.1.1"}), shell::UpdaterError);
  EXPECT_THROW(shell::Updater({"https://updates.example.com/latest.json", key.public_key(), "one"}), shell::UpdaterError);
}

TEST(UpdatePrompt, LanguageFromTheLocale) {
  struct Case {
    std::optional<std::string> locale;
    const char* language;
  };
  // "zh-Hans-CN" contains none of the Traditional markers and stays "zh", while "zh_HK" matches by
  // region alone. "fr" is returned although the catalogue lacks it; prompt_texts does the falling
  // back.
  const Case cases[] = {
      {"pt-BR", "pt"},      {"zh-Hans-CN", "zh"},   {"zh-TW", "zh-Hant"},  {"zh_HK", "zh-Hant"},
      {"zh_Hant_TW", "zh-Hant"}, {"zh-Hant-TW", "zh-Hant"}, {"zh", "zh"},   {"fr-FR", "fr"},
      {"ko", "ko"},         {std::nullopt, "en"},    {"zh_tw", "zh"},       // markers are case-sensitive
  };
  for (const auto& c : cases) EXPECT_EQ(prompt_language(c.locale), c.language) << c.locale.value_or("(none)");
  EXPECT_EQ(prompt_texts("fr").install, "Update now");  // unknown languages use English
  EXPECT_EQ(prompt_texts("de").later, "Later");
  EXPECT_EQ(prompt_texts("zh-Hant").later, "稍後");
  EXPECT_EQ(prompt_texts("ko").failed, "업데이트를 설치하지 못했습니다. Tavrin을 정상적으로 실행합니다. 다음 실행 시 다시 시도해 주세요.");
}

TEST(UpdatePrompt, CatalogueAndOffer) {
  // ordered_json keeps the order of the source text; plain nlohmann::json sorts its keys, and the
  // order checks below would then compare the wrong thing.
  const auto catalogue = nlohmann::ordered_json::parse(prompt_catalogue);
  std::vector<std::string> languages;
  for (const auto& [language, texts] : catalogue.items()) {
    languages.push_back(language);
    std::vector<std::string> keys;
    for (const auto& [key, text] : texts.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"available", "install", "later", "failed"})) << language;
    // Without the placeholder, offer_message would return the text unchanged and the user would
    // not see which version is offered.
    EXPECT_NE(texts["available"].get<std::string>().find("{version}"), std::string::npos) << language;
  }
  EXPECT_EQ(languages, (std::vector<std::string>{"en", "ko", "ja", "zh", "es", "pt", "zh-Hant"}));
  EXPECT_EQ(offer_message(prompt_texts("en"), "1.2.0"),
            "Tavrin 1.2.0 is available. Download, install and restart before opening your library?");
}

}  // namespace
}  // namespace tavrin::direct_updates
