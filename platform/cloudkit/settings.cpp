/*
 * Works out where the database files live, whose account they belong to and which failures a test
 * wants. Variables are looked up through environment() on each call, so a change takes effect at
 * the next one. database_file() joins the container and account names, each escaped into one path
 * component, below database_directory(). The account script and the fault list are read only in
 * test builds; otherwise the two functions compile to an absent value and a no-op.
 */
#include "cloudkit/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <vector>

#include "cloudkit/cloudkit_error.h"

namespace tavrin::platform::cloudkit {
namespace {

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset, so callers fall through to their next choice.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Keeps letters, digits, '.', '-' and '_'; everything else, and a leading dot, becomes %XX.
std::string escape_file_name(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // '%' is escaped too, so no two names share a result: "a/b" becomes "a%2Fb", while "a%2Fb"
    // becomes "a%252Fb".
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || (c == '.' && i > 0);
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

#if TAVRIN_TEST_BUILD
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

[[noreturn]] void bad_fault_setting() {
  throw CloudKitError(ErrorCode::InternalError, "Invalid TAVRIN_CLOUDKIT_FAULTS setting.");
}
#endif

}  // namespace

std::filesystem::path database_directory() {
  if (auto dir = environment("TAVRIN_CLOUDKIT_DIR")) return *dir;
  if (auto data = environment("XDG_DATA_HOME")) return std::filesystem::path(*data) / "tavrin-cloudkit";
  if (auto home = environment("HOME")) return std::filesystem::path(*home) / ".local/share/tavrin-cloudkit";
  throw CloudKitError(ErrorCode::InternalError, "No data directory for CloudKit (HOME is not set).");
}

std::string account_user() {
  if (auto user = environment("TAVRIN_CLOUDKIT_USER")) return *user;
  // The effective user decides; an id without a passwd entry, such as 1000, gives "uid1000".
  if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_name != nullptr) {
    return entry->pw_name;
  }
  return "uid" + std::to_string(geteuid());
}

std::filesystem::path database_file(const std::string& container_identifier) {
  return database_directory() / escape_file_name(container_identifier) /
         (escape_file_name(account_user()) + ".sqlite");
}

std::optional<AccountStatus> scripted_account_status() {
#if TAVRIN_TEST_BUILD
  const auto value = environment("TAVRIN_CLOUDKIT_ACCOUNT_STATUS");
  if (!value) return std::nullopt;
  if (*value == "available") return AccountStatus::Available;
  if (*value == "restricted") return AccountStatus::Restricted;
  if (*value == "noAccount") return AccountStatus::NoAccount;
  if (*value == "temporarilyUnavailable") return AccountStatus::TemporarilyUnavailable;
  // Any other text, misspellings included, ends here and raises no error.
  return AccountStatus::CouldNotDetermine;
#else
  return std::nullopt;
#endif
}

void raise_injected_fault(std::string_view operation) {
#if TAVRIN_TEST_BUILD
  const auto setting = environment("TAVRIN_CLOUDKIT_FAULTS");
  if (!setting) return;
  for (std::string_view entry : split(*setting, ',')) {
    const auto equals = entry.find('=');
    if (equals == std::string_view::npos) bad_fault_setting();
    const auto name = entry.substr(0, equals);
    // Entries are tried in order and the first match throws, so "*=3,fetchRecord=7" raises 3 for
    // fetchRecord. The code of a skipped entry is not checked.
    if (name != "*" && name != operation) continue;
    const auto parts = split(entry.substr(equals + 1), '@');
    int code = 0;
    // split() never returns an empty list, so parts[0] exists even for "fetchRecord=", whose empty
    // code then fails to parse.
    const auto code_text = parts[0];
    if (std::from_chars(code_text.data(), code_text.data() + code_text.size(), code).ec != std::errc{} ||
        code < 1 || code > 28 || code == static_cast<int>(ErrorCode::PartialFailure) || parts.size() > 2) {
      bad_fault_setting();
    }
    std::optional<double> retry_after;
    if (parts.size() == 2) {
      try {
        retry_after = std::stod(std::string(parts[1]));
      } catch (const std::exception&) {
        bad_fault_setting();
      }
    }
    const auto error_code = static_cast<ErrorCode>(code);
    throw CloudKitError(error_code, default_description(error_code), retry_after);
  }
#else
  (void)operation;
#endif
}

}  // namespace tavrin::platform::cloudkit
