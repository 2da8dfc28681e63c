// The web engine paints on the CPU, and without GL compositing, only where no GPU render node
// exists, and never against the user's own setting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/temp_dir.hpp"
#include "os/painting.hpp"

namespace fs = std::filesystem;
using namespace praven;

// The cases share one temporary folder and one process environment, so each pass has to reset both
// before it checks anything.
TEST(Painting, CpuPaintingOnlyWithoutARenderNode) {
    test::TempDir dir;
    const fs::path dri = dir.path() / "dri";
    struct Case {
        const char* what;
        std::vector<const char*> entries;  // empty: no dri folder at all
        bool gpu;
    } cases[] = {
        {"no dri folder", {}, false},
        {"a card without a render node", {"card0"}, false},
        {"a render node", {"card0", "renderD128"}, true},
        {"a second render node only", {"by-path", "renderD129"}, true},
    };
    for (const auto& c : cases) {
        // Without this, renderD128 from the third case would still be there in the fourth, which
        // would then pass even if renderD129 were not recognised.
        fs::remove_all(dri);
        if (!c.entries.empty()) fs::create_directories(dri);
        // The entries are empty regular files, so a render node has to be recognised by its name
        // in the folder, not by being a real device.
        for (const char* e : c.entries) std::ofstream(dri / e) << "";
        // Both variables must be cleared before the call: the "1" set in a case without a GPU
        // would otherwise look like the user's own setting in the next one, and the GPU cases
        // expect them unset.
        test::ScopedEnv unset("WEBKIT_SKIA_ENABLE_CPU_RENDERING", nullptr);
        test::ScopedEnv unset_compositing("WEBKIT_DISABLE_COMPOSITING_MODE", nullptr);
        EXPECT_EQ(os::has_render_node(dri), c.gpu) << c.what;
        EXPECT_EQ(os::prefer_cpu_painting_without_gpu(dri), !c.gpu) << c.what;
        for (const char* var : {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
            const char* v = std::getenv(var);
            if (c.gpu) EXPECT_EQ(v, nullptr) << c.what << " " << var;
            else EXPECT_STREQ(v, "1") << c.what << " " << var;
        }
    }
}

TEST(Painting, TheUsersOwnSettingStands) {
    test::TempDir dir;  // no render node under it
    {
        test::ScopedEnv set("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0");
        test::ScopedEnv unset("WEBKIT_DISABLE_COMPOSITING_MODE", nullptr);
        // The result follows the CPU rendering variable alone: it is false here although the call
        // still sets the compositing variable to "1", and true below where only the compositing
        // choice was already made.
        EXPECT_FALSE(os::prefer_cpu_painting_without_gpu(dir.path() / "dri"));
        EXPECT_STREQ(std::getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), "0");
        EXPECT_STREQ(std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), "1");
    }
    {
        test::ScopedEnv unset("WEBKIT_SKIA_ENABLE_CPU_RENDERING", nullptr);
        test::ScopedEnv set("WEBKIT_DISABLE_COMPOSITING_MODE", "0");
        EXPECT_TRUE(os::prefer_cpu_painting_without_gpu(dir.path() / "dri"));
        EXPECT_STREQ(std::getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), "1");
        EXPECT_STREQ(std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), "0");
    }
}
