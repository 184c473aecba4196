/*
 * Picks the MIME type of a file from its leading bytes first and its extension second.
 * contentTypeFor() takes the extension, asks detect() for a known signature unless the file is an
 * SVG, and otherwise looks the extension up in a small table. There is always an answer, because
 * the lookup ends in text/html.
 */
#include "tavrin/context/content_type.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tavrin::context {
namespace {

// Magic values that contain zero bytes need an explicit length, since a view made from a bare
// literal would stop at the first zero.
struct Signature {
  std::size_t offset;
  std::string_view magic;
  std::string_view type;
};

// Only signatures strong enough that a text file cannot carry them by accident.
constexpr std::array kSignatures = {
    Signature{0, std::string_view("\x89PNG\r\n\x1a\n", 8), "image/png"},
    Signature{0, std::string_view("\xFF\xD8\xFF", 3), "image/jpeg"},
    Signature{0, "GIF87a", "image/gif"},
    Signature{0, "GIF89a", "image/gif"},
    Signature{0, std::string_view("\x00\x00\x01\x00", 4), "image/vnd.microsoft.icon"},
    Signature{0, std::string_view("\x00" "asm", 4), "application/wasm"},
    Signature{0, "wOFF", "font/woff"},
    Signature{0, "wOF2", "font/woff2"},
    Signature{0, std::string_view("\x00\x01\x00\x00\x00", 5), "font/ttf"},
    Signature{0, "OTTO", "font/otf"},
    Signature{0, "%PDF-", "application/pdf"},
    Signature{0, std::string_view("PK\x03\x04", 4), "application/zip"},
    Signature{0, std::string_view("\x1F\x8B\x08", 3), "application/gzip"},
    Signature{0, "OggS", "audio/ogg"},
    Signature{0, "ID3", "audio/mpeg"},
    Signature{4, "ftyp", "video/mp4"},
};

// The size test comes first because substr() throws when the offset lies past the end; short files
// simply do not match.
bool at(std::string_view bytes, std::size_t offset, std::string_view magic) {
  return bytes.size() >= offset + magic.size() && bytes.substr(offset, magic.size()) == magic;
}

std::string_view detect(std::string_view bytes) {
  // RIFF is a container shared by several formats, so the kind is read at offset 8, after the
  // 4-byte tag and the 4-byte length. Other kinds go on to the table.
  if (at(bytes, 0, "RIFF") && bytes.size() >= 12) {
    if (at(bytes, 8, "WEBP")) return "image/webp";
    if (at(bytes, 8, "WAVE")) return "audio/wav";
  }
  for (const auto& signature : kSignatures) {
    if (at(bytes, signature.offset, signature.magic)) return signature.type;
  }
  return {};
}

// Only the part after the last slash is searched, so "/v1.2/readme" has no extension; "a.tar.GZ"
// gives "gz".
std::string lastExtension(std::string_view path) {
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  std::string ext(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Compares exactly, so the extension must already be lower case. Types known only by signature,
// such as PNG, have no row and end in the text/html default if their bytes do not match.
std::string_view typeForExtension(const std::string& ext) {
  struct Row {
    std::string_view ext, type;
  };
  static constexpr std::array kTable = {
      Row{"css", "text/css"},        Row{"less", "text/css"},          Row{"sass", "text/css"},
      Row{"styl", "text/css"},       Row{"csv", "text/csv"},           Row{"html", "text/html"},
      Row{"ico", "image/vnd.microsoft.icon"},                          Row{"js", "text/javascript"},
      Row{"mjs", "text/javascript"}, Row{"json", "application/json"},  Row{"jsonld", "application/ld+json"},
      Row{"mp4", "video/mp4"},       Row{"rtf", "application/rtf"},    Row{"svg", "image/svg+xml"},
      Row{"txt", "text/plain"},      Row{"bin", "application/octet-stream"},
  };
  for (const auto& row : kTable) {
    if (row.ext == ext) return row.type;
  }
  return "text/html";
}

}  // namespace

std::string contentTypeFor(std::string_view path, std::string_view bytes) {
  std::string ext = lastExtension(path);
  // An SVG is typed by its name alone. For the rest the bytes win: PNG data under a ".js" name is
  // reported as image/png.
  if (ext != "svg") {
    if (auto detected = detect(bytes); !detected.empty()) return std::string(detected);
  }
  return std::string(typeForExtension(ext));
}

}  // namespace tavrin::context
