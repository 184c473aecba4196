#pragma once
// Owning pointers for GLib objects, so every GObject reference is released by scope.

#include <glib-object.h>

#include <memory>

namespace tavrin::shell {

/// Drops one GObject reference.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

/// Owns one reference to a GObject of type T.
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

/// Takes an extra reference to `object` and owns it.
template <class T>
GPtr<T> retain(T* object) {
  return GPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

/// Frees memory that GLib handed over (g_free).
struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};

/// Owns a string that GLib allocated.
using GString_ = std::unique_ptr<char, GFree>;

/// Frees a GError.
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

/// Owns a GError.
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

}  // namespace tavrin::shell
