// Downloadable font files: GET /api/v1/fonts/<sha256>.<extension>[?part=N]. Each file is addressed by
// the SHA-256 of its bytes, so a client can check what it got; large files are fetched in parts.

#include "api_error.h"
#include "server.h"

#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

namespace tavrin::backend {
namespace {

/// Bytes of one part: the web client asks for parts of this size.
constexpr std::size_t kPartBytes = 2'500'000;

struct FontFile {
  std::string contentType;
  std::string bytes;
};

// Gives 64 lower-case characters for the 32 digest bytes, the form the route's pattern expects.
// Each byte becomes two digits: 0xAF splits into 10 and 15 and is written "af".
std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : digest) {
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

std::string contentTypeOf(const std::string& extension) {
  if (extension == "otf") return "font/otf";
  if (extension == "ttf") return "font/ttf";
  if (extension == "woff2") return "font/woff2";
  return "application/octet-stream";
}

/// Reads every font file of `dir` once; the server then answers from memory.
std::map<std::string, FontFile> loadFonts(const std::string& dir) {
  std::map<std::string, FontFile> fonts;
  // With no directory configured the map stays empty, and every font request is answered as not
  // found.
  if (dir.empty()) return fonts;
  std::error_code error;
  // Passing an error code keeps a directory that cannot be opened from throwing: the loop sees no
  // entries, the problem is logged below and the server starts without fonts.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".otf" && extension != ".ttf" && extension != ".woff2")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string type = extension.substr(1);
    // The name must be built before the bytes are moved into the map.
    std::string name = sha256Hex(bytes) + "." + type;
    // Two files with the same bytes and extension share one name; emplace keeps the first.
    fonts.emplace(std::move(name), FontFile{contentTypeOf(type), std::move(bytes)});
  }
  if (error) std::cerr << "tavrin-backend: cannot read fonts from " << dir << ": " << error.message() << '\n';
  return fonts;
}

std::size_t partNumber(const httplib::Request& req) {
  if (!req.has_param("part")) return 0;
  const std::string text = req.get_param_value("part");
  // Digits only, so "-1" and "2a" are refused. The limit of six digits keeps stoul from
  // overflowing and the later offset below 2.5 trillion bytes.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    throw validationError("Query \"part\" must be a part number.");
  return static_cast<std::size_t>(std::stoul(text));
}

}  // namespace

void addFontRoutes(BackendServer& server) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  // Loaded once at registration and const afterwards, so a file added to the directory appears
  // only after a restart.
  auto fonts = std::make_shared<const std::map<std::string, FontFile>>(loadFonts(server.options().fontsDir));
  server.route("GET", R"(/api/v1/fonts/([0-9a-f]{64}\.[a-z0-9]+))", [fonts](const httplib::Request& req, httplib::Response& res) {
    const auto found = fonts->find(req.matches[1].str());
    if (found == fonts->end()) throw notFound();
    const std::string& bytes = found->second.bytes;
    const std::size_t part = partNumber(req);
    // A file of 6,000,000 bytes has parts 0, 1 and 2, the last holding 1,000,000 bytes; part 3
    // would start at 7,500,000 and is not found. An empty file still has its part 0. Without a
    // part number, a larger file yields just its first 2,500,000 bytes.
    if (part * kPartBytes >= bytes.size() && !(part == 0 && bytes.empty())) throw notFound();
    // The address contains the hash of the content, so the bytes behind it cannot change and
    // caches may keep them for a year.
    res.set_header("cache-control", "public, max-age=31536000, immutable");
    res.set_content(bytes.substr(part * kPartBytes, kPartBytes), found->second.contentType);
  });
}

}  // namespace tavrin::backend
