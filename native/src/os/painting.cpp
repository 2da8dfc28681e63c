#include "os/painting.hpp"

#include <cstdlib>
#include <string>

namespace praven::os {

bool has_render_node(const std::filesystem::path& dri) {
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dri, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

bool prefer_cpu_painting_without_gpu(const std::filesystem::path& dri) {
    constexpr const char* kVar = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
    if (std::getenv(kVar) || has_render_node(dri)) return false;
    return ::setenv(kVar, "1", 0) == 0;
}

}  // namespace praven::os
