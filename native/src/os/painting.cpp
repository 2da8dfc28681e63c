/*
 * Looks for a DRM render node and, when none is found, sets those of the web engine's two painting
 * variables that are still unset.
 */
#include "os/painting.hpp"

#include <cstdlib>
#include <string>

namespace praven::os {

bool has_render_node(const std::filesystem::path& dri) {
    // A missing or unreadable folder sets ec, which ends the loop and counts as no render node.
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dri, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

bool prefer_cpu_painting_without_gpu(const std::filesystem::path& dri) {
    if (has_render_node(dri)) return false;
    // Each variable on its own: what the user set stays as set.
    auto choose = [](const char* var) { return !std::getenv(var) && ::setenv(var, "1", 0) == 0; };
    choose("WEBKIT_DISABLE_COMPOSITING_MODE");
    return choose("WEBKIT_SKIA_ENABLE_CPU_RENDERING");
}

}  // namespace praven::os
