// The command transport: pages POST JSON to ipc://localhost/<command>?page=<token>; the answer is
// status 200 with the JSON result, or status 400 with the error text. Channel messages travel back
// through script evaluation in the calling web view, only to the document that made the call (the
// token names it), and a call's answer is held back until every message sent before it has been
// delivered.

#include "main_thread.h"
#include "scheme_response.h"

#include <atomic>
#include <ranges>

namespace tavrin::shell {
namespace {

/// A weak reference to a web view that may go away while a call still runs.
class WeakView {
 public:
  explicit WeakView(WebKitWebView* view) { g_weak_ref_init(&ref_, view); }
  ~WeakView() { g_weak_ref_clear(&ref_); }
  WeakView(const WeakView&) = delete;
  WeakView& operator=(const WeakView&) = delete;
  GPtr<WebKitWebView> get() { return GPtr<WebKitWebView>(static_cast<WebKitWebView*>(g_weak_ref_get(&ref_))); }

 private:
  GWeakRef ref_;
};

class IpcReply final : public Responder, public std::enable_shared_from_this<IpcReply> {
 public:
  explicit IpcReply(WebKitURISchemeRequest* request) : request_(retain(request)) {}

  void resolve(const nlohmann::ordered_json& result) override {
    answer(200, "application/json", result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  void reject(const std::string& error) override { answer(400, "text/plain; charset=utf-8", error); }

  // Main thread only: a channel message is on its way to the page.
  void delivery_started() { ++pending_; }
  void delivery_done() {
    if (--pending_ == 0 && status_) finish();
  }

 private:
  void answer(int status, const char* type, std::string body) {
    if (answered_.exchange(true)) return;
    post_to_main([self = shared_from_this(), status, type, body = std::move(body)] {
      self->status_ = status;
      self->type_ = type;
      self->body_ = std::move(body);
      if (self->pending_ == 0) self->finish();
    });
  }

  void finish() {
    if (!request_) return;
    finish_request(request_.get(), status_, type_, {{"Access-Control-Allow-Origin", app_origin}}, std::move(body_));
    request_.reset();
  }

  GPtr<WebKitURISchemeRequest> request_;
  std::atomic<bool> answered_{false};
  int pending_ = 0;  // main thread
  int status_ = 0;   // main thread; 0 until answered
  const char* type_ = "";
  std::string body_;
};

// The document a channel belongs to: its page token, and the view's document count when the call
// came in. Once the view shows another document (or is gone), the channel is closed for good.
struct ChannelPage {
  std::string token;
  std::shared_ptr<std::atomic<std::uint64_t>> documents;
  std::uint64_t document = 0;
  std::atomic<bool> closed{false};

  bool gone() {
    if (!closed && documents->load() != document) closed = true;
    return closed;
  }
};

struct Delivery {
  std::shared_ptr<IpcReply> call;
  std::shared_ptr<ChannelPage> page;
};

void on_delivered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
  GError* error = nullptr;
  auto* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // The page answers true only when the message reached a channel of its own document; anything
  // else (another document, a channel it has closed, a script error) means nobody reads this channel.
  const bool taken = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  if (!taken) delivery->page->closed = true;
  delivery->call->delivery_done();
}

ChannelSender make_channel(std::shared_ptr<IpcReply> call, std::shared_ptr<WeakView> weak,
                           std::shared_ptr<ChannelPage> page, std::uint64_t id) {
  auto next = std::make_shared<std::atomic<std::uint64_t>>(0);
  return [call = std::move(call), weak, page = std::move(page), next, id](const nlohmann::ordered_json& message) {
    // A sender learns that the page is gone here, so the body stops its work.
    if (page->gone()) throw CommandError("the channel's page is gone");
    const auto index = next->fetch_add(1);
    std::string script = "window.__TAVRIN_INTERNALS__.deliver(" + std::to_string(id) + "," + std::to_string(index) + "," +
                         message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "," +
                         nlohmann::json(page->token).dump() + ");";
    post_to_main([call, weak, page, script = std::move(script)] {
      auto target = weak->get();
      // Checked again on the main thread, where documents change: a message for a document that
      // has been replaced meanwhile is dropped, never evaluated in its successor.
      if (!target || page->gone()) {
        page->closed = true;
        return;
      }
      call->delivery_started();
      webkit_web_view_evaluate_javascript(target.get(), script.c_str(), -1, nullptr, nullptr, nullptr, on_delivered,
                                          new Delivery{call, page});
    });
  };
}

// The calling document's token, from the "page" parameter the bridge adds to every call.
std::string page_token(const char* uri) {
  const std::string_view text(uri);
  const auto query = text.find('?');
  if (query == std::string_view::npos) return "";
  for (auto part : std::views::split(text.substr(query + 1, text.find('#', query) - query - 1), '&')) {
    const std::string_view pair(part.begin(), part.end());
    if (pair.starts_with("page=")) return std::string(pair.substr(5));
  }
  return "";
}

std::string read_body(WebKitURISchemeRequest* request) {
  GPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  std::string body;
  if (!stream) return body;
  char buffer[16384];
  for (;;) {
    gssize n = g_input_stream_read(stream.get(), buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) break;
    body.append(buffer, std::size_t(n));
  }
  return body;
}

std::string command_name(const char* uri) {
  std::string_view rest(uri);
  const std::string_view prefix = "ipc://localhost/";
  if (!rest.starts_with(prefix)) return "";
  rest.remove_prefix(prefix.size());
  rest = rest.substr(0, rest.find_first_of("?#"));
  GString_ decoded(g_uri_unescape_segment(rest.data(), rest.data() + rest.size(), nullptr));
  return decoded ? decoded.get() : "";
}

bool from_app_page(WebKitURISchemeRequest* request, Window* window) {
  if (!window || !is_app_uri(window->current_uri())) return false;
  auto* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  return origin && std::string_view(origin) == app_origin;
}

void dispatch(App& app, Invocation&& call) {
  auto& impl = app.impl();
  const std::string name = call.command;
  auto reply = call.reply;
  try {
    if (name.starts_with("plugin:")) {
      if (!impl.context.grant || !impl.context.grant(name, call.window)) {
        reply->reject("Command " + name + " not allowed by ACL");
        return;
      }
      auto it = impl.extensions.find(name);
      if (it == impl.extensions.end()) {
        reply->reject("Command " + name + " is not available in this build");
        return;
      }
      it->second(app, std::move(call));
      return;
    }
    if (!impl.handler || !impl.handler(std::move(call))) reply->reject("Command " + name + " not found");
  } catch (const std::exception& error) {
    reply->reject(error.what());
  }
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& app = *static_cast<App*>(data);
  auto reply = std::make_shared<IpcReply>(request);
  const std::string name = command_name(webkit_uri_scheme_request_get_uri(request));
  auto* view = webkit_uri_scheme_request_get_web_view(request);
  Window* window = view ? app.impl().window_for_view(view) : nullptr;

  // Only the application's own pages reach any command; a sign-in page in a pop-up, or any
  // other page, is refused before a body or an extension sees the call.
  if (!from_app_page(request, window)) {
    reply->reject("Command " + name + " not allowed from this page");
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::string_view(method) != "POST") {
    reply->reject("Command " + name + " must be sent with POST");
    return;
  }
  auto args = nlohmann::json::parse(read_body(request), nullptr, false);
  if (args.is_discarded() || !args.is_object()) {
    reply->reject("invalid args for command `" + name + "`: the arguments must be a JSON object");
    return;
  }
  // Channels may be opened on a worker thread after the view has gone: hold it weakly from here,
  // and bind them to the document that made the call.
  auto weak = std::make_shared<WeakView>(view);
  auto page = std::make_shared<ChannelPage>();
  page->token = page_token(webkit_uri_scheme_request_get_uri(request));
  page->documents = window->impl().page;
  page->document = page->documents->load();
  Invocation call{name, std::move(args), window->label(), reply, &app,
                  [reply, weak, page](std::uint64_t id) { return make_channel(reply, weak, page, id); }};
  dispatch(app, std::move(call));
}

}  // namespace

void register_ipc_scheme(App& app) {
  auto* context = app.impl().web_context.get();
  webkit_web_context_register_uri_scheme(context, "ipc", on_ipc_request, &app, nullptr);
  auto* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");
}

}  // namespace tavrin::shell
