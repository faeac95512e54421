/*
 * Finds the user's picture folder through the environment and the user-dirs file, and joins file
 * names to a folder. The configured text becomes a result only after checks against the file
 * system, and an empty string means "no folder" at each step, which the joining function answers
 * by returning the name unchanged.
 */
#include "host/common/desktop.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vhost {

namespace {

namespace fs = std::filesystem;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The value of KEY="VALUE" in the user-dirs file, with $HOME expanded;
// empty when the file does not name it.
std::string user_dir(const std::string& key) {
    const std::string home = environment("HOME");
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty()) {
        if (home.empty()) return {};
        config = home + "/.config";
    }
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        // The "=" is part of the comparison, so a longer key that merely begins with this one does
        // not match.
        if (start == std::string::npos || line.compare(start, key.size() + 1, key + "=") != 0) {
            continue;
        }
        std::string value = line.substr(start + key.size() + 1);
        const size_t end = value.find_last_not_of(" \t\r");
        value = end == std::string::npos ? "" : value.substr(0, end + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // With HOME=/home/u, "$HOME/Pictures" becomes "/home/u/Pictures"; without HOME the line is
        // skipped and an earlier match stands.
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty()) continue;
            value = home + value.substr(5);
        }
        found = value;  // the last line for the key counts
    }
    return found;
}

}  // namespace

std::string pictures_folder() {
    const std::string folder = user_dir("XDG_PICTURES_DIR");
    if (folder.empty() || folder.front() != '/') return {};
    std::error_code ec;
    const std::string home = environment("HOME");
    // Compares the directories themselves, so a link to home counts too; on an error the result is
    // false and the next test decides.
    if (!home.empty() && fs::equivalent(folder, home, ec)) return {};
    if (!fs::is_directory(folder, ec)) return {};
    return folder;
}

std::string path_in_folder(const std::string& folder, const std::string& file) {
    if (folder.empty() || (!file.empty() && file.front() == '/')) return file;
    return (fs::path(folder) / file).string();
}

}  // namespace vhost
