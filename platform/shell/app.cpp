#include "app_impl.h"
#include "main_thread.h"
#include "system/data_folder.h"
#include "system/preferred_languages.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

namespace tavrin::shell {
namespace {

// The shell stands in for the Mac one, so pages see the Mac WebKit user agent.
constexpr const char* user_agent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)";

// Hosts whose connections may present the certificate named by TAVRIN_LOOPBACK_CERT: the local
// backend stand-in serves HTTPS with a certificate made on this machine, which no CA vouches for.
constexpr const char* loopback_hosts[] = {"localhost", "127.0.0.1"};

// Trusts the PEM certificate in $TAVRIN_LOOPBACK_CERT for the loopback hosts only; unset, nothing changes.
// A named file that cannot be read stops the start, so a broken setting never goes unnoticed.
void trust_loopback_certificate(WebKitWebContext* context) {
  const char* file = std::getenv("TAVRIN_LOOPBACK_CERT");
  if (!file || !*file) return;
  GError* raw = nullptr;
  GPtr<GTlsCertificate> certificate(g_tls_certificate_new_from_file(file, &raw));
  GErrorPtr error(raw);
  if (!certificate)
    throw ShellError(std::string("cannot read the loopback certificate ") + file + ": " + (error ? error->message : "unknown error"));
  for (const char* host : loopback_hosts) webkit_web_context_allow_tls_certificate_for_host(context, certificate.get(), host);
}

#if TAVRIN_TEST_BUILD
// seam (test builds only, off unless set): TAVRIN_TEST_WEB_PROXY names an HTTP proxy for every
// request of the pages. The web build's backend address is fixed when it is built; through the
// proxy a test sends it to a backend stand-in of its own, on a port of its own.
void route_through_test_proxy(WebKitWebsiteDataManager* manager) {
  const char* proxy = std::getenv("TAVRIN_TEST_WEB_PROXY");
  if (!proxy || !*proxy) return;
  auto* settings = webkit_network_proxy_settings_new(proxy, nullptr);
  webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
  webkit_network_proxy_settings_free(settings);
}
#endif

// The icon as GTK wants it; nothing for an image whose size and bytes disagree.
GPtr<GdkPixbuf> make_icon(const std::optional<RgbaImage>& image) {
  if (!image || image->width <= 0 || image->height <= 0 ||
      image->rgba.size() != std::size_t(image->width) * std::size_t(image->height) * 4)
    return nullptr;
  GBytes* bytes = g_bytes_new(image->rgba.data(), image->rgba.size());
  GPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image->width, image->height,
                                                   image->width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

// The page's languages (navigator.languages, Accept-Language) are the desktop's, in the order the menus
// read them, whatever WebKit would make of the C library's locale; none set leaves WebKit's own.
void hand_over_languages(WebKitWebContext* context) {
  const auto tags = tavrin::system::preferred_language_tags();
  if (tags.empty()) return;
  std::vector<const gchar*> list;
  for (const auto& tag : tags) list.push_back(tag.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
}

GPtr<WebKitWebContext> make_web_context(const std::filesystem::path& data_dir) {
  const auto data = (data_dir / "webkit").string();
  const auto cache = (data_dir / "cache").string();
  GPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
#if TAVRIN_TEST_BUILD
  route_through_test_proxy(manager.get());
#endif
  GPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(manager.get()));
  if (!context) throw ShellError("cannot create the web context");
  trust_loopback_certificate(context.get());
  hand_over_languages(context.get());
  return context;
}

}  // namespace

std::filesystem::path default_data_directory(const std::string& identifier) { return tavrin::system::data_folder(identifier); }

Window* App::Impl::window_for_view(WebKitWebView* view) {
  for (auto& [label, window] : windows) {
    if (window->impl().view == view) return window.get();
  }
  return nullptr;
}

App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

App::~App() {
  // Close what is left while the run time still exists; pending work holds no window pointers.
  while (!impl_->windows.empty()) gtk_widget_destroy(impl_->windows.begin()->second->impl().window);
}

Window& App::create_window(const WindowOptions& options) {
  if (impl_->windows.contains(options.label)) throw ShellError("a window labelled `" + options.label + "` already exists");
  auto window = build_window(*this, options, nullptr);
  auto& result = *window;
  impl_->windows.emplace(options.label, std::move(window));
  gtk_widget_show_all(result.impl().window);
  automation_window_opened(*impl_, options);
  return result;
}

Window& App::create_popup_window(const WindowOptions& options, const PopupRequest& request) {
  if (impl_->windows.contains(options.label)) throw ShellError("a window labelled `" + options.label + "` already exists");
  auto window = build_window(*this, options, static_cast<WebKitWebView*>(request.opener_view));
  auto& result = *window;
  impl_->windows.emplace(options.label, std::move(window));
  return result;  // shown on ready-to-show, once WebKit has the requested window features
}

Window* App::window(std::string_view label) {
  auto it = impl_->windows.find(label);
  return it == impl_->windows.end() ? nullptr : it->second.get();
}

std::vector<std::string> App::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, window] : impl_->windows) labels.push_back(label);
  return labels;
}

