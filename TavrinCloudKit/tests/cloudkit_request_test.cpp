/*
 * Drives tavrin_cloudkit_request with whole JSON requests against a store in a temporary
 * directory. The helpers request and entity build the input, call sends it and frees the reply,
 * and error_of picks out the error of a refused one. The fixture points the store and TMPDIR at
 * fresh directories through environment variables and creates the zone before each test body runs.
 * The last test starts the separate request tool in two processes that share this store, to show
 * that change tags also hold across processes.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "TavrinCloudKit/tavrin_cloudkit.h"
#include "cloudkit/container.h"
#include "cloudkit/tests/temp_dir.h"

// Handed to posix_spawn so that the tool inherits the variables set by SetUp and works on the same
// store as this process.
extern char** environ;

namespace ck = tavrin::platform::cloudkit;
using Json = nlohmann::json;

namespace {

// The container the tests are entitled to; another name is refused with MODULE_UNAVAILABLE, as the
// request table shows.
constexpr const char* kContainer = "iCloud.com.holbek.tavrin";

// One round trip. Json keeps its keys sorted, so comparing parsed replies does not depend on the
// order in which the module writes them. Text that is not JSON makes parse throw, which fails the
// test.
Json call(const Json& request) {
  char* reply = tavrin_cloudkit_request(request.dump().c_str());
  EXPECT_NE(reply, nullptr);
  Json parsed = Json::parse(reply);
  tavrin_cloudkit_free(reply);
  return parsed;
}

// Takes the parameters by value, adds the operation and the container, and would overwrite either
// key if it were already there. An empty operation is passed on as it is, which one test uses.
Json request(const char* operation, Json parameters = Json::object()) {
  parameters["operation"] = operation;
  parameters["containerId"] = kContainer;
  return parameters;
}

// The tag has three states: nullopt leaves changeTag out, an optional holding a JSON null sends an
// explicit null, and a string sends a real tag. The note field is there to be dropped by the
// change feed, and the milliseconds in updatedAt to be dropped in replies.
Json entity(const std::string& name, const std::string& envelope, std::optional<Json> tag = std::nullopt) {
  Json record = {{"recordType", "TavrinSyncEntity"}, {"zoneName", "TavrinSync"}, {"recordName", name},
                 {"fields", {{"envelope", {{"type", "string"}, {"value", envelope}}},
                             {"updatedAt", {{"type", "date"}, {"value", "2026-01-02T03:04:05.678Z"}}},
                             {"note", {{"type", "string"}, {"value", "not in the feed"}}}}}};
  if (tag) record["changeTag"] = *tag;
  return record;
}

Json save(const std::vector<Json>& records) { return call(request("saveRecords", {{"records", records}})); }

// Records a failure if the request succeeded, then returns an empty object when there is no error
// member, so the caller's comparison fails without a throw.
Json error_of(const Json& reply) {
  EXPECT_EQ(reply["ok"], false) << reply.dump();
  return reply.value("error", Json::object());
}

// Gives each test its own store. Temporary files go to a second directory, so that anything left
// there can only come from handling requests and not from the store itself.
class CloudKitRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TAVRIN_CLOUDKIT_DIR", (dir_.path() / "cloud").c_str(), 1);
    setenv("TMPDIR", tmp_.path().c_str(), 1);
    // Must follow the two setenv calls, so that the zone is created in this test's store. An
    // ASSERT here stops the test body from running without its zone.
    ASSERT_EQ(call(request("createZone", {{"zoneName", "TavrinSync"}}))["ok"], true);
  }
  void TearDown() override {
    // Runs while tmp_ still exists, as members are destroyed after TearDown. This makes every test
    // in the fixture also a check that requests clean up after themselves.
    EXPECT_TRUE(std::filesystem::is_empty(tmp_.path())) << "temporary files were left behind";
    // Includes variables that only some tests set, so a faked signature or an injected fault does
    // not reach the next test.
    for (const char* name : {"TAVRIN_CLOUDKIT_DIR", "TMPDIR", "TAVRIN_CODESIGN", "TAVRIN_CLOUDKIT_FAULTS"}) unsetenv(name);
  }

  tavrin::testing::TempDir dir_;
  tavrin::testing::TempDir tmp_;
};

// The order shows where a request is wrong in two ways. An empty object lacks both the operation
// and the container, yet the missing operation is what gets reported; an operation without a
// container gets the container message.
TEST_F(CloudKitRequestTest, RequestsAreCheckedInOrder) {
  const std::string long_name(256, 'n');
  // The name limit counts characters, not bytes: 255 Korean syllables take 765 bytes and still
  // pass the check, ending in RECORD_NOT_FOUND, while 256 ASCII letters are refused as too long.
  const std::string korean_255 = [] { std::string s; for (int i = 0; i < 255; ++i) s += "\xED\x95\x9C"; return s; }();
  Json too_many = Json::array();
  // One record more than a batch may hold; the change feed test saves batches of exactly 100.
  for (int i = 0; i < 101; ++i) too_many.push_back(entity("entity-" + std::to_string(i), "x"));
  struct Case {
    std::string text;
    const char* code;
    const char* message;  // null: not checked (the platform's wording)
  };
  // Mind the braces when adding a case: nlohmann reads a list made up only of pairs that start
  // with a string as an object, and other lists as arrays. The record lists therefore need one
  // more level of braces around each record.
  const Case cases[] = {
      {"not json", "UNKNOWN", nullptr},
      {"5", "UNKNOWN", nullptr},
      {"[]", "VALIDATION_FAILED", "Invalid request"},
      {"{}", "VALIDATION_FAILED", "Missing operation"},
      {R"({"operation":"","containerId":"x"})", "VALIDATION_FAILED", "Missing operation"},
      {R"({"operation":"accountStatus"})", "VALIDATION_FAILED", "Missing containerId"},
      {R"({"operation":"accountStatus","containerId":"iCloud.other"})", "MODULE_UNAVAILABLE",
       "This macOS build is missing CloudKit signing entitlements for iCloud.other"},
      {request("launch").dump(), "VALIDATION_FAILED", "Unsupported CloudKit operation"},
      {request("createZone", {{"zoneName", "Other"}}).dump(), "VALIDATION_FAILED", "Unsupported zone"},
      {request("fetchChanges").dump(), "VALIDATION_FAILED", "Unsupported zone"},
      {request("fetchChanges", {{"zoneName", "TavrinSync"}, {"token", std::string(65'536, 'A')}}).dump(),
       "TOKEN_EXPIRED", "Invalid CloudKit change token"},
      {request("fetchChanges", {{"zoneName", "TavrinSync"}, {"token", "QUJD"}}).dump(), "TOKEN_EXPIRED",
       "Invalid CloudKit change token"},
      {request("fetchChanges", {{"zoneName", "TavrinSync"}, {"token", "not base64"}}).dump(), "TOKEN_EXPIRED",
       "Invalid CloudKit change token"},
      {request("fetchRecord", {{"zoneName", "TavrinSync"}, {"recordName", "a"}}).dump(), "VALIDATION_FAILED",
       "Missing recordType"},
      {request("fetchRecord", {{"recordType", "Note"}, {"zoneName", "TavrinSync"}, {"recordName", "a"}}).dump(),
       "VALIDATION_FAILED", "Unsupported record type"},
      {request("fetchRecord", {{"recordType", "TavrinSyncEntity"}, {"zoneName", "Other"}, {"recordName", "a"}}).dump(),
       "VALIDATION_FAILED", "Unsupported CloudKit zone"},
      {request("fetchRecord", {{"recordType", "TavrinSyncEntity"}, {"zoneName", "TavrinSync"}, {"recordName", ""}}).dump(),
       "VALIDATION_FAILED", "Missing recordName"},
      {request("fetchRecord", {{"recordType", "TavrinSyncEntity"}, {"zoneName", "TavrinSync"}, {"recordName", long_name}}).dump(),
       "VALIDATION_FAILED", "Record name is too long"},
      {request("fetchRecord", {{"recordType", "TavrinSyncEntity"}, {"zoneName", "TavrinSync"}, {"recordName", korean_255}}).dump(),
       "RECORD_NOT_FOUND", nullptr},
      {request("saveRecords", {{"records", Json::array()}}).dump(), "VALIDATION_FAILED", "Invalid record batch"},
      {request("saveRecords", {{"records", too_many}}).dump(), "VALIDATION_FAILED", "Invalid record batch"},
      {request("saveRecords", {{"records", {"entity-1"}}}).dump(), "VALIDATION_FAILED", "Invalid record batch"},
      {request("saveRecords", {{"records", {{{"recordType", "TavrinSyncEntity"}, {"zoneName", "TavrinSync"},
                                            {"recordName", "entity-1"}, {"fields", Json::array()}}}}}).dump(),
       "VALIDATION_FAILED", "Unsupported record"},
      {request("deleteRecords", {{"records", Json::array()}}).dump(), "VALIDATION_FAILED", "Invalid deletion batch"},
      {request("deleteRecords", {{"records", {{{"zoneName", "TavrinSync"}, {"recordName", "blob-1"}},
                                              {{"zoneName", "TavrinSync"}, {"recordName", "entity-1"}}}}}).dump(),
       "VALIDATION_FAILED", "Only attachments may be deleted"},
  };
  for (const auto& c : cases) {
    // Sent as raw text and not through call, because the first case is not JSON at all and could
    // not be built as a Json value by parsing it.
    char* reply = tavrin_cloudkit_request(c.text.c_str());
    const auto error = error_of(Json::parse(reply));
    tavrin_cloudkit_free(reply);
    // The text is cut to 200 bytes because one case carries a token of 65,536 characters.
    EXPECT_EQ(error["code"], c.code) << c.text.substr(0, 200);
    if (c.message != nullptr) {
      EXPECT_EQ(error["message"], c.message) << c.text.substr(0, 200);
    }
  }
}

#if TAVRIN_TEST_BUILD
// Places the signature check between the others. With a bad signature an unknown operation gives
// MODULE_UNAVAILABLE, so the signature is looked at before the operation's name; an empty
// operation still gives its own message, so that check comes first.
TEST_F(CloudKitRequestTest, UnsignedBuildsAnswerModuleUnavailableAfterTheRequestChecks) {
  struct Case {
    const char* signature;
    const char* message;
  };
  const Case cases[] = {
      {"unsigned", "CloudKit requires a signed macOS app"},
      {"no-static-code", "Cannot inspect CloudKit signing entitlements"},
      {"no-entitlements", "This macOS build is missing CloudKit signing entitlements for iCloud.com.holbek.tavrin"},
  };
  for (const auto& c : cases) {
    setenv("TAVRIN_CODESIGN", c.signature, 1);
    EXPECT_EQ(error_of(call(request("launch"))), (Json{{"code", "MODULE_UNAVAILABLE"}, {"message", c.message}}));
    EXPECT_EQ(error_of(call(request(""))), (Json{{"code", "VALIDATION_FAILED"}, {"message", "Missing operation"}}));
  }
}
#endif

TEST_F(CloudKitRequestTest, AccountAndZone) {
  EXPECT_EQ(call(request("accountStatus")), (Json{{"ok", true}, {"value", "available"}}));
  const auto user = call(request("userRecordID"));
  EXPECT_EQ(user["value"].get<std::string>().front(), '_');
  // SetUp has already created this zone, so this also shows that creating it again succeeds and
  // gives the full answer.
  EXPECT_EQ(call(request("createZone", {{"zoneName", "TavrinSync"}})),
            Json::parse(R"({"ok":true,"value":{"zoneName":"TavrinSync","ownerName":"__defaultOwner__",
                            "capabilities":["fetchChanges","atomicChanges"]}})"));
}

TEST_F(CloudKitRequestTest, SavesFollowTheChangeTag) {
  const auto first = save({entity("entity-1", "v1")});
  ASSERT_EQ(first["ok"], true) << first.dump();
  const auto tag = first["value"][0]["changeTag"];
  ASSERT_TRUE(tag.is_string());
  // Replies carry whole seconds: 03:04:05.678 went in and 03:04:05 comes back.
  EXPECT_EQ(first["value"][0]["fields"]["updatedAt"]["value"], "2026-01-02T03:04:05Z");

  // A save with the current tag is accepted and gets a new tag, which makes the old one stale for
  // the saves below. The creation date stays that of the first save.
  const auto second = save({entity("entity-1", "v2", tag)});
  ASSERT_EQ(second["ok"], true);
  EXPECT_NE(second["value"][0]["changeTag"], tag);
  EXPECT_EQ(second["value"][0]["creationDate"], first["value"][0]["creationDate"]);

  const Json changed = {{"code", "CONFLICT"}, {"message", "CloudKit record changed concurrently"}};
  // A stale tag and a missing tag get the same answer, since a save without a tag may create a
  // record but not overwrite one.
  EXPECT_EQ(error_of(save({entity("entity-1", "stale", tag)})), changed);
  EXPECT_EQ(error_of(save({entity("entity-1", "blind")})), changed);
  // An explicit null counts as a tag, so the save expects an existing record. No entity-2 was ever
  // stored, hence the different message.
  EXPECT_EQ(error_of(save({entity("entity-2", "gone", nullptr)})),
            (Json{{"code", "CONFLICT"}, {"message", "CloudKit record no longer exists"}}));

  // A failing element leaves the whole batch unwritten, and no asset file behind.
  Json bad = entity("entity-3", "x");
  bad["fields"]["weird"] = {{"type", "location"}, {"value", "x"}};
  Json with_asset = entity("blob-3", "x");
  with_asset["recordType"] = "TavrinSyncBlob";
  with_asset["fields"]["content"] = {{"type", "asset"}, {"value", "data:application/octet-stream;base64,AAEC"}};
  // The valid record stands first in the batch, so a save that wrote records one by one would have
  // stored it before reaching the bad one. The lookup below must find nothing.
  EXPECT_EQ(error_of(save({with_asset, bad}))["message"], "Unsupported record field type");
  const auto lookup = request("fetchRecord", {{"recordType", "TavrinSyncBlob"}, {"zoneName", "TavrinSync"}, {"recordName", "blob-3"}});
  EXPECT_EQ(error_of(call(lookup))["code"], "RECORD_NOT_FOUND");

  ASSERT_EQ(save({with_asset})["ok"], true);
  const auto fetched = call(lookup);
  // Four Base64 characters without padding carry three bytes, hence the size of 3.
  EXPECT_EQ(fetched["value"]["fields"]["content"]["value"],
            (Json{{"downloadURL", "data:application/octet-stream;base64,AAEC"}, {"size", 3}}));
  // The record exists under this name, so a wrong type is reported as such and not as a missing
  // record.
  auto wrong_type = lookup;
  wrong_type["recordType"] = "TavrinSyncEntity";
  EXPECT_EQ(error_of(call(wrong_type))["message"], "Unexpected record type");
  EXPECT_EQ(call(request("deleteRecords", {{"records", {{{"zoneName", "TavrinSync"}, {"recordName", "blob-3"}}}}})),
            (Json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(error_of(call(lookup))["code"], "RECORD_NOT_FOUND");
}

TEST_F(CloudKitRequestTest, ChangeFeedPagesAndTokensExpireWithTheirEpoch) {
  // Saves 100, 100 and 5 records, named entity-0 to entity-204, because a batch holds at most 100.
  // The feed then needs two pages, one of 200 and one of 5.
  for (int batch = 0; batch < 3; ++batch) {
    std::vector<Json> records;
    for (int i = 0; i < (batch < 2 ? 100 : 5); ++i) records.push_back(entity("entity-" + std::to_string(batch * 100 + i), "x"));
    ASSERT_EQ(save(records)["ok"], true);
  }
  // Passes the token on as given, so nullptr becomes a JSON null, which like an empty string
  // starts from the beginning.
  const auto feed = [](const Json& token) {
    return call(request("fetchChanges", {{"zoneName", "TavrinSync"}, {"token", token}}))["value"];
  };
  const auto first = feed(nullptr);
  EXPECT_EQ(first["changedRecords"].size(), 200u);
  EXPECT_EQ(first["moreComing"], true);
  // The records were saved with three fields; note is the one left out.
  EXPECT_EQ(first["changedRecords"][0]["fields"].size(), 2u) << "only envelope and updatedAt travel in the feed";
  const auto rest = feed(first["syncToken"]);
  EXPECT_EQ(rest["changedRecords"].size(), 5u);
  EXPECT_EQ(rest["moreComing"], false);
  EXPECT_EQ(feed("")["changedRecords"].size(), 200u) << "an empty token starts from the beginning";

  const auto idle = feed(rest["syncToken"]);
  // The token is compared with itself because its value is not fixed; the other members are
  // checked exactly.
  EXPECT_EQ(idle, (Json{{"changedRecords", Json::array()}, {"deletedRecordNames", Json::array()},
                        {"syncToken", idle["syncToken"]}, {"moreComing", false}}));

  // Goes to the platform container directly, as no request used here resets the history. The token
  // refused below is one that the feed accepted just before.
  ck::Container(kContainer).private_database().reset_change_history();
  const auto expired = call(request("fetchChanges", {{"zoneName", "TavrinSync"}, {"token", rest["syncToken"]}}));
  EXPECT_EQ(error_of(expired)["code"], "TOKEN_EXPIRED");
}

#if TAVRIN_TEST_BUILD
TEST_F(CloudKitRequestTest, InjectedPlatformFaultsArriveMapped) {
  setenv("TAVRIN_CLOUDKIT_FAULTS", "modifyRecords=7@12.5,fetchZoneChanges=3,accountStatus=9", 1);
  const auto limited = error_of(save({entity("entity-1", "x")}));
  EXPECT_EQ(limited["code"], "RATE_LIMITED");
  EXPECT_EQ(limited["retryAfterSeconds"], 12.5);
  EXPECT_EQ(error_of(call(request("fetchChanges", {{"zoneName", "TavrinSync"}})))["code"], "NETWORK_UNAVAILABLE");
  EXPECT_EQ(error_of(call(request("accountStatus")))["code"], "NOT_AUTHENTICATED");
}
#endif

// Runs the request tool in a child process; it saves once it reads a byte on stdin.
struct Child {
  // The descriptors are this process's ends of the two pipes. The test closes to_child after
  // releasing the tool, and finish_tool closes from_child.
  pid_t pid = -1;
  int to_child = -1;
  int from_child = -1;
};

Child start_tool(const std::string& request_text) {
  int in[2];
  int out[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // The child gets its own ends as stdin and stdout and drops the parent's ends, so that it does
  // not hold its own stdin open for writing.
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string tool = TAVRIN_CLOUDKIT_REQUEST_TOOL;
  char* argv[] = {tool.data(), const_cast<char*>(request_text.c_str()), nullptr};
  Child child;
  // posix_spawn returns the error number itself, with 0 for success. The strings behind argv need
  // to live only until it returns.
  EXPECT_EQ(posix_spawn(&child.pid, tool.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // Without this the parent would keep a write end open, and the read loop in finish_tool would
  // never see the end of the output.
  close(out[1]);
  child.to_child = in[1];
  child.from_child = out[0];
  return child;
}

Json finish_tool(Child& child) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(child.from_child, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  // The output is read to its end before waiting, since a child blocked on a full pipe would never
  // exit.
  close(child.from_child);
  int status = 0;
  waitpid(child.pid, &status, 0);
  // The tool's codes tell what failed: 2 for wrong arguments, 3 for no byte on stdin, 4 for a null
  // reply.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  // With exceptions turned off, unreadable output gives a discarded value instead of a throw.
  return Json::parse(text, nullptr, false);
}

TEST_F(CloudKitRequestTest, TwoProcessesSavingWithTheSameTagGetOneSuccessAndOneConflict) {
  // Both children carry this same tag. Whichever saves first replaces it, so the other must see a
  // conflict; the counts below leave open which one wins.
  const auto tag = save({entity("entity-race", "v1")})["value"][0]["changeTag"];
  std::vector<Child> children;
  for (const char* text : {"left", "right"}) {
    children.push_back(start_tool(request("saveRecords", {{"records", {entity("entity-race", text, tag)}}}).dump()));
  }
  for (auto& child : children) {  // release both at once
    // Both tools are spawned before either is released, so the start-up of the second does not
    // give the first a head start. The tool reads just one of the two bytes.
    EXPECT_EQ(write(child.to_child, "go", 2), 2);
    close(child.to_child);
  }
  int successes = 0;
  int conflicts = 0;
  for (auto& child : children) {
    const auto reply = finish_tool(child);
    if (reply["ok"] == true) ++successes;
    if (reply["ok"] == false && reply["error"]["code"] == "CONFLICT") ++conflicts;
  }
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(conflicts, 1);
}

}  // namespace
