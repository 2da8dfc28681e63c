// The user's known folders: home, the XDG Downloads folder and the temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/temp_dir.hpp"
#include "os/folders.hpp"

namespace fs = std::filesystem;
using namespace praven;

TEST(Folders, HomeFromTheEnvironmentOrThePasswordDatabase) {
    {
        test::ScopedEnv home("HOME", "/home/x");
        EXPECT_EQ(os::home_dir().value(), "/home/x");
    }
    test::ScopedEnv none("HOME", nullptr);
    auto h = os::home_dir();
    ASSERT_TRUE(h);  // the test user has a password entry
    EXPECT_TRUE(h->is_absolute());
}

TEST(Folders, DownloadsFromUserDirs) {
    test::TempDir tmp;
    test::ScopedEnv home("HOME", tmp.path().c_str());
    test::ScopedEnv cfg("XDG_CONFIG_HOME", (tmp.path() / "cfg").c_str());
    EXPECT_FALSE(os::downloads_dir());  // no user-dirs file and no ~/Downloads
    fs::create_directories(tmp.path() / "Downloads");
    EXPECT_EQ(os::downloads_dir().value(), tmp.path() / "Downloads");

    fs::create_directories(tmp.path() / "cfg");
    std::ofstream(tmp.path() / "cfg" / "user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\nXDG_DOWNLOAD_DIR=\"$HOME/下载\"\n";
    EXPECT_EQ(os::downloads_dir().value(), tmp.path() / "下载");
    std::ofstream(tmp.path() / "cfg" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"/srv/dl\"\n";
    EXPECT_EQ(os::downloads_dir().value(), "/srv/dl");
    // Disabled (set to the home folder itself): falls back to ~/Downloads.
    std::ofstream(tmp.path() / "cfg" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/\"\n";
    EXPECT_EQ(os::downloads_dir().value(), tmp.path() / "Downloads");
}

TEST(Folders, TempDir) {
    test::TempDir tmp;
    {
        test::ScopedEnv t("TMPDIR", tmp.path().c_str());
        EXPECT_EQ(os::temp_dir(), tmp.path());
    }
    test::ScopedEnv t("TMPDIR", "/does/not/exist");
    EXPECT_EQ(os::temp_dir(), "/tmp");
}
