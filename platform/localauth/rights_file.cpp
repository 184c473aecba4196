/*
 * Keeps a list of rights as JSON text in one folder that processes share through an exclusive
 * lock. Constructing a RightsFolder takes the lock and destroying it gives it up, so a read, a
 * change in memory and a write on the same object are one step to other holders. Decoding is all
 * or nothing: one bad entry rejects the whole text, which read turns into an exception, while an
 * absent file gives an empty optional.
 */
#include "platform/localauth/rights_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/localauth/platform_error.h"
#include "platform/localauth/requirement.h"

namespace tavrin::platform::localauth {
namespace {

using nlohmann::json;

// Decoding rejects other numbers, so raising this makes files already written read as damaged
// unless the old number stays accepted.
constexpr int kFormat = 1;
constexpr const char* kFileName = "rights.json";
// The lock has a file of its own because write renames a new file over rights.json, and a lock on
// the replaced file would not exclude whoever opens the new one.
constexpr const char* kLockName = "rights.lock";

[[noreturn]] void io_failure(const std::string& what) {
  throw PlatformFailure(PlatformError{security_codes::io, "The right store could not " + what + "."});
}

json encode_right(const StoredRight& r) {
  return json{{"identifier", r.identifier},
              {"item", r.item},
              {"requirement", r.requirement},
              {"tag", r.tag},
              {"publicKey", to_hex(r.public_key)},
              {"secret", r.has_secret},
              {"enrolment", r.bound_enrolment ? json(to_hex(*r.bound_enrolment)) : json(nullptr)}};
}

// Throws json::exception for a field that is missing or of the wrong type.
std::optional<StoredRight> decode_right(const json& j) {
  StoredRight r;
  r.identifier = j.at("identifier").get<std::string>();
  r.item = j.at("item").get<std::string>();
  r.requirement = j.at("requirement").get<std::string>();
  r.tag = j.at("tag").get<std::int64_t>();
  auto key = from_hex(j.at("publicKey").get<std::string>());
  r.has_secret = j.at("secret").get<bool>();
  const json& enrolment = j.at("enrolment");
  if (!enrolment.is_null()) {
    r.bound_enrolment = from_hex(enrolment.get<std::string>());
    // Without this return, bad hex would leave the field empty, which is how a right that is not
    // bound to an enrolment looks.
    if (!r.bound_enrolment) return std::nullopt;
  }
  if (!key || r.identifier.empty() || r.item.empty() || !AuthenticationRequirement::decode(r.requirement))
    return std::nullopt;
  r.public_key = std::move(*key);
  return r;
}

}  // namespace

const StoredRight* RightsFile::find(std::string_view identifier) const {
  auto it = std::find_if(rights.begin(), rights.end(), [&](const StoredRight& r) { return r.identifier == identifier; });
  // The pointer goes into the vector, so adding or removing rights may leave it dangling.
  return it == rights.end() ? nullptr : &*it;
}

std::string encode_rights_file(const RightsFile& file) {
  json rights = json::array();
  for (const StoredRight& r : file.rights) rights.push_back(encode_right(r));
  return json{{"format", kFormat}, {"store", file.store}, {"rights", rights}}.dump(2);
}

std::optional<RightsFile> decode_rights_file(std::string_view text) {
  try {
    const json j = json::parse(text);
    if (j.at("format").get<int>() != kFormat) return std::nullopt;
    RightsFile file;
    file.store = j.at("store").get<std::string>();
    if (file.store.empty()) return std::nullopt;
    const json& rights = j.at("rights");
    if (!rights.is_array()) return std::nullopt;
    std::set<std::string> seen;
    for (const json& item : rights) {
      auto right = decode_right(item);
      // The insertion reports false for an identifier already seen, so two entries named "a"
      // reject the file.
      if (!right || !seen.insert(right->identifier).second) return std::nullopt;
      file.rights.push_back(std::move(*right));
    }
    return file;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

RightsFolder::RightsFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) io_failure("make its folder");
  ::chmod(folder_.c_str(), 0700);
  lock_fd_ = ::open((folder_ / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) io_failure("open its lock");
  int locked;
  // Blocks until the holder lets go. The lock belongs to the open file description, so a second
  // RightsFolder on the same folder waits even within this process, and without end if its own
  // thread holds the first.
  do locked = ::flock(lock_fd_, LOCK_EX);
  while (locked != 0 && errno == EINTR);
  // A constructor that throws gets no destructor call, so the descriptor has to be closed here.
  if (locked != 0) {
    ::close(lock_fd_);
    io_failure("lock its folder");
  }
}

RightsFolder::~RightsFolder() {
  ::flock(lock_fd_, LOCK_UN);
  ::close(lock_fd_);
}

std::optional<RightsFile> RightsFolder::read() const {
  std::ifstream in(folder_ / kFileName, std::ios::binary);
  if (!in) {
    if (!std::filesystem::exists(folder_ / kFileName)) return std::nullopt;
    io_failure("be read");
  }
  std::ostringstream text;
  // A file of zero bytes yields empty text, which does not parse, so it counts as damaged and not
  // as absent.
  text << in.rdbuf();
  if (in.bad()) io_failure("be read");
  auto file = decode_rights_file(text.str());
  // A damaged file is reported and kept, never overwritten: the rights in it may still be wanted.
  if (!file) throw PlatformFailure(PlatformError{security_codes::decode, "The right store's file is damaged."});
  return file;
}

void RightsFolder::write(const RightsFile& file) const {
  const std::string text = encode_rights_file(file);
  const auto target = folder_ / kFileName;
  const auto aside = folder_ / (std::string(kFileName) + ".new");
  const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) io_failure("be written");
  std::size_t done = 0;
  bool ok = true;
  // One call may take only part of the text: if 4096 of 5000 bytes go out, the next pass sends 904
  // from offset 4096. A result of zero counts as failure, so the loop cannot spin.
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on
  // incomplete contents.
  ok = ok && ::fsync(fd) == 0;
  // close stands first so that it runs even after a failed write.
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(aside.c_str(), target.c_str()) != 0) {
    ::unlink(aside.c_str());
    io_failure("be written");
  }
}

}  // namespace tavrin::platform::localauth
