/*
 * Serves the "tavrin" URI scheme: each request is answered on a worker thread by the context's
 * asset responder, and the result is posted back to the main thread, where WebKit is told.
 */
#include "main_thread.h"
#include "scheme_response.h"

namespace tavrin::shell {
namespace {

void on_asset_request(WebKitURISchemeRequest* raw, gpointer data) {
  auto& app = *static_cast<App*>(data);
  // The request is finished after this callback has returned, so an extra reference keeps it
  // alive, shared by the worker task and the posted answer.
  auto request = std::shared_ptr<WebKitURISchemeRequest>(retain(raw).release(), GObjectUnref{});
  std::string url = webkit_uri_scheme_request_get_uri(raw);
  // Assets are decompressed per request, off the main thread; only the answer goes back to it.
  app.runtime().spawn([&app, request, url = std::move(url)](std::stop_token) {
    // Stays empty when the responder returns nothing or throws; both end as "asset not found"
    // below.
    std::optional<AssetResponse> answer;
    try {
      answer = app.impl().context.assets(url);
    } catch (const std::exception&) {
    }
    post_to_main([request, answer = std::move(answer)]() mutable {
      if (!answer) {
        GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found"));
        webkit_uri_scheme_request_finish_error(request.get(), error.get());
        return;
      }
      finish_request(request.get(), answer->status, answer->content_type, answer->headers, std::move(answer->body));
    });
  });
}

}  // namespace

void register_asset_scheme(App& app) {
  auto* context = app.impl().web_context.get();
  // The handler keeps a bare pointer to app with no destroy callback, so app must outlive the
  // requests.
  webkit_web_context_register_uri_scheme(context, "tavrin", on_asset_request, &app, nullptr);
  auto* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "tavrin");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "tavrin");
}

}  // namespace tavrin::shell
