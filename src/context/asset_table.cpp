/*
 * Holds compressed files by key and unpacks one afresh on each lookup, so no decompressed text is
 * kept. The constructor indexes the entries and the script hashes of each page; get() finds an
 * entry and passes its bytes and expected size to decompress(). A missing key and a stream that
 * cannot be decoded both come back as nothing, and contains() tells the two apart. hashes() joins
 * the global hashes with those of one page.
 */
#include "tavrin/context/asset_table.h"

#include <memory>

#include <brotli/decode.h>

namespace tavrin::context {
namespace {

// Lets unique_ptr destroy the decoder on every return path of decompress().
struct DecoderFree {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// Decompresses one whole Brotli stream; nothing when the stream is corrupt, truncated or has
// trailing bytes.
std::optional<std::string> decompress(std::span<const std::uint8_t> compressed, std::size_t plainSize) {
  std::unique_ptr<BrotliDecoderState, DecoderFree> state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return std::nullopt;
  std::string out;
  // A known size (plus one byte, so the end of the stream is seen) decodes in a single pass.
  out.reserve(plainSize + 1);
  std::size_t availableIn = compressed.size();
  const std::uint8_t* nextIn = compressed.data();
  // With plainSize 100 the chunk is 101: one call writes 100 bytes, availableOut ends at 1 and the
  // resize below trims the text to 100. A size of 0 falls back to 64 KiB steps, and a size that is
  // too small only costs more rounds.
  const std::size_t chunk = plainSize > 0 ? plainSize + 1 : 64 * 1024;
  while (true) {
    std::size_t used = out.size();
    out.resize(used + chunk);
    std::size_t availableOut = chunk;
    // Taken anew each round because resize() may have moved the buffer.
    auto* nextOut = reinterpret_cast<std::uint8_t*>(out.data() + used);
    BrotliDecoderResult result =
        BrotliDecoderDecompressStream(state.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    out.resize(used + chunk - availableOut);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (availableIn != 0) return std::nullopt;
      return out;
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // an error, or input that ends before the stream does
  }
}

}  // namespace

AssetTable::AssetTable(std::vector<AssetEntry> entries, std::vector<std::string_view> globalScriptHashes,
                       std::vector<PageHashes> pageHashes)
    : globalScriptHashes_(std::move(globalScriptHashes)) {
  files_.reserve(entries.size());
  for (const auto& entry : entries) files_.emplace(entry.key, entry);
  for (auto& page : pageHashes) pageHashes_.emplace(page.key, std::move(page.hashes));
}

std::optional<std::string> AssetTable::get(std::string_view key) const {
  auto it = files_.find(key);
  if (it == files_.end()) return std::nullopt;
  return decompress(it->second.compressed, it->second.plainSize);
}

bool AssetTable::contains(std::string_view key) const { return files_.contains(key); }

std::vector<std::string_view> AssetTable::keys() const {
  std::vector<std::string_view> out;
  out.reserve(files_.size());
  for (const auto& [key, bytes] : files_) out.push_back(key);
  return out;
}

// A page without an entry of its own gets the global hashes alone.
std::vector<std::string> AssetTable::hashes(std::string_view htmlKey) const {
  std::vector<std::string> out(globalScriptHashes_.begin(), globalScriptHashes_.end());
  if (auto it = pageHashes_.find(htmlKey); it != pageHashes_.end()) {
    out.insert(out.end(), it->second.begin(), it->second.end());
  }
  return out;
}

}  // namespace tavrin::context
