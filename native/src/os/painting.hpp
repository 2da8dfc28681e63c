#pragma once
// How the web engine paints. Without a GPU its GPU painting runs on a software GL implementation
// (llvmpipe), which costs several times the CPU of its own CPU painting: on such a machine the
// first paint of the page and every animation frame wait for it. Its compositor, which puts the
// painted layers together through GL, runs on the same software GL: starting it compiles the GL
// shaders with LLVM before the first frame, and every frame pays the copies. A GPU shows itself as
// a DRM render node; without one the engine is asked to paint on the CPU and to draw the page
// without GL compositing.
#include <filesystem>

namespace praven::os {

// Whether `dri` (normally /dev/dri) holds a render node ("renderD<n>").
bool has_render_node(const std::filesystem::path& dri = "/dev/dri");

// Without a render node, sets WEBKIT_SKIA_ENABLE_CPU_RENDERING=1 and
// WEBKIT_DISABLE_COMPOSITING_MODE=1 for the web engine's processes; a variable the user set
// already keeps its value. Runs before the web context exists and before any other thread.
// Returns whether CPU painting was chosen here.
bool prefer_cpu_painting_without_gpu(const std::filesystem::path& dri = "/dev/dri");

}  // namespace praven::os
