/*
 * Exercises the record database through its public calls against files in a temporary folder:
 * saves, conflicts, the change feed, tokens, limits and injected faults. The fixture points the
 * environment at the folder, opens the private database and creates the zone the tests write to.
 * Helpers turn thrown CloudKitErrors into codes that can be compared, since a failed batch reports
 * one code per item inside a partial failure. Settings are environment variables shared by the
 * whole process, so TearDown clears them before the next test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "cloudkit/cloudkit_error.h"
#include "cloudkit/container.h"
#include "cloudkit/tests/temp_dir.h"

namespace ck = tavrin::platform::cloudkit;

namespace {

const ck::ZoneID kZone{"TavrinSync"};

// The record carries no change tag, so saving it under a name that already exists is a conflict;
// edits must start from a fetched record.
ck::Record entity(const std::string& name, const std::string& envelope) {
  ck::Record record("TavrinSyncEntity", ck::RecordID{name, kZone});
  record.set("envelope", envelope);
  return record;
}

// The codes of a partial failure's items, in batch order.
std::vector<int> item_codes(const ck::CloudKitError& error) {
  std::vector<int> codes;
  for (const auto& item : error.item_errors()) {
    try {
      // An exception_ptr can be read only by rethrowing it.
      std::rethrow_exception(item.error);
    } catch (const ck::CloudKitError& e) {
      codes.push_back(static_cast<int>(e.code()));
    }
  }
  return codes;
}

ck::ErrorCode code_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const ck::CloudKitError& error) {
    return error.code();
  }
  // Reaching this point marks the test as failed, so the InternalError returned cannot pass for an
  // expected one.
  ADD_FAILURE() << "no CloudKit error";
  return ck::ErrorCode::InternalError;
}

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder must be set before private_database(), or the files could land in the user's own
    // data directory.
    setenv("TAVRIN_CLOUDKIT_DIR", dir_.path().c_str(), 1);
    db_ = container_.private_database();
    db_.save_zone(kZone);
  }
  void TearDown() override {
    // Also runs when an assertion ended the test early, so a scripted status or fault does not
    // leak into the next one.
    unsetenv("TAVRIN_CLOUDKIT_DIR");
    unsetenv("TAVRIN_CLOUDKIT_FAULTS");
    unsetenv("TAVRIN_CLOUDKIT_ACCOUNT_STATUS");
  }

  ck::Record save_one(const ck::Record& record) { return db_.modify_records({record}, {}).saved_records.at(0); }

  tavrin::testing::TempDir dir_;
  ck::Container container_{"iCloud.com.holbek.tavrin"};
  ck::Database db_{""};
};

TEST_F(DatabaseTest, SavingRenewsTheChangeTagAndKeepsTheCreationDate) {
  const auto first = save_one(entity("entity-1", "v1"));
  ASSERT_TRUE(first.change_tag());
  // The fetched copy carries the current tag, which lets the second save count as an edit instead
  // of a conflict.
  auto edited = db_.fetch_record(first.record_id());
  EXPECT_EQ(edited.change_tag(), first.change_tag());
  edited.set("envelope", std::string("v2"));
  const auto second = save_one(edited);

  EXPECT_NE(second.change_tag(), first.change_tag());
  EXPECT_EQ(second.creation_date(), first.creation_date());
  EXPECT_GE(second.modification_date()->seconds_since_1970, first.modification_date()->seconds_since_1970);
  const auto stored = db_.fetch_record(first.record_id());
  EXPECT_EQ(std::get<std::string>(*stored.get("envelope")), "v2");
  EXPECT_EQ(stored.change_tag(), second.change_tag());
}

TEST_F(DatabaseTest, FieldKindsSurviveARoundTrip) {
  tavrin::testing::TempDir files;
  const auto asset_path = files.path() / "asset";
  // The length is given because the content starts with a zero byte, where a plain C string would
  // end.
  std::ofstream(asset_path, std::ios::binary) << std::string("\0\1binary", 8);
  auto record = entity("entity-kinds", "text");
  record.set("count", std::int64_t{42});
  record.set("ratio", 0.25);
  record.set("updatedAt", ck::Date{1767323045.678});
  record.set("raw", ck::Bytes{1, 2, 3});
  record.set("payload", ck::Asset(asset_path));
  record.set("empty", ck::Asset(files.path() / "missing-is-checked-below"));
  // Created empty after the asset took its path but before save_one() runs: a zero-length asset
  // must come back as a file of 0 bytes, not as an absent field.
  std::ofstream(files.path() / "missing-is-checked-below").close();
  save_one(record);

  const auto stored = db_.fetch_record(record.record_id());
  EXPECT_EQ(std::get<std::int64_t>(*stored.get("count")), 42);
  EXPECT_EQ(std::get<double>(*stored.get("ratio")), 0.25);
  EXPECT_EQ(std::get<ck::Date>(*stored.get("updatedAt")).seconds_since_1970, 1767323045.678);
  EXPECT_EQ(std::get<ck::Bytes>(*stored.get("raw")), (ck::Bytes{1, 2, 3}));
  const auto& asset = std::get<ck::Asset>(*stored.get("payload"));
  ASSERT_TRUE(asset.file_url());
  EXPECT_NE(*asset.file_url(), asset_path);
  std::ifstream in(*asset.file_url(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("\0\1binary", 8));
  EXPECT_EQ(std::filesystem::file_size(*std::get<ck::Asset>(*stored.get("empty")).file_url()), 0u);
}

TEST_F(DatabaseTest, DownloadedAssetFilesGoWithTheLastCopy) {
  tavrin::testing::TempDir files;
  std::ofstream(files.path() / "asset") << "bytes";
  auto record = entity("entity-asset", "x");
  record.set("payload", ck::Asset(files.path() / "asset"));
  save_one(record);
  std::filesystem::path downloaded;
  {
    const auto stored = db_.fetch_record(record.record_id());
    downloaded = *std::get<ck::Asset>(*stored.get("payload")).file_url();
    // Both copies refer to the one downloaded file, which must exist while they live and be gone
    // once this block ends them.
    const auto copy = stored;
    EXPECT_TRUE(std::filesystem::exists(downloaded));
  }
  EXPECT_FALSE(std::filesystem::exists(downloaded));
}

TEST_F(DatabaseTest, AtomicBatchFailsTheStaleItemWithConflictAndTheOthersAsCollateral) {
  const auto saved = save_one(entity("entity-b", "v1"));
  // Moves the stored record on to "v2" with a new tag, leaving `saved` with the old one.
  save_one([&] { auto r = db_.fetch_record(saved.record_id()); r.set("envelope", std::string("v2")); return r; }());

  struct Case {
    const char* name;
    std::vector<ck::Record> batch;
    std::vector<int> codes;
  };
  const auto stale = saved;  // carries the first tag, which is no longer current
  // Codes stand in batch order. 14 marks the item that conflicts: an outdated tag, no tag for a
  // record that exists, or a tag for one that does not. 22 marks items with no fault of their own
  // that fail with the batch. In the last case the repeat of entity-e gets 12 and its first copy
  // 22.
  const std::vector<Case> cases = {
      {"stale tag in the middle", {entity("entity-a", "new"), stale, entity("entity-c", "new")}, {22, 14, 22}},
      {"existing record without a tag", {entity("entity-b", "blind"), entity("entity-d", "new")}, {14, 22}},
      {"tag for a record that is gone",
       {[&] { auto r = entity("entity-gone", "x"); r.set_system_fields("abc", {}, {}); return r; }()}, {14}},
      {"same record twice", {entity("entity-e", "1"), entity("entity-e", "2")}, {22, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      db_.modify_records(c.batch, {});
      ADD_FAILURE() << "batch was accepted";
    } catch (const ck::CloudKitError& error) {
      EXPECT_EQ(error.code(), ck::ErrorCode::PartialFailure);
      EXPECT_EQ(item_codes(error), c.codes);
    }
  }
  // Nothing of a failed batch was written.
  for (const char* name : {"entity-a", "entity-c", "entity-d", "entity-e"}) {
    EXPECT_EQ(code_of([&] { db_.fetch_record({name, kZone}); }), ck::ErrorCode::UnknownItem) << name;
  }
  // entity-b exists, so it is checked by content: neither "v1" nor "blind" replaced "v2".
  EXPECT_EQ(std::get<std::string>(*db_.fetch_record(saved.record_id()).get("envelope")), "v2");
}

TEST_F(DatabaseTest, TwoWritersWithTheSameTagGetOneSuccessAndOneConflict) {
  const auto saved = save_one(entity("entity-race", "v1"));
  ck::Database other(db_.file());
  auto mine = db_.fetch_record(saved.record_id());
  auto theirs = other.fetch_record(saved.record_id());
  mine.set("envelope", std::string("mine"));
  theirs.set("envelope", std::string("theirs"));
  // Both copies were fetched with the same tag. This save renews it, so the tag in `theirs` is
  // outdated when the next save arrives.
  db_.modify_records({mine}, {});
  EXPECT_EQ(code_of([&] { other.modify_records({theirs}, {}); }), ck::ErrorCode::PartialFailure);
  EXPECT_EQ(std::get<std::string>(*db_.fetch_record(saved.record_id()).get("envelope")), "mine");
}

TEST_F(DatabaseTest, ChangeFeedPagesInOrderWithDeletionsAndLatestVersionsOnly) {
  for (int i = 0; i < 5; ++i) save_one(entity("entity-" + std::to_string(i), "v1"));
  auto again = db_.fetch_record({"entity-1", kZone});
  again.set("envelope", std::string("v2"));
  save_one(again);
  save_one(entity("blob-1", "b"));
  // The feed now holds entity-0, 2, 3 and 4, then entity-1 at its later change, then the deletion
  // of blob-1. With four results a page, the last two fall on the second page. Deleting a name
  // that never existed neither fails the batch nor adds an entry.
  db_.modify_records({}, {{"blob-1", kZone}, {"blob-never-existed", kZone}});

  ck::ZoneChangesConfiguration page{std::nullopt, 4, std::vector<std::string>{"envelope"}};
  auto first = db_.fetch_zone_changes(kZone, page);
  EXPECT_TRUE(first.more_coming);
  ASSERT_EQ(first.changed_records.size(), 4u);
  EXPECT_EQ(first.changed_records[0].record_id().record_name, "entity-0");
  EXPECT_EQ(first.changed_records[3].record_id().record_name, "entity-4");

  page.previous_server_change_token = first.server_change_token;
  auto second = db_.fetch_zone_changes(kZone, page);
  EXPECT_FALSE(second.more_coming);
  ASSERT_EQ(second.changed_records.size(), 1u);
  EXPECT_EQ(second.changed_records[0].record_id().record_name, "entity-1");
  EXPECT_EQ(std::get<std::string>(*second.changed_records[0].get("envelope")), "v2");
  ASSERT_EQ(second.deleted_record_ids.size(), 1u);
  EXPECT_EQ(second.deleted_record_ids[0].record_name, "blob-1");

  page.previous_server_change_token = second.server_change_token;
  auto idle = db_.fetch_zone_changes(kZone, page);
  EXPECT_TRUE(idle.changed_records.empty());
  EXPECT_TRUE(idle.deleted_record_ids.empty());
  EXPECT_FALSE(idle.more_coming);
  ASSERT_TRUE(idle.server_change_token);
}

TEST_F(DatabaseTest, AFetchNeverHandsOutMoreThanTheServiceMaximum) {
  for (int batch = 0; batch < 3; ++batch) {
    std::vector<ck::Record> records;
    // Batches of 100, 100 and 1 stay within the limit per call and give 201 records, entity-0 to
    // entity-200.
    for (int i = 0; i < (batch < 2 ? 100 : 1); ++i) records.push_back(entity("entity-" + std::to_string(batch * 100 + i), "x"));
    db_.modify_records(records, {});
  }
  // Zero sets no limit of the caller's own and 500 is above the maximum; both must yield a full
  // page with more to come.
  for (std::size_t limit : {std::size_t{0}, std::size_t{500}}) {
    const auto changes = db_.fetch_zone_changes(kZone, {std::nullopt, limit, std::nullopt});
    EXPECT_EQ(changes.changed_records.size(), ck::kMaxChangeResults) << limit;
    EXPECT_TRUE(changes.more_coming) << limit;
  }
}

TEST_F(DatabaseTest, DesiredKeysLimitTheFieldsOfTheFeed) {
  auto record = entity("entity-keys", "x");
  record.set("other", std::string("hidden"));
  save_one(record);
  // "other" is not asked for and stays out; "updatedAt" is asked for but not set, and must not
  // appear as a key.
  const auto changes = db_.fetch_zone_changes(kZone, {std::nullopt, 200, std::vector<std::string>{"envelope", "updatedAt"}});
  ASSERT_EQ(changes.changed_records.size(), 1u);
  EXPECT_EQ(changes.changed_records[0].all_keys(), std::vector<std::string>{"envelope"});
}

TEST_F(DatabaseTest, TokensOfAnEarlierEpochOrAnotherZoneAreExpired) {
  save_one(entity("entity-1", "v1"));
  const auto token = db_.fetch_zone_changes(kZone, {}).server_change_token;
  ASSERT_TRUE(token);
  const auto archived = ck::ServerChangeToken::unarchive(token->archive());
  ASSERT_TRUE(archived);
  EXPECT_EQ(archived->position(), token->position());
  // One extra byte leaves 9 where the position needs exactly 8, so the token is refused.
  EXPECT_FALSE(ck::ServerChangeToken::unarchive(token->archive() + "x"));
  EXPECT_FALSE(ck::ServerChangeToken::unarchive("not a token"));

  ck::ZoneID other_zone{"Other"};
  db_.save_zone(other_zone);
  // The token names kZone, so another zone refuses it even before any history reset.
  EXPECT_EQ(code_of([&] { db_.fetch_zone_changes(other_zone, {token, 0, std::nullopt}); }), ck::ErrorCode::ChangeTokenExpired);

  db_.reset_change_history();
  EXPECT_EQ(code_of([&] { db_.fetch_zone_changes(kZone, {token, 0, std::nullopt}); }), ck::ErrorCode::ChangeTokenExpired);
  // A fetch without a token still lists the record, so the reset cost the old tokens but not the
  // data.
  EXPECT_EQ(db_.fetch_zone_changes(kZone, {}).changed_records.size(), 1u);
}

TEST_F(DatabaseTest, MissingZonesAndForeignOwnersAreRefused) {
  const ck::ZoneID missing{"Missing"};
  EXPECT_EQ(code_of([&] { db_.fetch_zone_changes(missing, {}); }), ck::ErrorCode::ZoneNotFound);
  EXPECT_EQ(code_of([&] { db_.fetch_record({"entity-1", missing}); }), ck::ErrorCode::ZoneNotFound);
  try {
    db_.modify_records({ck::Record("TavrinSyncEntity", {"entity-1", missing})}, {});
    ADD_FAILURE();
  } catch (const ck::CloudKitError& error) {
    // A batch reports the absent zone per item, where the single calls above throw ZoneNotFound
    // themselves.
    EXPECT_EQ(item_codes(error), std::vector<int>{26});
  }
  EXPECT_EQ(code_of([&] { db_.save_zone({"TavrinSync", "_someoneElse"}); }), ck::ErrorCode::PermissionFailure);
}

TEST_F(DatabaseTest, BatchesAreLimitedAndOversizeAssetsRefused) {
  std::vector<ck::Record> batch;
  for (int i = 0; i <= 100; ++i) batch.push_back(entity("entity-" + std::to_string(i), "x"));
  EXPECT_EQ(code_of([&] { db_.modify_records(batch, {}); }), ck::ErrorCode::LimitExceeded);
  batch.pop_back();
  // The same untagged records are accepted now, so the refused batch of 101 stored none of them;
  // otherwise they would conflict.
  EXPECT_EQ(db_.modify_records(batch, {}).saved_records.size(), 100u);

  tavrin::testing::TempDir files;
  const auto big = files.path() / "big";
  // The comma expression creates and closes the file before passing its path on; resize_file then
  // extends it to one byte above the limit without writing the content.
  std::filesystem::resize_file((std::ofstream(big).close(), big), ck::kMaxAssetBytes + 1);
  auto record = entity("entity-big", "x");
  record.set("payload", ck::Asset(big));
  try {
    db_.modify_records({record}, {});
    ADD_FAILURE();
  } catch (const ck::CloudKitError& error) {
    EXPECT_EQ(item_codes(error), std::vector<int>{27});
  }
}

TEST_F(DatabaseTest, ScriptedAccountAndInjectedFaults) {
  EXPECT_EQ(container_.account_status(), ck::AccountStatus::Available);
  const auto user = container_.user_record_id().record_name;
  EXPECT_EQ(user.front(), '_');
  EXPECT_EQ(ck::Container("iCloud.com.holbek.tavrin").user_record_id().record_name, user);
#if TAVRIN_TEST_BUILD
  setenv("TAVRIN_CLOUDKIT_ACCOUNT_STATUS", "noAccount", 1);
  EXPECT_EQ(container_.account_status(), ck::AccountStatus::NoAccount);
  EXPECT_EQ(code_of([&] { db_.fetch_zone_changes(kZone, {}); }), ck::ErrorCode::NotAuthenticated);
  unsetenv("TAVRIN_CLOUDKIT_ACCOUNT_STATUS");

  // Only the two named operations fail: fetch_record with code 3, modify_records with 7 and a
  // retry delay of 12.5 seconds. fetch_zone_changes below matches no entry and goes through.
  setenv("TAVRIN_CLOUDKIT_FAULTS", "fetchRecord=3,modifyRecords=7@12.5", 1);
  EXPECT_EQ(code_of([&] { db_.fetch_record({"entity-1", kZone}); }), ck::ErrorCode::NetworkUnavailable);
  try {
    db_.modify_records({entity("entity-1", "x")}, {});
    ADD_FAILURE();
  } catch (const ck::CloudKitError& error) {
    EXPECT_EQ(error.code(), ck::ErrorCode::RequestRateLimited);
    EXPECT_EQ(error.retry_after_seconds(), 12.5);
  }
  EXPECT_NO_THROW(db_.fetch_zone_changes(kZone, {}));
  // In turn: no '=', the excluded PartialFailure code, a code above 28 and a delay that is not a
  // number.
  for (const char* bad : {"fetchRecord", "fetchRecord=2", "fetchRecord=99", "fetchRecord=3@soon"}) {
    setenv("TAVRIN_CLOUDKIT_FAULTS", bad, 1);
    EXPECT_EQ(code_of([&] { db_.fetch_record({"entity-1", kZone}); }), ck::ErrorCode::InternalError) << bad;
  }
#endif
}

}  // namespace