Runtime& App::runtime() { return *impl_->runtime; }

FileScope& App::file_scope() { return impl_->files; }

void* App::state_of(const std::type_index& type) {
  auto it = impl_->states.find(type);
  if (it == impl_->states.end()) throw ShellError(std::string("no managed state of type ") + type.name());
  return it->second.get();
}

void* App::find_state_of(const std::type_index& type) {
  auto it = impl_->states.find(type);
  return it == impl_->states.end() ? nullptr : it->second.get();
}

bool App::add_state(const std::type_index& type, std::shared_ptr<void> value) {
  return impl_->states.emplace(type, std::move(value)).second;
}

int App::run() {
  impl_->running = true;
  gtk_main();
  impl_->running = false;
  return impl_->exit_status;
}

void App::exit(int status) {
  impl_->exit_status = status;
  if (impl_->running) gtk_main_quit();
}

void App::quit(int status) {
  if (impl_->quitting) return;
  impl_->quitting = true;
  impl_->exit_status = status;
  auto labels = window_labels();
  if (labels.empty()) {
    exit(status);
    return;
  }
  // Every page flushes at the same time; the last answer (or deadline) closes all windows, and the
  // loop ends with the last one.
  auto remaining = std::make_shared<std::size_t>(labels.size());
  for (const auto& label : labels) {
    window(label)->flush([this, remaining, status] {
      if (--*remaining != 0) return;
      for (const auto& left : window_labels()) {
        if (auto* open = window(left)) gtk_widget_destroy(open->impl().window);
      }
      exit(status);
    });
  }
}

bool App::stop_tasks(std::chrono::milliseconds grace) { return impl_->runtime->shutdown(grace); }

Builder::Builder() = default;
Builder::~Builder() = default;

Builder& Builder::setup(std::function<void(App&)> hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::on_page_load(std::function<void(Window&, bool)> hook) {
  page_load_ = std::move(hook);
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::allow_automation(AutomationInfo info) {
  automation_ = std::move(info);
  return *this;
}

std::unique_ptr<App> Builder::build(ShellContext context) {
  mark_main_thread();
  if (!gtk_init_check(nullptr, nullptr)) throw ShellError("cannot open the display");
  auto impl = std::make_unique<App::Impl>();
  const auto data_dir = default_data_directory(context.identifier);
  std::error_code error;
  std::filesystem::create_directories(data_dir, error);
  if (error) throw ShellError("cannot create " + data_dir.string() + ": " + error.message());
  impl->icon = make_icon(context.icon);
  // Dialogs (About, the file choosers, prompts) show the program's icon too, not a missing one.
  if (impl->icon) gtk_window_set_default_icon(impl->icon.get());
  impl->context = std::move(context);
  impl->web_context = make_web_context(data_dir);
  impl->settings.reset(webkit_settings_new());
  webkit_settings_set_user_agent(impl->settings.get(), user_agent);
  const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  impl->runtime = std::make_unique<Runtime>(cores, 16);
  impl->states = std::move(states_);
  impl->extensions = std::move(extensions_);
  impl->handler = std::move(handler_);
  impl->page_load = std::move(page_load_);
  impl->automation = std::move(automation_);
  auto app = std::make_unique<App>(std::move(impl));
  if (app->impl().automation) enable_automation(*app);
  register_asset_scheme(*app);
  register_ipc_scheme(*app);
  if (setup_) setup_(*app);
  return app;
}

}  // namespace tavrin::shell
