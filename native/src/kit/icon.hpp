#pragma once
// The application icon (PNG) built into the executable: window default icon and tray icon.
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace praven::kit {

// A new reference; null only if the built-in image does not decode.
GdkPixbuf* app_icon();

}  // namespace praven::kit
