// A hostile machine for tests of what the programs write: a full disk, a
// small disk, a pipe that nobody reads, and a look at what a write left in
// its directory.  Everything is made inside a temporary folder of the test's
// own, never on the machine's devices.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace vtest {

// A fresh temporary folder, removed with everything in it at the end (a
// small disk mounted on a folder inside it first).
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "veldrix-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// A character device that takes no byte (as the machine's full device does),
// made at `path`.  False with the reason in *why when it cannot be made.
bool make_full_device(const std::string& path, std::string* why);
// A named pipe at `path`.
bool make_pipe(const std::string& path, std::string* why);
// True when `path` is a character device or a pipe (what the two above make).
bool is_character_device(const std::string& path);
bool is_pipe(const std::string& path);

// A disk of `bytes` (a tmpfs) mounted on the folder `path`, made here;
// unmounted again at the end.  ok() is false (with why()) when this machine
// does not let the tests mount one.
class SmallDisk {
  public:
    SmallDisk(const std::string& path, size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }

  private:
    std::string path_;
    bool mounted_ = false;
    std::string why_;
};

// The names in a folder, sorted (hidden ones too: temporary files start
// with a point).
std::vector<std::string> names_in(const std::filesystem::path& dir);
// A whole file; empty when missing.
std::string contents(const std::filesystem::path& file);
void put_contents(const std::filesystem::path& file, const std::string& bytes);

}  // namespace vtest
