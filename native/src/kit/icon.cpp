#include "kit/icon.hpp"

#include <gio/gio.h>

// PRAVEN_ICON_FILE is set by Kit.cmake to the PNG beside the start-up code.
asm(".section .rodata\n"
    ".balign 16\n"
    "praven_icon_png:\n"
    ".incbin \"" PRAVEN_ICON_FILE "\"\n"
    "praven_icon_png_end:\n"
    ".previous\n");

extern "C" {
extern const unsigned char praven_icon_png[];
extern const unsigned char praven_icon_png_end[];
}

namespace praven::kit {

GdkPixbuf* app_icon() {
    GBytes* bytes = g_bytes_new_static(praven_icon_png, static_cast<gsize>(praven_icon_png_end - praven_icon_png));
    GInputStream* in = g_memory_input_stream_new_from_bytes(bytes);
    GdkPixbuf* pix = gdk_pixbuf_new_from_stream(in, nullptr, nullptr);
    g_object_unref(in);
    g_bytes_unref(bytes);
    return pix;
}

}  // namespace praven::kit
