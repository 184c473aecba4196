// Build-time tool: turns the web build directory into the embedded asset table.
//
//   tavrin-asset-gen --dir <web build> --out <prefix> [--depfile <file>]
//
// Writes <prefix>.bin (the Brotli-compressed files back to back) and <prefix>.cpp (pulls the blob
// into the program with .incbin; keys, offsets and the script hashes of the page policy). HTML files get the style nonce placeholder on their <style> elements before they are
// compressed. Every entry is decompressed again from the written blob and compared with its source;
// any mismatch fails the build.
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <brotli/encode.h>

#include "tavrin/context/asset_table.h"
#include "tavrin/context/security_policy.h"

namespace fs = std::filesystem;

namespace {

struct Asset {
  std::string key;      // "/" + path inside the build directory
  std::string plain;    // bytes as embedded (HTML with placeholders)
  std::string packed;   // Brotli stream
  std::size_t offset = 0;
  std::vector<std::string> inlineScriptHashes;  // HTML only
};

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write " + path.string());
}

// CSP hashes are taken over text with line endings normalised to "\n", as a browser sees it.
std::string policyHash(std::string_view text) {
  std::string normalised;
  normalised.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      normalised.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      normalised.push_back(text[i]);
    }
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(normalised.data()), normalised.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

bool startsWithNoCase(std::string_view text, std::size_t pos, std::string_view word) {
  if (text.size() < pos + word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[pos + i])) != word[i]) return false;
  }
  return true;
}

// One start tag: the attribute names (lower case) and the position of its closing ">".
struct StartTag {
  std::vector<std::string> attributes;
  std::size_t close = std::string::npos;
  bool selfClosing = false;
};

StartTag parseStartTag(std::string_view html, std::size_t pos) {
  StartTag tag;
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (pos < html.size()) {
    char c = html[pos];
    if (isSpace(c)) { ++pos; continue; }
    if (c == '>') { tag.close = pos; return tag; }
    if (c == '/') { tag.selfClosing = pos + 1 < html.size() && html[pos + 1] == '>'; ++pos; continue; }
    std::size_t start = pos;
    while (pos < html.size() && !isSpace(html[pos]) && html[pos] != '=' && html[pos] != '>' && html[pos] != '/') ++pos;
    std::string name(html.substr(start, pos - start));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    tag.attributes.push_back(name);
    while (pos < html.size() && isSpace(html[pos])) ++pos;
    if (pos < html.size() && html[pos] == '=') {
      ++pos;
      while (pos < html.size() && isSpace(html[pos])) ++pos;
      if (pos < html.size() && (html[pos] == '"' || html[pos] == '\'')) {
        auto end = html.find(html[pos], pos + 1);
        pos = end == std::string_view::npos ? html.size() : end + 1;
      } else {
        while (pos < html.size() && !isSpace(html[pos]) && html[pos] != '>') ++pos;
      }
    }
  }
  return tag;
}

bool has(const StartTag& tag, std::string_view name) {
  return std::find(tag.attributes.begin(), tag.attributes.end(), name) != tag.attributes.end();
}

