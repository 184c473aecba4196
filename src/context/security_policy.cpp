/*
 * Turns a configured policy text and an HTML page into a matching pair for one response: the page
 * with its nonce placeholders filled in, and a policy that names those nonces. The policy text
 * becomes an ordered list of directives, which is extended for scripts and styles and then written
 * back as text. No state is shared between calls; the nonces put into the page are handed straight
 * to the step that extends the directive, so both halves agree.
 */
#include "tavrin/context/security_policy.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <system_error>

namespace tavrin::context {
namespace {

std::string_view trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n\f";
  auto begin = s.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return {};
  auto end = s.find_last_not_of(kSpace);
  return s.substr(begin, end - begin + 1);
}

// A nonce: 8 bytes of the system's entropy source, read as a native-order 64-bit number.
std::uint64_t freshNonce() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t got = 0;
  while (got < sizeof value) {
    // The call may deliver fewer bytes than asked or be interrupted by a signal, so each round
    // requests only the remainder, starting after the bytes already stored.
    ssize_t n = getrandom(bytes + got, sizeof value - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "entropy source unavailable");
    }
    got += static_cast<std::size_t>(n);
  }
  return value;
}

// Replaces every placeholder occurrence in text with a fresh nonce; returns the nonces in page order.
std::vector<std::uint64_t> replacePlaceholders(std::string& text, std::string_view placeholder) {
  std::vector<std::uint64_t> nonces;
  std::size_t pos = 0;
  while ((pos = text.find(placeholder, pos)) != std::string::npos) {
    std::uint64_t nonce = freshNonce();
    std::string decimal = std::to_string(nonce);
    text.replace(pos, placeholder.size(), decimal);
    // The search resumes behind the inserted digits, so replaced text is not scanned again.
    pos += decimal.size();
    nonces.push_back(nonce);
  }
  return nonces;
}

// Appends an empty directive when the name is absent. The reference points into the vector, so a
// later append can invalidate it.
Directive& directiveNamed(Directives& directives, std::string_view name) {
  auto it = std::find_if(directives.begin(), directives.end(), [&](const Directive& d) { return d.name == name; });
  if (it != directives.end()) return *it;
  return directives.emplace_back(Directive{std::string(name), {}});
}

// Appends "'self'" (once), the nonces and the hashes to one directive, if there is anything to add.
void extend(Directives& directives, std::string_view name, const std::vector<std::uint64_t>& nonces,
            const std::vector<std::string>& hashes) {
  // Leaving before the lookup matters: it would create an absent directive, and an empty
  // script-src overrides the default-src fallback.
  if (nonces.empty() && hashes.empty()) return;
  auto& sources = directiveNamed(directives, name).sources;
  if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) sources.emplace_back("'self'");
  for (auto nonce : nonces) sources.push_back("'nonce-" + std::to_string(nonce) + "'");
  sources.insert(sources.end(), hashes.begin(), hashes.end());
}

}  // namespace

Directives parseDirectives(std::string_view policy) {
  Directives directives;
  std::size_t start = 0;
  // After a trailing ";" start equals the size, which substr accepts; the piece is empty and the
  // loop ends.
  while (start <= policy.size()) {
    auto end = policy.find(';', start);
    std::string_view piece = trim(policy.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!piece.empty()) {
      std::vector<std::string> words;
      std::size_t w = 0;
      while (w < piece.size()) {
        auto space = piece.find(' ', w);
        auto word = piece.substr(w, space == std::string_view::npos ? std::string_view::npos : space - w);
        if (!word.empty()) words.emplace_back(word);
        if (space == std::string_view::npos) break;
        w = space + 1;
      }
      // A trimmed, non-empty piece starts with a non-space character, so there is at least one
      // word.
      std::string name = std::move(words.front());
      words.erase(words.begin());
      // A repeated name keeps its first position: "a x; b y; a z" yields "a z; b y".
      directiveNamed(directives, name).sources = std::move(words);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return directives;
}

std::string writeDirectives(const Directives& directives) {
  std::string out;
  for (const auto& directive : directives) {
    if (!out.empty()) out += "; ";
    out += directive.name;
    for (const auto& source : directive.sources) {
      out += ' ';
      out += source;
    }
  }
  return out;
}

PolicyRewrite applyPolicy(std::string_view policy, std::string_view html, const std::vector<std::string>& scriptHashes,
                          const std::vector<std::string>& styleHashes) {
  PolicyRewrite result{std::string(html), {}};
  Directives directives = parseDirectives(policy);
  // The replacement runs as an argument, before extend is entered. With policy "default-src
  // 'self'", one placeholder, nonce 42 and no hashes, the result is "default-src 'self';
  // script-src 'self' 'nonce-42'".
  extend(directives, "script-src", replacePlaceholders(result.body, kScriptNoncePlaceholder), scriptHashes);
  extend(directives, "style-src", replacePlaceholders(result.body, kStyleNoncePlaceholder), styleHashes);
  result.policy = writeDirectives(directives);
  return result;
}

}  // namespace tavrin::context
