/*
 * Shows native GTK dialogs and hands back their outcome asynchronously: each is shown without
 * blocking, and its response handler later delivers the answer. For page commands, run_chooser
 * moves what the answer needs into a heap request, and on_chooser_response adds the picked paths
 * to the application's file scope before it resolves the reply. Message dialogs take a similar
 * path with a heap-held callback, but are first posted to the main thread.
 */
#include "dialog.h"

#include "app_impl.h"
#include "arguments.h"
#include "main_thread.h"

namespace tavrin::shell {
namespace {

// Outlives run_chooser: the signal connection carries it as a raw pointer until
// on_chooser_response takes ownership back and frees it.
struct ChooserRequest {
  App* app;
  std::shared_ptr<Responder> reply;
  bool multiple = false;
  bool directory = false;
};

// A missing key and a value of another type both count as empty text, so a malformed optional
// setting does not fail the command.
std::string option_text(const nlohmann::json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_string() ? it->get<std::string>() : "";
}

bool option_flag(const nlohmann::json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

// Extensions come without a dot: "png" becomes the pattern "*.png". Entries that are not objects
// and extensions that are not strings are skipped.
void add_filters(GtkFileChooser* chooser, const nlohmann::json& options) {
  auto filters = options.find("filters");
  if (filters == options.end() || !filters->is_array()) return;
  for (const auto& entry : *filters) {
    if (!entry.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, option_text(entry, "name").c_str());
    if (auto extensions = entry.find("extensions"); extensions != entry.end() && extensions->is_array()) {
      for (const auto& extension : *extensions) {
        if (extension.is_string()) gtk_file_filter_add_pattern(filter, ("*." + extension.get<std::string>()).c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<ChooserRequest> request(static_cast<ChooserRequest*>(data));
  // A native dialog is not a widget owned by GTK; the reference from its creation belongs to this
  // code and is dropped here, on every path out.
  GPtr<GtkNativeDialog> owned(dialog);
  if (response != GTK_RESPONSE_ACCEPT) {
    request->reply->resolve(nullptr);
    return;
  }
  auto& scope = request->app->file_scope();
  nlohmann::json picked = nlohmann::json::array();
  GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
  for (GSList* item = files; item; item = item->next) {
    std::string path = static_cast<char*>(item->data);
    // The grant comes before the reply, so a page that reads or writes the path as soon as it gets
    // the answer finds it allowed. A save target is granted as a single file.
    if (request->directory) scope.allow_directory(path);
    else scope.allow_file(path);
    picked.push_back(std::move(path));
  }
  g_slist_free_full(files, g_free);
  // GTK leaves out selections that have no local file name, so even an accepted dialog can yield
  // an empty list; that is answered like a cancel.
  if (picked.empty()) request->reply->resolve(nullptr);
  else request->reply->resolve(request->multiple ? picked : picked.front());
}

// Arguments: {"options": {"title", "defaultPath", "filters": [{"name", "extensions"}], and for
// open also "multiple" and "directory"}}. Answers the picked path (an array for "multiple"), or
// null when the dialog was cancelled.
void run_chooser(App& app, Invocation&& call, GtkFileChooserAction action) {
  const auto options = call.args.value("options", nlohmann::json::object());
  if (!options.is_object()) throw CommandError("invalid args `options` for command `" + call.command + "`: invalid type: " + describe_json_value(options) + ", expected a map");
  auto request = std::make_unique<ChooserRequest>();
  request->app = &app;
  request->reply = call.reply;
  // Both flags are read while the action is still the caller's: once line-up with a folder chooser
  // replaces it, the test for OPEN would fail. A save ignores both flags, and an open with both
  // picks several folders.
  request->multiple = action == GTK_FILE_CHOOSER_ACTION_OPEN && option_flag(options, "multiple");
  request->directory = action == GTK_FILE_CHOOSER_ACTION_OPEN && option_flag(options, "directory");
  if (request->directory) action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  Window* parent = app.window(call.window);
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      option_text(options, "title").c_str(), parent ? GTK_WINDOW(parent->impl().window) : nullptr, action, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, request->multiple);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (auto path = option_text(options, "defaultPath"); !path.empty()) {
    // A bare name such as "notes.txt" only fills the name field of a save dialog; a value with a
    // slash, such as "/tmp/notes.txt", also selects the folder.
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE && path.find('/') == std::string::npos) gtk_file_chooser_set_current_name(chooser, path.c_str());
    else gtk_file_chooser_set_filename(chooser, path.c_str());
  }
  add_filters(chooser, options);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Ownership of the request passes to the signal handler here, so everything that can throw has
  // to come before this line.
  g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), request.release());
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

GtkMessageType message_type(MessageDialog::Kind kind) {
  switch (kind) {
    case MessageDialog::Kind::warning: return GTK_MESSAGE_WARNING;
    case MessageDialog::Kind::error: return GTK_MESSAGE_ERROR;
    default: return GTK_MESSAGE_INFO;
  }
}

GtkButtonsType buttons_type(MessageDialog::Buttons buttons) {
  switch (buttons) {
    case MessageDialog::Buttons::ok_cancel: return GTK_BUTTONS_OK_CANCEL;
    case MessageDialog::Buttons::yes_no: return GTK_BUTTONS_YES_NO;
    default: return GTK_BUTTONS_OK;
  }
}

// Closing the dialog without pressing a button gives another response code and so counts as false.
// The widget is destroyed before the callback runs, and the callback may be empty.
void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<std::function<void(bool)>> answered(static_cast<std::function<void(bool)>*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (*answered) (*answered)(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
}

}  // namespace

void show_message_dialog(App& app, MessageDialog dialog, std::function<void(bool)> answered) {
  // The strings and the callback are captured by value because the caller may have returned by the
  // time this runs; app is captured by reference and must still exist then.
  post_to_main([&app, dialog = std::move(dialog), answered = std::move(answered)] {
    Window* parent = app.window(dialog.parent);
    // The title goes through "%s" because GTK treats this argument as a printf format; a percent
    // sign in the text would otherwise be read as a directive.
    GtkWidget* widget = gtk_message_dialog_new(parent ? GTK_WINDOW(parent->impl().window) : nullptr, GTK_DIALOG_MODAL,
                                               message_type(dialog.kind), buttons_type(dialog.buttons), "%s", dialog.title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(widget), "%s", dialog.message.c_str());
    gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
    // The lambda is not mutable, so its callback is const and gets copied; the copy belongs to
    // on_message_response.
    g_signal_connect(widget, "response", G_CALLBACK(on_message_response),
                     std::make_unique<std::function<void(bool)>>(answered).release());
    gtk_widget_show_all(widget);
  });
}

Builder& Builder::dialog_extension() {
  extensions_["plugin:dialog|open"] = [](App& app, Invocation&& call) { run_chooser(app, std::move(call), GTK_FILE_CHOOSER_ACTION_OPEN); };
  extensions_["plugin:dialog|save"] = [](App& app, Invocation&& call) { run_chooser(app, std::move(call), GTK_FILE_CHOOSER_ACTION_SAVE); };
  return *this;
}

}  // namespace tavrin::shell
