/*
 * Finds, checks and installs a newer build of the running program. The settings are stored on the
 * App at registration, and an Updater built from them later does the strict checks. From there
 * check() fetches the feed and compares versions, and its Update goes to download_and_install(),
 * which fetches the package into memory, verifies it and only then touches the installed file.
 * Both requests go through one HTTPS fetch with a size limit, and failures detected here are
 * thrown as UpdaterError through fail(). restart() is a separate last step that replaces the
 * process image.
 */
#include "updater.h"

#include "app.h"
#include "net/curl.h"
#include "text/base64.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace tavrin::shell {
namespace {

// Limits in bytes on what fetch() holds in memory: 1 << 20 is 1,048,576 for the feed, and 512 <<
// 20 is 536,870,912 for a package.
constexpr std::size_t feed_limit = 1 << 20;
constexpr std::size_t package_limit = std::size_t(512) << 20;

[[noreturn]] void fail(const std::string& text) { throw UpdaterError(text); }

// Accepts both LF and CRLF endings. Dropping the '\r' matters to verify_minisign(), which checks a
// signature over the exact text of one of these lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

// --- semantic versions ------------------------------------------------------------------------

struct Version {
  // Holds exactly three numbers once parse_version() has returned, which lets is_newer_version()
  // compare the vectors directly.
  std::vector<unsigned long long> core;
  // Dot-separated identifiers after the dash; empty means a release.
  std::vector<std::string> pre;
};

bool all_digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Keeps empty parts, so "1..2" gives "1", "" and "2", and a trailing separator gives a final empty
// part. parse_version() relies on this to reject such text.
std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (auto at = text.find(by); at != std::string::npos; at = text.find(by, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

Version parse_version(const std::string& text) {
  // Build metadata does not affect precedence, so it is dropped. It has to go before the dash is
  // searched for, because in "1.0.0+a-b" the dash belongs to the metadata and does not start a
  // pre-release.
  const std::string without_build = text.substr(0, text.find('+'));
  const auto dash = without_build.find('-');
  Version version;
  for (const auto& part : split(without_build.substr(0, dash), '.')) {
    // A lone "0" is valid, but "01" is not.
    if (!all_digits(part) || (part.size() > 1 && part[0] == '0')) fail("invalid version `" + text + "`");
    version.core.push_back(std::stoull(part));
  }
  if (version.core.size() != 3) fail("invalid version `" + text + "`");
  if (dash != std::string::npos) {
    version.pre = split(without_build.substr(dash + 1), '.');
    for (const auto& part : version.pre) {
      if (part.empty()) fail("invalid version `" + text + "`");
    }
  }
  return version;
}

// Pre-release precedence: a release outranks its pre-releases; numeric identifiers compare as
// numbers and rank below alphanumeric ones.
int compare_pre(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Reached only with equal core numbers. For 1.2.0 against 1.2.0-rc.1, `a` is empty and `b` is
  // not, so the result is 1 and the release wins.
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool an = all_digits(a[i]), bn = all_digits(b[i]);
    if (an && bn) {
      // Compared as numbers because text order would put "10" before "2": rc.2 against rc.10 gives
      // -1 here.
      const auto x = std::stoull(a[i]), y = std::stoull(b[i]);
      if (x != y) return x < y ? -1 : 1;
    } else if (an != bn) {
      return an ? -1 : 1;
    } else if (a[i] != b[i]) {
      return a[i] < b[i] ? -1 : 1;
    }
  }
  // All shared identifiers are equal, so the longer list ranks higher: "rc" comes before "rc.1".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// --- HTTPS ------------------------------------------------------------------------------------

struct Download {
  std::string body;
  std::size_t limit;
  // Set by on_body() and read by fetch() after the transfer, because curl itself reports only a
  // general write error when the callback stops it.
  bool too_large = false;
};

// Curl's write callback, called once per received chunk. Returning a count other than the chunk's
// size makes curl abort the transfer, so an oversized response stops before the chunk that would
// pass the limit is stored. A body of exactly `limit` bytes is accepted.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& download = *static_cast<Download*>(user);
  if (download.body.size() + size * count > download.limit) {
    download.too_large = true;
    return 0;
  }
  download.body.append(data, size * count);
  return size * count;
}

// GET over HTTPS only; answers the status and the body.
std::pair<long, std::string> fetch(const std::string& url, std::size_t limit, long seconds) {
  net::curl_global_init_once();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
  if (!easy) fail("cannot create an HTTP client");
  net::CurlList connect_to;
  Download download{{}, limit};
  char error[CURL_ERROR_SIZE] = {};
  CURL* e = easy.get();
  // The chain stops at the first option that fails, and no request is sent with a partial setup.
  // The protocol limit is set for redirects too, so a redirect from HTTPS to plain HTTP is
  // refused. `seconds` bounds the whole transfer, while the 15 seconds bound only connecting.
  bool ok = curl_easy_setopt(e, CURLOPT_URL, url.c_str()) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 15L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_TIMEOUT, seconds) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_WRITEDATA, &download) == CURLE_OK &&
            net::apply_test_route(e, connect_to);
  if (!ok) fail("cannot set up the HTTP client");
  const CURLcode result = curl_easy_perform(e);
  // Tested before the curl result, since exceeding the limit also makes the transfer fail and
  // would otherwise be reported as a write error.
  if (download.too_large) fail("the response from " + url + " is too large");
  if (result != CURLE_OK) fail("request to " + url + " failed: " + (*error ? error : curl_easy_strerror(result)));
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  // An HTTP error status such as 404 is not a failure at this level; each caller judges the status
  // itself.
  return {status, std::move(download.body)};
}

