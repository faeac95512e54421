/*
 * Makes the folders, devices, pipes and small disks that write tests aim at, and reads back what
 * was left there. A device, pipe or disk that cannot be made is reported with the system's reason
 * instead of an exception, so a test can tell a missing right from a failing program. A SmallDisk
 * inside a TempDir must be declared after it, so that it is unmounted before the folder is
 * removed.
 */
#include "support/hostile.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vtest {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the six X's, so it needs a writable, null-terminated
    // copy. If it fails, path_ stays empty and the destructor removes nothing.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) != nullptr) path_ = name.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
}

bool make_full_device(const std::string& path, std::string* why) {
    // Major 1, minor 7: the kernel's full device, which refuses every write
    // with "no space left on device".
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) return true;
    *why = "no device node can be made here: " + std::string(std::strerror(errno));
    return false;
}

bool make_pipe(const std::string& path, std::string* why) {
    if (::mkfifo(path.c_str(), 0644) == 0) return true;
    *why = "no named pipe can be made here: " + std::string(std::strerror(errno));
    return false;
}

bool is_character_device(const std::string& path) {
    struct stat info {};
    // lstat does not follow links: a link to a device gives false, as does a missing path.
    return ::lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

bool is_pipe(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

SmallDisk::SmallDisk(const std::string& path, size_t bytes) : path_(path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // tmpfs rounds the size up to whole pages: with 4096-byte pages, 1000 bytes become 4096.
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0) {
        mounted_ = true;
    } else {
        why_ = "a small disk cannot be mounted here: " + std::string(std::strerror(errno));
    }
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH takes the disk out of the folder tree even while a file on it is still open.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a missing folder gives an empty list instead of throwing.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put_contents(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace vtest
