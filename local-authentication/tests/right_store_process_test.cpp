// A right saved by one process is found, authorized and used by another, through nothing but the
// bridge module; its secret never reaches the disk, and its signature verifies with the openssl
// command-line tool. A right bound to the enrolled biometric set is refused by a process that sees
// another set. The keys live in the session's real keyring.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Finished {
  int exit_code = -1;
  std::string output;
};

// Runs `argv` with the environment plus `extra`, and collects what it prints (both streams).
Finished run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& extra = {}) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (!extra.contains(entry.substr(0, entry.find('=')))) env_strings.push_back(entry);
  }
  for (const auto& [name, value] : extra) env_strings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> arg_pointers;
  for (auto& a : args) arg_pointers.push_back(a.data());
  arg_pointers.push_back(nullptr);

  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, arg_pointers.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  Finished result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, n);
  ::close(pipe_fds[0]);
  if (spawned != 0) return result;
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string hex(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0xF]);
  }
  return out;
}

class RightStoreAcrossProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("la-process-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    env_ = {{"TAVRIN_DATA_DIR", (folder_ / "profile").string()},
            {"TAVRIN_LOCALAUTH_OUTCOMES", "success"},
            {"TAVRIN_LOCALAUTH_PROMPT_LOG", (folder_ / "prompts.jsonl").string()}};
  }
  void TearDown() override {
    probe({"remove", identifier_});  // leaves the real keyring as it was, whatever happened
    fs::remove_all(folder_);
  }
  Finished probe(std::vector<std::string> args, const std::map<std::string, std::string>& more = {}) {
    args.insert(args.begin(), LA_PROBE);
    std::map<std::string, std::string> env = env_;
    for (const auto& [name, value] : more) env[name] = value;
    return run(args, env);
  }
  fs::path folder_;
  std::map<std::string, std::string> env_;
  const std::string identifier_ = "process-test-" + std::to_string(::getpid());
};

TEST_F(RightStoreAcrossProcesses, ARightSavedByOneProcessIsAuthorizedAndSignsInAnother) {
  const std::string secret = "s3cr3t value for the keyring";
  Finished saved = probe({"save", identifier_, secret});
  ASSERT_EQ(saved.exit_code, 0) << saved.output;

  // The store's file knows the right but not its secret, in any spelling.
  const std::string file = read_text(folder_ / "profile" / "local-authentication" / "rights.json");
  EXPECT_NE(file.find(identifier_), std::string::npos);
  EXPECT_EQ(file.find(secret), std::string::npos);
  EXPECT_EQ(file.find(hex(secret)), std::string::npos);

  const fs::path data = folder_ / "export.txt";
  std::ofstream(data) << "The manuscript as it stood on the last day.\n";
  Finished used = probe({"use", identifier_, data.string(), (folder_ / "signature.der").string(),
                    (folder_ / "point.bin").string()});
  ASSERT_EQ(used.exit_code, 0) << used.output;
  // Loaded in the unknown state, authorized through the (scripted) prompt of the new process.
  EXPECT_NE(used.output.find("state 0 2\n"), std::string::npos) << used.output;
  EXPECT_NE(used.output.find("secret " + hex(secret) + "\n"), std::string::npos) << used.output;
  EXPECT_NE(read_text(folder_ / "prompts.jsonl").find("Sign the export"), std::string::npos);

  // The exported point as a SubjectPublicKeyInfo (the fixed DER prefix of an uncompressed P-256
  // point), turned into PEM and checked by the openssl tool.
  const std::string point = read_text(folder_ / "point.bin");
  ASSERT_EQ(point.size(), 65u);
  const unsigned char prefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01,
                                  0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};
  std::ofstream(folder_ / "public.der", std::ios::binary)
      << std::string(reinterpret_cast<const char*>(prefix), sizeof prefix) << point;
  Finished pem = run({"openssl", "pkey", "-pubin", "-inform", "DER", "-in", (folder_ / "public.der").string(), "-out",
                 (folder_ / "public.pem").string()});
  ASSERT_EQ(pem.exit_code, 0) << pem.output;
  Finished verified = run({"openssl", "dgst", "-sha256", "-verify", (folder_ / "public.pem").string(), "-signature",
                      (folder_ / "signature.der").string(), data.string()});
  EXPECT_EQ(verified.exit_code, 0) << verified.output;
  EXPECT_NE(verified.output.find("Verified OK"), std::string::npos) << verified.output;

  std::ofstream(data, std::ios::app) << "A later line.\n";
  Finished refused = run({"openssl", "dgst", "-sha256", "-verify", (folder_ / "public.pem").string(), "-signature",
                     (folder_ / "signature.der").string(), data.string()});
  EXPECT_NE(refused.exit_code, 0) << refused.output;

  // Removed by a third process, the right is gone for a fourth.
  ASSERT_EQ(probe({"remove", identifier_}).exit_code, 0);
  Finished gone = probe({"use", identifier_, data.string(), (folder_ / "s2").string(), (folder_ / "p2").string()});
  EXPECT_EQ(gone.exit_code, 1);
  EXPECT_NE(gone.output.find("find failed: -25300"), std::string::npos) << gone.output;
}

TEST_F(RightStoreAcrossProcesses, ARightBoundToTheEnrolledSetIsRefusedInAProcessThatSeesAnotherSet) {
  const std::map<std::string, std::string> first = {{"TAVRIN_LOCALAUTH_ENROLMENT", "index finger"}};
  const std::map<std::string, std::string> second = {{"TAVRIN_LOCALAUTH_ENROLMENT", "index and thumb"}};

  // The domain state names the enrolled set the same way in every process, and another set otherwise.
  const Finished hash_one = probe({"domain-hash"}, first);
  ASSERT_EQ(hash_one.exit_code, 0) << hash_one.output;
  ASSERT_EQ(hash_one.output.size(), std::string("hash \n").size() + 64) << hash_one.output;
  EXPECT_EQ(probe({"domain-hash"}, first).output, hash_one.output);
  const Finished hash_two = probe({"domain-hash"}, second);
  ASSERT_EQ(hash_two.exit_code, 0) << hash_two.output;
  EXPECT_NE(hash_two.output, hash_one.output);
  EXPECT_EQ(probe({"domain-hash"}, {{"TAVRIN_LOCALAUTH_HARDWARE", "not-enrolled"}}).output, "hash none\n");

  const Finished saved = probe({"save-bound", identifier_}, first);
  ASSERT_EQ(saved.exit_code, 0) << saved.output;

  // After the enrolment changed, a new process refuses the stored right without showing a prompt.
  const Finished refused = probe({"authorize", identifier_}, second);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.output.find("authorize failed: -1 The enrolled biometry has changed since the right was created."),
            std::string::npos)
      << refused.output;
  EXPECT_FALSE(fs::exists(folder_ / "prompts.jsonl"));

  // With the set it was saved under, it authorizes through the prompt.
  const Finished authorized = probe({"authorize", identifier_}, first);
  EXPECT_EQ(authorized.exit_code, 0) << authorized.output;
  EXPECT_NE(authorized.output.find("authorized\n"), std::string::npos) << authorized.output;
  EXPECT_NE(read_text(folder_ / "prompts.jsonl").find("Open the locked book"), std::string::npos);
}

}  // namespace
