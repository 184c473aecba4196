#pragma once
// What a second start on a profile that another program holds tells the person, in their language.

#include <optional>
#include <string>

namespace tavrin::frame {

/// The notice of a start whose profile another program holds and does not answer for: its message and button.
struct ProfileInUseTexts {
  std::string message;
  std::string confirm;
};

/// The texts for a locale text ("ko_KR", "pt_BR", "zh_TW"; nothing for the "C" locale): the locale's
/// language, else English.
ProfileInUseTexts profile_in_use_texts(const std::optional<std::string>& locale);

}  // namespace tavrin::frame