// Writes the style placeholder as the nonce of every <style> element and collects the hashes of
// non-empty inline scripts (scripts with a src are covered by the global hashes).
void prepareHtml(Asset& asset) {
  std::string& html = asset.plain;
  std::size_t pos = 0;
  while ((pos = html.find('<', pos)) != std::string::npos) {
    if (html.compare(pos, 4, "<!--") == 0) {
      auto end = html.find("-->", pos + 4);
      pos = end == std::string::npos ? html.size() : end + 3;
      continue;
    }
    bool isStyle = startsWithNoCase(html, pos + 1, "style");
    bool isScript = startsWithNoCase(html, pos + 1, "script");
    std::size_t nameEnd = pos + 1 + (isStyle ? 5 : 6);
    if ((!isStyle && !isScript) || nameEnd >= html.size() ||
        std::isalnum(static_cast<unsigned char>(html[nameEnd])) != 0 || html[nameEnd] == '-') {
      ++pos;
      continue;
    }
    StartTag tag = parseStartTag(html, nameEnd);
    if (tag.close == std::string::npos) fail(asset.key + ": unterminated <" + (isStyle ? "style" : "script") + "> tag");
    if (isStyle && !has(tag, "nonce")) {
      std::size_t at = tag.selfClosing ? tag.close - 1 : tag.close;
      std::string attribute = " nonce=\"" + std::string(tavrin::context::kStyleNoncePlaceholder) + "\"";
      html.insert(at, attribute);
      tag.close += attribute.size();
    }
    pos = tag.close + 1;
    std::string_view closer = isStyle ? "</style" : "</script";
    std::size_t end = pos;
    while (end < html.size() && !startsWithNoCase(html, end, closer)) ++end;
    if (isScript && !has(tag, "src") && end > pos) {
      asset.inlineScriptHashes.push_back(policyHash(std::string_view(html).substr(pos, end - pos)));
    }
    pos = end;
  }
}

std::string compress(const std::string& plain) {
  // The largest bundles compress at a lower quality so a build stays quick; both decode the same way.
  int quality = plain.size() > (2u << 20) ? 9 : BROTLI_MAX_QUALITY;
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()) + 16, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    fail("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

// A C++ string literal; octal escapes cannot run into the following character.
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F || c == '?') {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string depfileEscape(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

bool isScript(std::string_view key) { return key.ends_with(".js") || key.ends_with(".mjs"); }

std::vector<Asset> collect(const fs::path& dir, std::vector<std::string>& watched) {
  std::vector<Asset> assets;
  watched.push_back(dir.string());
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::follow_directory_symlink);
       it != fs::recursive_directory_iterator(); ++it) {
    watched.push_back(it->path().string());
    if (!it->is_regular_file()) continue;
    Asset asset;
    // Appended in two steps: g++ 12 at -O3 misreads "/" + string as an overlapping copy (-Wrestrict).
    asset.key = "/";
    asset.key += it->path().lexically_relative(dir).generic_string();
    asset.plain = readFile(it->path());
    assets.push_back(std::move(asset));
  }
  std::sort(assets.begin(), assets.end(), [](const Asset& a, const Asset& b) { return a.key < b.key; });
  return assets;
}

// File-scope assembly that pulls the blob into read-only data; the C++ compiler assembles it, so
// the including project needs no assembler language of its own.
std::string assemblerBlock(const fs::path& blob) {
  std::string path;
  for (char c : blob.string()) {
    if (c == '"' || c == '\\') path += '\\';
    path += c;
  }
  std::string lines = "    .pushsection .rodata.tavrin_assets,\"a\"\n"
                      "    .balign 16\n"
                      "    .globl tavrin_asset_blob\n"
                      "    .hidden tavrin_asset_blob\n"
                      "    .type tavrin_asset_blob, %object\n"
                      "tavrin_asset_blob:\n"
                      "    .incbin \"" + path + "\"\n"
                      "    .size tavrin_asset_blob, . - tavrin_asset_blob\n"
                      "    .popsection\n";
  return "asm(" + literal(lines) + ");\n\n";
}

