// The desktop's folders: the XDG pictures folder, and files placed in a
// folder named on the command line.

#include "host/common/desktop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/context.h"

namespace {

namespace fs = std::filesystem;

// Checks two host helpers that deal with folders. The first test builds a throwaway home and
// config folder, points HOME and XDG_CONFIG_HOME at them, and rewrites user-dirs.dirs for each
// case before asking for the pictures folder. It changes the environment of the whole process, so
// it puts the variables back at its end. The second test works on path strings alone.
class Desktop : public vtest::Context {};

TEST_F(Desktop, ThePicturesFolderIsTheOneTheUserDirsName) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folders.
    const fs::path dir =
        fs::temp_directory_path() / ("veldrix-desktop-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path home = dir / "home";
    fs::create_directories(home / "Pictures");
    fs::create_directories(home / "Bilder");
    fs::create_directories(dir / "config");
    const std::string old_home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    const char* old_config = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string because a later setenv or unsetenv may invalidate the pointer from
    // getenv; after that old_config serves only for its null test.
    const std::string saved_config = old_config != nullptr ? old_config : "";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);

    struct Case {
        const char* what;
        bool has_file;
        std::string user_dirs;
        std::string folder;
    };
    const Case cases[] = {
        {"no user-dirs file", false, "", ""},
        {"the usual line", true, "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n",
         (home / "Pictures").string()},
        {"among others, indented, the last line counting", true,
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n  XDG_PICTURES_DIR=\"$HOME/Bilder\"  \n",
         (home / "Bilder").string()},
        {"an absolute folder", true, "XDG_PICTURES_DIR=\"" + (home / "Bilder").string() + "\"\n",
         (home / "Bilder").string()},
        {"the home folder means none", true, "XDG_PICTURES_DIR=\"$HOME/\"\n", ""},
        {"a folder that is not there", true, "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n", ""},
        {"a relative folder", true, "XDG_PICTURES_DIR=\"Pictures\"\n", ""},
        {"another key only", true, "XDG_MUSIC_DIR=\"$HOME/Pictures\"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case without a file must not find the one an earlier case wrote.
        fs::remove(dir / "config" / "user-dirs.dirs");
        // The temporary stream is destroyed at the end of the statement, so the text is on disk
        // before pictures_folder reads it.
        if (c.has_file) std::ofstream(dir / "config" / "user-dirs.dirs") << c.user_dirs;
        // EXPECT rather than ASSERT: a failing case must still reach the lines that restore the
        // environment.
        EXPECT_EQ(vhost::pictures_folder(), c.folder);
    }

    // Without XDG_CONFIG_HOME the file is looked for in ~/.config.
    ::unsetenv("XDG_CONFIG_HOME");
    fs::create_directories(home / ".config");
    // The config folder still holds the last case's file, which names only a music folder, so
    // Bilder can come only from this one.
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(vhost::pictures_folder(), (home / "Bilder").string());

    ::setenv("HOME", old_home.c_str(), 1);
    // If the variable was unset at the start, the unsetenv above has already restored that state.
    if (old_config != nullptr) {
        ::setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
    }
    fs::remove_all(dir);
}

TEST_F(Desktop, AFileGoesIntoTheFolderNamedUnlessItsPathIsAbsolute) {
    EXPECT_EQ(vhost::path_in_folder("shots", "a.png"), "shots/a.png");
    EXPECT_EQ(vhost::path_in_folder("shots", "/tmp/a.png"), "/tmp/a.png");
    EXPECT_EQ(vhost::path_in_folder("", "a.png"), "a.png");
}

}  // namespace