// A missing member and one that is not a string are treated alike; `where` only names the place in
// the message.
std::string required_text(const nlohmann::json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) fail("the release description has no `" + std::string(key) + "` in " + where);
  return it->get<std::string>();
}

// --- installation -----------------------------------------------------------------------------

std::string installed_program() {
#if TAVRIN_TEST_BUILD
  // seam (test builds only, off unless set): installs over and restarts this file instead.
  if (const char* path = std::getenv("TAVRIN_TEST_INSTALL_PATH"); path && *path) return path;
#endif
  std::vector<char> buffer(4096);
  const auto length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) fail(std::string("cannot find the installed program: ") + std::strerror(errno));
  // readlink() adds no terminating null, so the returned length sets the end of the path.
  return std::string(buffer.data(), std::size_t(length));
}

// write() may take only part of the data, so each round continues from `written`. An interrupted
// call is repeated, and a result of zero counts as a failure, which keeps the loop from spinning.
void write_all(int fd, const std::string& data, const std::string& path) {
  std::size_t written = 0;
  while (written < data.size()) {
    const auto n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("cannot write " + path + ": " + std::strerror(errno));
    written += std::size_t(n);
  }
}

// Writes the new program beside the old one and renames it into place, so the old program
// stays whole until the rename and a failure leaves it untouched.
void replace_program(const std::string& target, const std::string& data) {
  // In the target's own directory, so that the rename stays within one file system. mkstemp()
  // overwrites the X characters in this string, which then holds the real name.
  std::string temporary = target + ".update-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) fail("cannot write beside " + target + ": " + std::strerror(errno));
  try {
    write_all(fd, data, temporary);
    // mkstemp() creates the file readable and writable by its owner only, so the execute
    // permission has to be added. The data is flushed to disk before the rename can make this file
    // the installed program.
    if (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0) fail("cannot finish " + temporary + ": " + std::strerror(errno));
    if (::close(fd) != 0) {
      ::unlink(temporary.c_str());
      fail("cannot finish " + temporary + ": " + std::strerror(errno));
    }
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    // Saved first, because unlink() may change errno.
    const std::string reason = std::strerror(errno);
    ::unlink(temporary.c_str());
    fail("cannot replace " + target + ": " + reason);
  }
}

