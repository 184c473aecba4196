// Content types: detected from the bytes, else (and always for SVG) from the last extension.
#include <gtest/gtest.h>

#include "tavrin/context/content_type.h"

namespace tavrin::context {
namespace {

using namespace std::string_view_literals;

TEST(ContentType, DetectsBytesThenFallsBackToTheExtension) {
  struct Case {
    std::string_view path, bytes, type;
  };
  const Case cases[] = {
      {"/a/sqlite3.wasm", "\0asm\1\0\0\0"sv, "application/wasm"},
      {"/a/sqlite3.bin", "\0asm\1\0\0\0"sv, "application/wasm"},  // bytes win over the extension
      {"/logo.png", "\x89PNG\r\n\x1a\n...."sv, "image/png"},
      {"/photo.jpg", "\xFF\xD8\xFF\xE0"sv, "image/jpeg"},
      {"/anim.gif", "GIF89a.."sv, "image/gif"},
      {"/pic.webp", "RIFF\0\0\0\0WEBPVP8 "sv, "image/webp"},
      {"/favicon.ico", "\0\0\1\0\1\0"sv, "image/vnd.microsoft.icon"},
      {"/f.ttf", "\0\1\0\0\0\x10"sv, "font/ttf"},
      {"/f.otf", "OTTO...."sv, "font/otf"},
      {"/f.woff", "wOFF...."sv, "font/woff"},
      {"/f.woff2", "wOF2...."sv, "font/woff2"},
      {"/clip.mp4", "\0\0\0\x18" "ftypmp42"sv, "video/mp4"},
      {"/doc.pdf", "%PDF-1.7"sv, "application/pdf"},
      // Text: the extension decides.
      {"/a.css", "body{}"sv, "text/css"},
      {"/a.less", "x"sv, "text/css"},
      {"/a.sass", "x"sv, "text/css"},
      {"/a.styl", "x"sv, "text/css"},
      {"/a.csv", "a,b"sv, "text/csv"},
      {"/a.html", "<p>"sv, "text/html"},
      {"/a.js", "1;"sv, "text/javascript"},
      {"/a.mjs", "1;"sv, "text/javascript"},
      {"/a.json", "{}"sv, "application/json"},
      {"/a.jsonld", "{}"sv, "application/ld+json"},
      {"/a.mp4", "text"sv, "video/mp4"},
      {"/a.rtf", "{\\rtf1}"sv, "application/rtf"},
      {"/a.txt", "hi"sv, "text/plain"},
      {"/a.bin", "hi"sv, "application/octet-stream"},
      {"/a.JS", "1;"sv, "text/javascript"},
      {"/a.tar.js", "1;"sv, "text/javascript"},  // last extension
      {"/a.map", "{}"sv, "text/html"},           // unlisted extension
      {"/_headers", "/*\n"sv, "text/html"},      // no extension
      {"/dir.v2/file", "x"sv, "text/html"},      // a dot in a folder is no extension
      {"/empty.js", ""sv, "text/javascript"},
      // SVG is always typed by its extension, whatever its bytes look like.
      {"/icon.svg", "<svg/>"sv, "image/svg+xml"},
      {"/icon.svg", "\x89PNG\r\n\x1a\n"sv, "image/svg+xml"},
  };
  for (const auto& c : cases) EXPECT_EQ(contentTypeFor(c.path, c.bytes), c.type) << c.path;
}

}  // namespace
}  // namespace tavrin::context
