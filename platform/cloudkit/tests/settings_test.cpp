/*
 * Checks the paths built from environment variables against literal strings, including names that
 * would climb out of the folder if left unescaped.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "cloudkit/settings.h"

namespace ck = tavrin::platform::cloudkit;

TEST(SettingsTest, DatabaseFileIsPerContainerAndAccountAndStaysInItsFolder) {
  setenv("TAVRIN_CLOUDKIT_DIR", "/data/ck", 1);
  struct Case {
    const char* container;
    const char* user;
    const char* file;
  };
  // Only a leading dot is escaped, so "../../etc" becomes "%2E.%2F..%2Fetc", a single folder name.
  const Case cases[] = {
      {"iCloud.com.holbek.tavrin", "ana", "/data/ck/iCloud.com.holbek.tavrin/ana.sqlite"},
      {"../../etc", "ana", "/data/ck/%2E.%2F..%2Fetc/ana.sqlite"},
      {"iCloud.x", "../bo b", "/data/ck/iCloud.x/%2E.%2Fbo%20b.sqlite"},
  };
  for (const auto& c : cases) {
    setenv("TAVRIN_CLOUDKIT_USER", c.user, 1);
    EXPECT_EQ(ck::database_file(c.container).string(), c.file);
  }
  unsetenv("TAVRIN_CLOUDKIT_DIR");
  unsetenv("TAVRIN_CLOUDKIT_USER");
  // Takes effect only once TAVRIN_CLOUDKIT_DIR is unset, since that variable comes first.
  setenv("XDG_DATA_HOME", "/home/ana/.data", 1);
  EXPECT_EQ(ck::database_directory().string(), "/home/ana/.data/tavrin-cloudkit");
}