// The kernel separates the arguments with null bytes, so "prog\0--x\0" gives two entries. Empty
// arguments are kept, and an unreadable file gives an empty list, which restart() handles.
std::vector<std::string> own_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> arguments;
  for (std::string argument; std::getline(file, argument, '\0');) arguments.push_back(argument);
  return arguments;
}

}  // namespace

MinisignKey parse_minisign_key(const std::string& base64_file) {
  const auto file = text::base64_decode(base64_file);
  if (!file) fail("the updater's public key is not Base64");
  const auto lines = lines_of(*file);
  // The first line is a comment and is ignored; the key is on the second.
  const auto raw = lines.size() >= 2 ? text::base64_decode(lines[1]) : std::nullopt;
  // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the Ed25519 key, which explains
  // the offsets 2 and 10 below.
  if (!raw || raw->size() != 42 || raw->substr(0, 2) != "Ed") fail("the updater's public key is not a minisign public key");
  MinisignKey key;
  std::memcpy(key.id, raw->data() + 2, 8);
  std::memcpy(key.key, raw->data() + 10, 32);
  return key;
}

void verify_minisign(const std::string& data, const std::string& signature, const MinisignKey& key) {
  // A repeated call returns 1 rather than an error, so each verification can make it.
  if (sodium_init() < 0) fail("cannot start the signature library");
  const auto file = text::base64_decode(signature);
  if (!file) fail("the signature is not Base64");
  const auto lines = lines_of(*file);
  // The file has four lines: a comment, the signature, the trusted comment and the global
  // signature. The line count is tested before indexing, and a shorter file leaves both values
  // empty for the format check below.
  const auto raw = lines.size() >= 4 ? text::base64_decode(lines[1]) : std::nullopt;
  const auto global = lines.size() >= 4 ? text::base64_decode(lines[3]) : std::nullopt;
  static const std::string trusted_prefix = "trusted comment: ";
  // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
  if (!raw || raw->size() != 74 || !global || global->size() != 64 || !lines[2].starts_with(trusted_prefix))
    fail("the signature is not a minisign signature");
  const std::string algorithm = raw->substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") fail("the signature uses an unknown algorithm");
  // The id only selects a clearer message for a wrong key; the proof is the Ed25519 check that
  // follows.
  if (std::memcmp(raw->data() + 2, key.id, 8) != 0) fail("the package was signed with another key");
  const auto* sig = reinterpret_cast<const unsigned char*>(raw->data() + 10);
  // For "Ed" the signature covers the data itself, for "ED" the 64-byte hash that replaces it
  // here.
  std::string message = data;
  if (algorithm == "ED") {  // pre-hashed: the signature covers the BLAKE2b-512 hash of the data
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
    message.assign(reinterpret_cast<const char*>(hash), sizeof hash);
  }
  if (crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(message.data()), message.size(), key.key) != 0)
    fail("the package's signature does not verify");
  // The trusted comment is signed together with the signature itself.
  const std::string comment = std::string(reinterpret_cast<const char*>(sig), 64) + lines[2].substr(trusted_prefix.size());
  // The signed message is the 64 raw signature bytes followed by the comment text without its
  // prefix. Changing either one makes this check fail even when the package's own signature is
  // good.
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(comment.data()), comment.size(), key.key) != 0)
    fail("the signature's trusted comment does not verify");
}

bool is_newer_version(const std::string& offered, const std::string& current) {
  const auto a = parse_version(offered), b = parse_version(current);
  // Vectors compare element by element from the left, so 1.10.0 is newer than 1.9.9. Equal
  // versions fall through to the pre-release comparison and give false.
  if (a.core != b.core) return a.core > b.core;
  return compare_pre(a.pre, b.pre) > 0;
}

namespace {

// A type of its own, by which the settings are stored on the App and found again by
// registered_updater().
struct RegisteredUpdater {
  UpdaterSettings settings;
};

}  // namespace

