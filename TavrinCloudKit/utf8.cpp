/*
 * Repairs outside bytes into valid UTF-8, and counts a text's user-perceived characters with ICU.
 */
#include "TavrinCloudKit/utf8.h"

#include "text/utf8.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <memory>

namespace tavrin::bridge {

std::string decode_utf8_lossy(std::string_view bytes) { return text::sanitize_utf8(bytes); }

std::size_t count_characters(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, decltype(&utext_close)> text(
      utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status), &utext_close);
  std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
      ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status), &ubrk_close);
  // ICU calls do nothing once status holds a failure, so one check covers both opens. The byte
  // count stands in, and is never below the character count.
  if (U_FAILURE(status)) return utf8.size();
  ubrk_setUText(breaks.get(), text.get(), &status);
  if (U_FAILURE(status)) return utf8.size();
  std::size_t count = 0;
  ubrk_first(breaks.get());
  while (ubrk_next(breaks.get()) != UBRK_DONE) ++count;
  return count;
}

}  // namespace tavrin::bridge
