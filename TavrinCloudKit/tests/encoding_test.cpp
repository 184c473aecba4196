/*
 * Checks the step between the JSON fields of a request and the platform's records, in both
 * directions. apply_fields validates each field by its type and stores it in a record, writing
 * assets to files that a TemporaryFiles object owns, and serialize turns a record into its reply
 * form, with or without assets. Whoever calls them must keep the TemporaryFiles object alive while
 * the assets are still read. The tests cover the accepted values, the dates and tags, the 25 MiB
 * limit and the removal of the files.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <regex>

#include "TavrinCloudKit/bridge_error.h"
#include "TavrinCloudKit/record_coding.h"
#include "cloudkit/tests/temp_dir.h"
#include "text/base64.h"

namespace ck = tavrin::platform::cloudkit;
namespace tck = tavrin::bridge;
using Json = nlohmann::json;

namespace {

const ck::RecordID kId{"entity-1", ck::ZoneID{"TavrinSync"}};

// Only the length matters here, so the content is one repeated byte.
std::string data_url_of(std::size_t bytes) {
  return std::string(tck::kAssetDataUrlPrefix) + tavrin::text::base64_encode(std::string(bytes, '\x5A'));
}

// The bridge error a field fails with, or "" when it is accepted.
std::string apply_one(const Json& field, ck::Record& record, tck::TemporaryFiles& files) {
  // Wraps the value as a record with a single field named "field", the name under which the size
  // test reads it back. Exceptions other than BridgeError pass through and fail the test.
  try {
    tck::apply_fields(Json{{"field", field}}, record, files);
    return "";
  } catch (const tck::BridgeError& error) {
    return error.code() + ": " + error.message();
  }
}

TEST(EncodingTest, FieldValuesAreCheckedByType) {
  const std::string prefix(tck::kAssetDataUrlPrefix);
  struct Case {
    Json field;
    const char* error;
  };
  // Two dates look well formed but leave the years 0000 to 9999 once converted to UTC:
  // 0000-01-01T03:04:05+09:00 is 18:04:05 on the day before year 0 begins, and
  // 9999-12-31T23:59:59-23:59 falls on the first day of year 10000. A date given as a number
  // counts as missing, since the value has to be text.
  const Case cases[] = {
      {{{"type", "string"}, {"value", "text"}}, ""},
      {{{"type", "string"}, {"value", ""}}, "VALIDATION_FAILED: Missing value"},
      {{{"type", "string"}}, "VALIDATION_FAILED: Missing value"},
      {{{"type", "number"}, {"value", 5}}, ""},
      {{{"type", "number"}, {"value", "5"}}, "VALIDATION_FAILED: Invalid number field"},
      {{{"type", "date"}, {"value", "2026-01-02T03:04:05.678Z"}}, ""},
      {{{"type", "date"}, {"value", "2026-01-02T03:04:05Z"}}, ""},
      {{{"type", "date"}, {"value", "2026-01-02T12:04:05+09:00"}}, ""},
      {{{"type", "date"}, {"value", "2026-01-02"}}, "VALIDATION_FAILED: Invalid date field"},
      {{{"type", "date"}, {"value", "0000-01-01T03:04:05+09:00"}}, "VALIDATION_FAILED: Invalid date field"},
      {{{"type", "date"}, {"value", "9999-12-31T23:59:59-23:59"}}, "VALIDATION_FAILED: Invalid date field"},
      {{{"type", "date"}, {"value", "2026-02-30T03:04:05Z"}}, "VALIDATION_FAILED: Invalid date field"},
      {{{"type", "date"}, {"value", "2026-01-02T03:04:05"}}, "VALIDATION_FAILED: Invalid date field"},
      {{{"type", "date"}, {"value", 1767323045}}, "VALIDATION_FAILED: Missing value"},
      {{{"type", "asset"}, {"value", prefix + "AAEC"}}, ""},
      {{{"type", "asset"}, {"value", "data:text/plain;base64,AAEC"}}, "VALIDATION_FAILED: Invalid CloudKit asset payload"},
      {{{"type", "asset"}, {"value", prefix + "AA EC"}}, "VALIDATION_FAILED: Invalid CloudKit asset payload"},
      {{{"type", "asset"}, {"value", prefix + "AAE"}}, "VALIDATION_FAILED: Invalid CloudKit asset payload"},
      {{{"type", "reference"}, {"value", "x"}}, "VALIDATION_FAILED: Unsupported record field type"},
      {Json::object(), "VALIDATION_FAILED: Invalid record field"},
      {{{"type", 5}, {"value", "x"}}, "VALIDATION_FAILED: Invalid record field"},
      {"text", "VALIDATION_FAILED: Invalid record field"},
  };
  for (const auto& c : cases) {
    // A fresh record and file list per case, so no accepted value carries over.
    ck::Record record("TavrinSyncEntity", kId);
    tck::TemporaryFiles files;
    EXPECT_EQ(apply_one(c.field, record, files), c.error) << c.field.dump();
  }
}

TEST(EncodingTest, ValuesReadBackInTheirReplyForm) {
  tavrin::testing::TempDir tmp;
  // Sends the asset files to a directory of this test, where they can be counted and their removal
  // seen.
  setenv("TMPDIR", tmp.path().c_str(), 1);
  ck::Record record("TavrinSyncEntity", kId);
  {
    // The inner scope ends the life of files before the directory is checked, since its destructor
    // removes them. The record lives on outside, but its assets are read only in here.
    tck::TemporaryFiles files;
    tck::apply_fields(Json{{"title", {{"type", "string"}, {"value", "Hello"}}},
                           {"count", {{"type", "number"}, {"value", 3}}},
                           {"ratio", {{"type", "number"}, {"value", 0.5}}},
                           {"updatedAt", {{"type", "date"}, {"value", "2026-01-02T03:04:05.678Z"}}},
                           {"empty", {{"type", "asset"}, {"value", std::string(tck::kAssetDataUrlPrefix)}}},
                           {"payload", {{"type", "asset"}, {"value", std::string(tck::kAssetDataUrlPrefix) + "AAEC"}}}},
                      record, files);
    record.set("raw", ck::Bytes{1, 2});  // a kind the web side does not know
    // One file for each asset, including the empty one.
    ASSERT_EQ(files.paths().size(), 2u);
    // The prefix is followed by a random UUID in capitals: the third group starts with the version
    // 4, and the fourth with 8, 9, A or B for the variant.
    const std::regex name("tavrin-cloudkit-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    for (const auto& path : files.paths()) {
      EXPECT_EQ(path.parent_path(), tmp.path());
      EXPECT_TRUE(std::regex_match(path.filename().string(), name)) << path;
    }

    const auto with_assets = tck::serialize(record, true);
    // The field raw is missing from the expected text, so a kind without a reply form is left out
    // and does not cause an error. The empty asset keeps its prefix and has size 0.
    EXPECT_EQ(with_assets["fields"], (nlohmann::ordered_json::parse(R"({
      "count": {"type": "number", "value": 3},
      "empty": {"type": "asset", "value": {"downloadURL": "data:application/octet-stream;base64,", "size": 0}},
      "payload": {"type": "asset", "value": {"downloadURL": "data:application/octet-stream;base64,AAEC", "size": 3}},
      "ratio": {"type": "number", "value": 0.5},
      "title": {"type": "string", "value": "Hello"},
      "updatedAt": {"type": "date", "value": "2026-01-02T03:04:05Z"}})")));
    // Assets are left out entirely, not sent as null.
    const auto without = tck::serialize(record, false);
    EXPECT_FALSE(without["fields"].contains("payload"));
    EXPECT_FALSE(without["fields"].contains("empty"));
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << "temporary asset files outlived their request";
  unsetenv("TMPDIR");
}

TEST(EncodingTest, RecordNeverSavedHasNoTagAndTheCurrentTime) {
  // Reply dates are milliseconds since 1970, so the seconds from the clock are multiplied by 1000.
  const double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() * 1000;
  const auto json = tck::serialize(ck::Record("TavrinSyncBlob", kId), false);
  EXPECT_EQ(json["recordType"], "TavrinSyncBlob");
  EXPECT_EQ(json["recordName"], "entity-1");
  EXPECT_EQ(json["zoneName"], "TavrinSync");
  EXPECT_EQ(json["ownerName"], ck::kCurrentUserDefaultName);
  // The key is present with a null value, so a record that was never saved can be told apart.
  EXPECT_TRUE(json["changeTag"].is_null());
  EXPECT_GE(json["creationDate"].get<double>(), before);
  EXPECT_GE(json["modificationDate"].get<double>(), before);

  ck::Record saved("TavrinSyncEntity", kId);
  // Stored dates are in seconds and keep their fraction: 1767323045.5 becomes 1767323045500.
  saved.set_system_fields("tag-1", ck::Date{1767323045.5}, ck::Date{1767323046});
  const auto stored = tck::serialize(saved, false);
  EXPECT_EQ(stored["changeTag"], "tag-1");
  EXPECT_EQ(stored["creationDate"], 1767323045500.0);
  EXPECT_EQ(stored["modificationDate"], 1767323046000.0);
}

TEST(EncodingTest, AssetsAreLimitedTo25MiBBothWays) {
  tavrin::testing::TempDir tmp;
  setenv("TMPDIR", tmp.path().c_str(), 1);
  ck::Record record("TavrinSyncBlob", kId);
  tck::TemporaryFiles files;
  // Exactly 25 times 1024 times 1024 bytes, the largest size accepted.
  EXPECT_EQ(apply_one({{"type", "asset"}, {"value", data_url_of(26'214'400)}}, record, files), "");
  const auto out = tck::serialize(record, true);
  EXPECT_EQ(out["fields"]["field"]["value"]["size"], 26'214'400);
  // Base64 turns each started group of three bytes into four characters. 26,214,400 bytes make
  // 8,738,134 groups and so 34,952,536 characters, and one byte more still fits the last group.
  // The reference avoids copying a text of that size.
  EXPECT_EQ(out["fields"]["field"]["value"]["downloadURL"].get_ref<const std::string&>().size(),
            tck::kAssetDataUrlPrefix.size() + tck::kMaxAssetBase64Length);

  // One byte more has the same Base64 length; the decoded size refuses it.
  EXPECT_EQ(apply_one({{"type", "asset"}, {"value", data_url_of(26'214'401)}}, record, files),
            "VALIDATION_FAILED: Invalid CloudKit asset payload");
  // Four more characters go past the greatest Base64 length.
  EXPECT_EQ(apply_one({{"type", "asset"}, {"value", data_url_of(26'214'400) + "AAAA"}}, record, files),
            "VALIDATION_FAILED: Invalid CloudKit asset payload");

  const auto big = tmp.path() / "served";
  std::ofstream(big).close();
  // Extending the empty file sets its size without writing 25 MiB. The file has to exist first,
  // hence the stream above.
  std::filesystem::resize_file(big, 26'214'401);
  struct Case {
    ck::Asset asset;
    const char* error;
  };
  const Case served[] = {
      {ck::Asset(big), "ASSET_TOO_LARGE: CloudKit asset exceeds 25 MiB"},
      {ck::Asset(std::nullopt), "VALIDATION_FAILED: CloudKit returned an asset without a file"},
  };
  for (const auto& c : served) {
    ck::Record from_server("TavrinSyncBlob", kId);
    from_server.set("content", c.asset);
    try {
      tck::serialize(from_server, true);
      // Reached only if nothing was thrown, which would otherwise pass unnoticed.
      ADD_FAILURE() << c.error;
    } catch (const tck::BridgeError& error) {
      EXPECT_EQ(error.code() + ": " + error.message(), c.error);
    }
    // The same records serialise without trouble when assets are not asked for, as their files are
    // then not needed.
    EXPECT_NO_THROW(tck::serialize(from_server, false));
  }
  // The directory goes away with this test, so later tests must not be pointed at it.
  unsetenv("TMPDIR");
}

}  // namespace
