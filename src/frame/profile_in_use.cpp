/*
 * Picks the wording of the notice from a catalogue embedded as JSON text. The locale is reduced to
 * a language key by the same function the update prompt uses, and that key selects the entry whose
 * two strings are returned.
 */
#include "frame/profile_in_use.h"

#include "direct_updates/prompt_catalogue.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace tavrin::frame {
namespace {

// Keyed as the update prompt's catalogue is (prompt_language): en, ko, ja, zh, zh-Hant, es, pt.
constexpr std::string_view catalogue = R"json({
"en":{"message":"Tavrin is already open with this library but is not answering. Wait a moment or quit it, then open Tavrin again.","confirm":"OK"},
"ko":{"message":"이 서재로 이미 열려 있는 Tavrin이 응답하지 않습니다. 잠시 기다리거나 그 Tavrin을 종료한 뒤 다시 열어 주세요.","confirm":"확인"},
"ja":{"message":"このライブラリはすでに開いている Tavrin が使っていますが、応答がありません。しばらく待つか、その Tavrin を終了してから、もう一度開いてください。","confirm":"OK"},
"zh":{"message":"已打开此书库的 Tavrin 没有响应。请稍候，或退出它后再重新打开 Tavrin。","confirm":"好"},
"zh-Hant":{"message":"已開啟此書庫的 Tavrin 沒有回應。請稍候，或結束它後再重新開啟 Tavrin。","confirm":"好"},
"es":{"message":"Tavrin ya está abierto con esta biblioteca, pero no responde. Espera un momento o ciérralo y vuelve a abrir Tavrin.","confirm":"Aceptar"},
"pt":{"message":"O Tavrin já está aberto com esta biblioteca, mas não está respondendo. Aguarde um momento ou feche-o e abra o Tavrin novamente.","confirm":"OK"}
})json";

}  // namespace

ProfileInUseTexts profile_in_use_texts(const std::optional<std::string>& locale) {
  // Parsed on each call; malformed catalogue text would throw here, and run() would then end with
  // its fatal message.
  const auto texts = nlohmann::json::parse(catalogue);
  const auto language = direct_updates::prompt_language(locale);
  // A key without an entry falls back to English, so the en entry must stay: at() throws when it
  // is missing.
  const auto& entry = texts.contains(language) ? texts.at(language) : texts.at("en");
  return {entry.at("message"), entry.at("confirm")};
}

}  // namespace tavrin::frame
