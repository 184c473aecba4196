// Two programs with profiles of their own, bound to the same emulated iCloud account, sync through the
// iCloud provider in the real shell under X. Only one program runs at a time, so every step is made
// while the other is closed.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

/// The two profiles and the emulated cloud of one run, in a fresh folder under the build tree.
struct TwoPrograms {
  fs::path root;

  TwoPrograms() : root(fs::path(TAVRIN_ICLOUD_SYNC_WORK_DIR) / "two-programs") {
    fs::remove_all(root);
    fs::create_directories(root / "cloud");
  }

  /// Starts the program once on `device`'s profile for `step` and answers what its page reported.
  json run(const std::string& device, const std::string& step) const {
    const fs::path result = root / (device + "-" + step + ".json");
    std::vector<std::string> settings = {
        "TAVRIN_DATA_DIR=" + (root / ("profile-" + device)).string(),
        "TAVRIN_CLOUDKIT_DIR=" + (root / "cloud").string(),
        "TAVRIN_CLOUDKIT_USER=writer@example.com",
        "TAVRIN_ICLOUD_SYNC_DEVICE=" + device,
        "TAVRIN_ICLOUD_SYNC_STEP=" + step,
        "TAVRIN_ICLOUD_SYNC_RESULT=" + result.string(),
        // A busy machine (the whole suite at once) slows each start down.
        "TAVRIN_ICLOUD_SYNC_SECONDS=240",
    };
    for (char** variable = environ; *variable != nullptr; ++variable) {
      const std::string entry = *variable;
      const std::string name = entry.substr(0, entry.find('='));
      if (name.rfind("TAVRIN_CLOUDKIT_", 0) == 0 || name.rfind("TAVRIN_ICLOUD_SYNC_", 0) == 0 || name == "TAVRIN_DATA_DIR") continue;
      settings.push_back(entry);
    }
    std::vector<char*> environment;
    for (auto& entry : settings) environment.push_back(entry.data());
    environment.push_back(nullptr);
    std::string program = TAVRIN_ICLOUD_SYNC_DEVICE_PROGRAM;
    char* arguments[] = {program.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments, environment.data()) != 0) {
      ADD_FAILURE() << "could not start " << program << ": " << std::strerror(errno);
      return json::object();
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << device << " " << step << " ended with " << status;
    std::ifstream in(result);
    if (!in) return {{"error", "no result from " + device + " " + step}};
    return json::parse(in);
  }
};

json bodies(const json& library) {
  json found = json::array();
  for (const auto& row : library) found.push_back(row["body"]);
  return found;
}

TEST(ICloudSyncInTheShell, TwoProgramsOnOneAccountConverge) {
  const TwoPrograms programs;

  // A writes a book, an image and two documents; B receives them and shows the image.
  const json written = programs.run("a", "write");
  ASSERT_FALSE(written.contains("error")) << written.dump(2);
  EXPECT_EQ(written["status"], "connected");
  EXPECT_EQ(written["sync"]["pushed"], 4) << written.dump();
  EXPECT_EQ(written["sync"]["blobsPushed"], 1) << written.dump();

  const json received = programs.run("b", "receive");
  ASSERT_FALSE(received.contains("error")) << received.dump(2);
  EXPECT_EQ(received["sync"]["pulled"], 4) << received.dump();
  EXPECT_EQ(received["sync"]["blobsPulled"], 1) << received.dump();
  EXPECT_EQ(received["books"], json::parse(R"([{"id":"book-1","title":"Harbor"}])"));
  EXPECT_EQ(received["library"], json::parse(R"([
    {"id":"doc-1","book_id":"book-1","title":"Morning","body":"The first draft."},
    {"id":"doc-2","book_id":"book-1","title":"With a picture","body":"A red square."}])"));
  EXPECT_EQ(received["image"], json::parse(R"({"mimeType":"image/png","width":3,"height":2,"bytes":73})"));

  // B was closed with an edit it had not sent; A, alone, edits the same document; then B comes back
  // alone, adds a document and syncs. The later sync meets the other side's edit.
  const json edited = programs.run("a", "edit");
  ASSERT_FALSE(edited.contains("error")) << edited.dump(2);
  EXPECT_EQ(edited["status"], "connected") << "sync stays switched on across a restart";
  EXPECT_EQ(edited["sync"]["pushed"], 1) << edited.dump();

  const json reopened = programs.run("b", "reopen");
  ASSERT_FALSE(reopened.contains("error")) << reopened.dump(2);
  EXPECT_EQ(reopened["sync"]["conflicts"], 1) << reopened.dump();

  const json a = programs.run("a", "settle");
  const json b = programs.run("b", "settle");
  ASSERT_FALSE(a.contains("error")) << a.dump(2);
  ASSERT_FALSE(b.contains("error")) << b.dump(2);
  EXPECT_EQ(a["library"], b["library"]) << a.dump(2) << b.dump(2);
  EXPECT_EQ(a["books"], b["books"]);
  EXPECT_EQ(a["pending"], 0);
  EXPECT_EQ(b["pending"], 0);
  const json texts = bodies(a["library"]);
  for (const char* text : {"The first draft, as A rewrote it.", "The first draft, as B rewrote it.", "A red square.", "Written in B."}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), json(text)), texts.end()) << text << " is lost: " << a.dump(2);
  }
  int copies = 0;
  for (const auto& row : a["library"]) copies += row["id"].get<std::string>().rfind("conflict:doc-1", 0) == 0 ? 1 : 0;
  EXPECT_EQ(copies, 1) << "the losing edit lives on as one conflict copy: " << a.dump(2);
  EXPECT_EQ(a["library"].size(), 4u) << a.dump(2);
}

}  // namespace