std::string tableSource(const fs::path& blob, const std::vector<Asset>& assets, const std::vector<std::string>& scriptHashes) {
  std::ostringstream out;
  out << "// Generated by tavrin-asset-gen from the web build; do not edit.\n"
         "#include <array>\n#include <cstdint>\n\n#include \"tavrin/context/asset_table.h\"\n\n"
         "extern \"C\" const std::uint8_t tavrin_asset_blob[];\n\n"
      << assemblerBlock(blob) << "namespace {\n\n"
         "struct Row {\n  std::string_view key;\n  std::size_t offset;\n  std::size_t size;\n  std::size_t plainSize;\n};\n\n"
         "constexpr Row kRows[] = {\n";
  for (const auto& a : assets) out << "    {" << literal(a.key) << ", " << a.offset << ", " << a.packed.size() << ", " << a.plain.size() << "},\n";
  out << "};\n\nconstexpr std::array<std::string_view, " << scriptHashes.size() << "> kScriptHashes = {\n";
  for (const auto& h : scriptHashes) out << "    " << literal(h) << ",\n";
  out << "};\n\n}  // namespace\n\nconst tavrin::context::AssetTable& tavrin::context::embeddedAssetTable() {\n"
         "  static const AssetTable table = [] {\n"
         "    std::vector<AssetEntry> entries;\n"
         "    for (const auto& row : kRows) entries.push_back({row.key, {tavrin_asset_blob + row.offset, row.size}, row.plainSize});\n"
         "    std::vector<std::string_view> hashes(kScriptHashes.begin(), kScriptHashes.end());\n"
         "    std::vector<PageHashes> pages;\n";
  for (const auto& a : assets) {
    if (!a.key.ends_with(".html")) continue;
    out << "    pages.push_back({" << literal(a.key) << ", {";
    for (std::size_t i = 0; i < a.inlineScriptHashes.size(); ++i) out << (i ? ", " : "") << literal(a.inlineScriptHashes[i]);
    out << "}});\n";
  }
  out << "    return AssetTable(std::move(entries), std::move(hashes), std::move(pages));\n  }();\n  return table;\n}\n";
  return out.str();
}

int run(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  if (!args.contains("--dir") || !args.contains("--out")) fail("usage: tavrin-asset-gen --dir <web build> --out <prefix> [--depfile <file>]");
  if (sodium_init() < 0) fail("libsodium failed to initialise");

  fs::path dir = fs::absolute(args["--dir"]);
  std::string prefix = fs::absolute(args["--out"]).string();
  if (!fs::is_directory(dir)) {
    fail("web build directory " + dir.string() + " is missing; build it first (cd mobile && npm ci && npm run build)");
  }
  std::vector<std::string> watched;
  std::vector<Asset> assets = collect(dir, watched);
  if (std::none_of(assets.begin(), assets.end(), [](const Asset& a) { return a.key == "/index.html"; })) {
    fail("web build directory " + dir.string() + " has no index.html");
  }

  std::vector<std::string> scriptHashes;
  std::string blob;
  for (auto& asset : assets) {
    if (isScript(asset.key)) scriptHashes.push_back(policyHash(asset.plain));
    if (asset.key.ends_with(".html")) prepareHtml(asset);
    asset.packed = compress(asset.plain);
    asset.offset = blob.size();
    blob += asset.packed;
  }
  writeFile(prefix + ".bin", blob);

  // Check what the program will embed: the blob as written, read back through the same table
  // code the program uses, entry by entry.
  std::string written = readFile(prefix + ".bin");
  std::vector<tavrin::context::AssetEntry> entries;
  for (const auto& asset : assets) {
    if (asset.offset + asset.packed.size() > written.size()) fail("asset " + asset.key + " is cut short");
    entries.push_back({asset.key, {reinterpret_cast<const std::uint8_t*>(written.data()) + asset.offset, asset.packed.size()},
                       asset.plain.size()});
  }
  tavrin::context::AssetTable check(std::move(entries), {}, {});
  for (const auto& asset : assets) {
    if (check.get(asset.key) != asset.plain) fail("asset " + asset.key + " does not decompress to its source");
  }
  writeFile(prefix + ".cpp", tableSource(prefix + ".bin", assets, scriptHashes));

  if (args.contains("--depfile")) {
    std::string deps = depfileEscape(prefix + ".bin") + ":";
    for (const auto& path : watched) deps += " \\\n  " + depfileEscape(path);
    writeFile(args["--depfile"], deps + "\n");
  }
  std::cout << "asset table: " << assets.size() << " files, " << blob.size() << " bytes compressed\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "tavrin-asset-gen: " << e.what() << "\n";
    return 1;
  }
}
