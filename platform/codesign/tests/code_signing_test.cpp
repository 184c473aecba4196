/*
 * Checks the chain from process to entitlements, first with the built-in signature and then, in
 * test builds, with each link taken away. The environment variable is shared by the whole process
 * and read again at every step. Each test therefore sets the state it needs, and the second clears
 * it at the end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "codesign/code_signing.h"

namespace cs = tavrin::platform::codesign;

TEST(CodeSigningTest, ProductSignatureCarriesTheConfiguredEntitlements) {
  unsetenv("TAVRIN_CODESIGN");
  const auto code = cs::copy_self();
  ASSERT_TRUE(code);
  const auto info = code->static_code()->signing_information();
  ASSERT_TRUE(info && info->entitlements);
  EXPECT_EQ((*info->entitlements)["com.apple.developer.icloud-services"], nlohmann::json::array({"CloudKit"}));
  EXPECT_EQ((*info->entitlements)["com.apple.developer.icloud-container-identifiers"],
            nlohmann::json::array({"iCloud.com.holbek.tavrin"}));
}

#if TAVRIN_TEST_BUILD
TEST(CodeSigningTest, TestsCanTakeEachStepAway) {
  setenv("TAVRIN_CODESIGN", "unsigned", 1);
  EXPECT_FALSE(cs::copy_self());
  setenv("TAVRIN_CODESIGN", "no-static-code", 1);
  EXPECT_FALSE(cs::copy_self()->static_code());
  setenv("TAVRIN_CODESIGN", "no-signing-information", 1);
  EXPECT_FALSE(cs::copy_self()->static_code()->signing_information());
  setenv("TAVRIN_CODESIGN", "no-entitlements", 1);
  EXPECT_FALSE(cs::copy_self()->static_code()->signing_information()->entitlements);
  // This is none of the reserved words, so it is opened as a path; the failed open gives signing
  // information with no entitlements.
  setenv("TAVRIN_CODESIGN", "/nonexistent/entitlements", 1);
  EXPECT_FALSE(cs::copy_self()->static_code()->signing_information()->entitlements);
  unsetenv("TAVRIN_CODESIGN");
}
#endif
