/*
 * Builds a WebKit response around an in-memory body and finishes the request with it.
 */
#include "scheme_response.h"

#include <memory>

namespace tavrin::shell {

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    const std::vector<std::pair<std::string, std::string>>& headers, std::string body) {
  // Read before the move below empties body.
  const auto size = static_cast<gint64>(body.size());
  // Moved to the heap so that the GBytes can point at the text without copying it; its free
  // function deletes the string when the last reference goes.
  auto owned = std::make_unique<std::string>(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer data) { std::unique_ptr<std::string>(static_cast<std::string*>(data)); },
                                             owned.get());
  owned.release();
  GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  // The stream holds its own reference, so the bytes outlive this one.
  g_bytes_unref(bytes);
  GPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), guint(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) continue;  // set above, once
    // Appending keeps repeated names, such as two Set-Cookie headers, as separate entries.
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace tavrin::shell
