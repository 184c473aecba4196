#include "api_error.h"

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

void writeError(httplib::Response& res, const ApiError& error) {
  nlohmann::ordered_json body;
  body["error"] = {{"code", error.code},
                   {"messageKey", error.messageKey},
                   {"message", error.what()},
                   {"messageParams", error.messageParams}};
  res.status = error.status;
  res.set_content(body.dump(), "application/json");
}

void writeData(httplib::Response& res, const nlohmann::json& data, int status) {
  res.status = status;
  res.set_content(nlohmann::json{{"data", data}}.dump(), "application/json");
}

nlohmann::json parseObjectBody(const httplib::Request& req) {
  nlohmann::json body = nlohmann::json::parse(req.body, nullptr, /*allow_exceptions=*/false);
  if (body.is_discarded()) throw validationError("Request body is not valid JSON.");
  if (!body.is_object()) throw validationError("Request body must be a JSON object.");
  return body;
}

std::string requireString(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
    throw validationError(std::string("Field \"") + name + "\" is required.");
  return it->get<std::string>();
}

}  // namespace tavrin::backend
