// Prints the text of the display's clipboard (nothing when it holds none): lets the real-program tests
// read what the program copied, the way a paste would.
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  if (text != nullptr) std::fputs(text, stdout);
  g_free(text);
  return 0;
}