void register_updater(App& app, UpdaterSettings settings) {
#if TAVRIN_TEST_BUILD
  // seam (test builds only, off unless set): another feed address, so a test can make registration fail.
  if (const char* endpoint = std::getenv("TAVRIN_TEST_UPDATER_ENDPOINT")) settings.endpoint = endpoint;
#endif
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  // The flag lets the parser accept schemes that curl does not support, so only the form of the
  // address is judged here. An address without a scheme is refused; the HTTPS rule is applied by
  // the Updater constructor.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, settings.endpoint.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    fail("the updater's feed address `" + settings.endpoint + "` is not an absolute URL");
  if (settings.pubkey.empty()) fail("the updater has no public key");
  if (!app.manage(std::make_shared<RegisteredUpdater>(RegisteredUpdater{std::move(settings)})))
    fail("an updater is registered already");
}

UpdaterSettings registered_updater(App& app) {
  auto* registered = app.find_state<RegisteredUpdater>();
  if (!registered) fail("no updater is registered");
  // Returns a copy, so the caller can move it into an Updater while the registered settings stay
  // as they are.
  return registered->settings;
}

Updater::Updater(UpdaterSettings settings) : settings_(std::move(settings)) {
#if TAVRIN_TEST_BUILD
  // seam (test builds only, off unless set): tests sign with a key pair made for the run.
  if (const char* key = std::getenv("TAVRIN_TEST_UPDATER_PUBKEY"); key && *key) settings_.pubkey = key;
#endif
  // The prefix test is case-sensitive. It and the two checks below read `settings_`, because the
  // parameter has been moved from.
  if (!settings_.endpoint.starts_with("https://")) fail("the update endpoint must be an HTTPS address");
  key_ = parse_minisign_key(settings_.pubkey);
  // Called only for its exception: a bad current version is reported at construction rather than
  // during check().
  parse_version(settings_.current_version);
}

std::optional<Update> Updater::check() const {
  const auto [status, body] = fetch(settings_.endpoint, feed_limit, 30);
  // Has to come before the range test, as 204 lies within 200 to 299 but brings no body to parse.
  if (status == 204) return std::nullopt;
  if (status < 200 || status > 299) fail("the update feed answered with status " + std::to_string(status));
  // With exceptions turned off, malformed JSON gives a discarded value, which is not an object and
  // so fails the next test.
  const auto description = nlohmann::json::parse(body, nullptr, false);
  if (!description.is_object()) fail("the release description is not a JSON object");
  Update update;
  update.version = required_text(description, "version", "the description");
  // Decided before `platforms` is read, so a release that is not newer gives no error even if it
  // lacks an entry for this platform.
  if (!is_newer_version(update.version, settings_.current_version)) return std::nullopt;
  const auto platforms = description.find("platforms");
  if (platforms == description.end() || !platforms->is_object()) fail("the release description has no `platforms`");
  const auto entry = platforms->find(updater_platform);
  if (entry == platforms->end() || !entry->is_object()) fail(std::string("the release description has no platform `") + updater_platform + "`");
  update.url = required_text(*entry, "url", updater_platform);
  update.signature = required_text(*entry, "signature", updater_platform);
  return update;
}

void Updater::download_and_install(const Update& update) const {
  const auto [status, package] = fetch(update.url, package_limit, 600);
  if (status < 200 || status > 299) fail("the package download answered with status " + std::to_string(status));
  // Must stay ahead of replace_program(): it throws on a bad signature, and the installed file is
  // then never touched.
  verify_minisign(package, update.signature, key_);
  replace_program(installed_program(), package);
}

void Updater::restart() const {
  const std::string program = installed_program();
  auto arguments = own_arguments();
  // Keeps argv[0] present when the command line could not be read.
  if (arguments.empty()) arguments.push_back(program);
  std::vector<char*> argv;
  // These pointers refer into the strings of `arguments`, which must stay unchanged until execv().
  for (auto& argument : arguments) argv.push_back(argument.data());
  // execv() finds the end of the list by this null pointer.
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  // Reached only if execv() failed, since on success it does not return.
  fail("cannot restart " + program + ": " + std::strerror(errno));
}

}  // namespace tavrin::shell
