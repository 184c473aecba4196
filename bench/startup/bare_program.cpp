// The baseline: one GTK window with one WebKitGTK web view loading the page from disk. The page
// puts its times into its title; prints "<first script ms> <first paint ms>" and ends. With a third
// argument "stay" it keeps running (named as the program's main window) until it is stopped, so
// the time to its window can be measured the way scripts/run's is.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

static bool stay = false;

static void on_title(WebKitWebView* view, GParamSpec*, gpointer) {
  const char* title = webkit_web_view_get_title(view);
  if (!title || !g_str_has_prefix(title, "bench ")) return;
  std::printf("%s\n", title + 6);
  std::fflush(stdout);
  if (!stay) gtk_main_quit();
}

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "stay")) {
    std::fprintf(stderr, "usage: %s <page file> <data dir> [stay]\n", argv[0]);
    return 2;
  }
  stay = argc == 4;
  gtk_init(nullptr, nullptr);
  const std::string data = std::string(argv[2]) + "/webkit";
  const std::string cache = std::string(argv[2]) + "/cache";
  auto* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                  cache.c_str(), nullptr);
  auto* context = webkit_web_context_new_with_website_data_manager(manager);
  auto* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1180, 780);
  gtk_window_set_title(GTK_WINDOW(window), "Tavrin");
  auto* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title), nullptr);
  gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  gtk_widget_show_all(window);
  gtk_main();
  gtk_widget_destroy(window);
  g_object_unref(context);
  g_object_unref(manager);
  return 0;
}
