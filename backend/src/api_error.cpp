/*
 * Defines the errors the API answers with and the helpers that read JSON bodies and write JSON
 * responses. A helper that refuses a body throws an ApiError built by one of the small factories;
 * writeError turns such an error into a status and a JSON body, while writeData wraps a successful
 * result under "data". Nothing here keeps state between calls.
 */
#include "api_error.h"

#include <algorithm>
#include <cctype>

namespace tavrin::backend {

ApiError::ApiError(int status_, std::string code_, std::string messageKey_, const std::string& message,
                   nlohmann::json messageParams_)
    : std::runtime_error(message),
      status(status_),
      code(std::move(code_)),
      messageKey(std::move(messageKey_)),
      messageParams(std::move(messageParams_)) {}

ApiError validationError(const std::string& message) {
  return {400, "VALIDATION_ERROR", "errors.api.validation_error", message};
}
ApiError unauthorized() {
  return {401, "UNAUTHORIZED", "errors.api.unauthorized", "Authentication is required."};
}
ApiError notFound() {
  return {404, "NOT_FOUND", "errors.api.not_found", "The requested item was not found."};
}
ApiError conflict(const std::string& message) {
  return {409, "CONFLICT", "errors.api.conflict", message};
}
ApiError payloadTooLarge() {
  return {413, "PAYLOAD_TOO_LARGE", "errors.api.payload_too_large", "The request is too large."};
}
ApiError internalError() {
  return {500, "INTERNAL_ERROR", "errors.api.internal_error", "An unexpected error occurred."};
}

ApiError forbiddenOrigin() {
  return {403, "FORBIDDEN", "errors.api.forbidden", "Requests from this origin are not accepted."};
}
ApiError requestTimeout() {
  return {408, "REQUEST_TIMEOUT", "errors.api.request_timeout", "The request was not received in time."};
}
ApiError lengthRequired() {
  return {411, "LENGTH_REQUIRED", "errors.api.validation_error",
          "A request body needs a Content-Length or the chunked transfer coding."};
}
ApiError headersTooLarge() {
  return {431, "HEADERS_TOO_LARGE", "errors.api.payload_too_large", "The request headers are too large."};
}
ApiError unsupportedMediaType() {
  return {415, "UNSUPPORTED_MEDIA_TYPE", "errors.api.validation_error",
          "The request body must be JSON (content-type application/json)."};
}
// Shares the 400 status and code of validation errors, so clients need no separate case.
ApiError unreadableRequest() { return validationError("The request could not be read."); }

std::string errorBody(const ApiError& error) {
  // The ordered type writes the keys in the order given here instead of sorting them.
  nlohmann::ordered_json body;
  body["error"] = {{"code", error.code},
                   {"messageKey", error.messageKey},
                   {"message", error.what()},
                   {"messageParams", error.messageParams}};
  return body.dump();
}

void writeError(httplib::Response& res, const ApiError& error) {
  res.status = error.status;
  res.set_content(errorBody(error), "application/json");
}

void writeData(httplib::Response& res, const nlohmann::json& data, int status) {
  res.status = status;
  res.set_content(nlohmann::json{{"data", data}}.dump(), "application/json");
}

bool isJsonContentType(const std::string& contentType) {
  // Parameters are cut off first; without a semicolon the whole text is kept. " Application/JSON ;
  // charset=utf-8" ends up as "application/json" and is accepted.
  std::string type = contentType.substr(0, contentType.find(';'));
  const auto first = type.find_first_not_of(" \t");
  // An empty or blank type has no first character to cut from, and substr would throw on npos.
  type = first == std::string::npos ? std::string() : type.substr(first, type.find_last_not_of(" \t") - first + 1);
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
  // above 127 may be as plain char.
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return type == "application/json";
}

nlohmann::json parseObjectBody(const httplib::Request& req) {
  // With exceptions off, bad JSON yields a discarded value, which becomes a 400 instead of a
  // library exception.
  nlohmann::json body = nlohmann::json::parse(req.body, nullptr, /*allow_exceptions=*/false);
  if (body.is_discarded()) throw validationError("Request body is not valid JSON.");
  // Lists and bare numbers are valid JSON too; refusing them here lets callers look up fields by
  // name.
  if (!body.is_object()) throw validationError("Request body must be a JSON object.");
  return body;
}

std::string requireString(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  // The type test must precede get_ref, which throws on anything but a string. A text of spaces
  // passes.
  if (it == body.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
    throw validationError(std::string("Field \"") + name + "\" is required.");
  return it->get<std::string>();
}

std::optional<std::string> optionalString(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  // An absent field and an explicit null mean the same. An empty text is returned as a value,
  // unlike in requireString.
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw validationError(std::string("Field \"") + name + "\" must be a text.");
  return it->get<std::string>();
}

}  // namespace tavrin::backend
