#pragma once
// Error answers in the one shape every client of the service reads.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

namespace tavrin::backend {

/// A failed request: HTTP status plus the fields of the error body {"error": {...}}.
struct ApiError : std::runtime_error {
  ApiError(int status, std::string code, std::string messageKey, const std::string& message,
           nlohmann::json messageParams = nlohmann::json::object());
  int status;
  std::string code;
  std::string messageKey;
  nlohmann::json messageParams;
};

/// The common errors, each with its code, translation key and English message.
ApiError validationError(const std::string& message);
ApiError unauthorized();
ApiError notFound();
ApiError conflict(const std::string& message);
ApiError payloadTooLarge();
ApiError internalError();
/// Refusals of requests that break the transport's rules, before any route runs.
ApiError forbiddenOrigin();
ApiError requestTimeout();
ApiError lengthRequired();
ApiError headersTooLarge();
ApiError unsupportedMediaType();
ApiError unreadableRequest();

/// The error body {"error": {...}} of `error` as JSON text.
std::string errorBody(const ApiError& error);

/// Writes `error` into `res` as the error body.
void writeError(httplib::Response& res, const ApiError& error);

/// Writes {"data": data} with status 200 (or `status`).
void writeData(httplib::Response& res, const nlohmann::json& data, int status = 200);

/// True when a Content-Type header names JSON: "application/json", parameters such as charset allowed.
bool isJsonContentType(const std::string& contentType);

/// Parses a JSON object body; anything else is a validation error.
nlohmann::json parseObjectBody(const httplib::Request& req);

/// The string member `name` of `body`, which must be present and non-empty.
std::string requireString(const nlohmann::json& body, const char* name);

/// The string member `name` of `body`, or nothing when it is absent or null; any other type is a
/// validation error.
std::optional<std::string> optionalString(const nlohmann::json& body, const char* name);

}  // namespace tavrin::backend
