// A library the abuse tests preload into the programs (LD_PRELOAD) to make
// the reads of one file go wrong as a failing disk, a network file system or
// another program would make them go wrong, which no file the tests can
// make does by itself.
//
//   VTEST_FAULT_FILE   the file: a path, or "-" for what the standard input
//                      is when the program starts (a pipe, a file)
//   VTEST_FAULT_AFTER  bytes of it that read well first (default 0)
//   VTEST_FAULT_DO     eio     every read after those fails with EIO
//                      shrink  the file is cut to those bytes, once
//                      append  a line "1\n" is added to its end, once
//
// The reads counted are read, pread and pread64 on any descriptor of the
// file, the workers' reads side by side included.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using ReadFn = ssize_t (*)(int, void*, size_t);
using PreadFn = ssize_t (*)(int, void*, size_t, off_t);

enum class Fault { None, Eio, Shrink, Append };

struct Target {
    bool ready = false;
    Fault fault = Fault::None;
    dev_t dev = 0;
    ino_t ino = 0;
    long long after = 0;
    const char* path = nullptr;
};

std::atomic<long long> g_taken{0};
std::atomic<bool> g_done{false};

const Target& target() {
    static const Target t = [] {
        Target made;
        const char* file = std::getenv("VTEST_FAULT_FILE");
        const char* what = std::getenv("VTEST_FAULT_DO");
        const char* after = std::getenv("VTEST_FAULT_AFTER");
        if (file == nullptr) return made;
        struct stat info {};
        const bool found =
            std::strcmp(file, "-") == 0 ? ::fstat(0, &info) == 0 : ::stat(file, &info) == 0;
        if (!found) return made;
        made.dev = info.st_dev;
        made.ino = info.st_ino;
        made.path = file;
        made.after = after != nullptr ? std::atoll(after) : 0;
        made.fault = Fault::Eio;
        if (what != nullptr && std::strcmp(what, "shrink") == 0) made.fault = Fault::Shrink;
        if (what != nullptr && std::strcmp(what, "append") == 0) made.fault = Fault::Append;
        made.ready = true;
        return made;
    }();
    return t;
}

bool is_target(int fd) {
    const Target& t = target();
    if (!t.ready) return false;
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_dev == t.dev && info.st_ino == t.ino;
}

// The file changed as another program would change it, once.
void change_file(const Target& t) {
    bool expected = false;
    if (!g_done.compare_exchange_strong(expected, true)) return;
    const int fd = ::open(t.path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    // A change that fails leaves the file as it was, and the test sees that.
    ssize_t changed = 0;
    if (t.fault == Fault::Shrink) {
        changed = ::ftruncate(fd, t.after);
    } else {
        (void)::lseek(fd, 0, SEEK_END);
        changed = ::write(fd, "1\n", 2);
    }
    (void)changed;
    ::close(fd);
}

// Decides a read of `length` bytes of the file: false (errno set) when it
// fails; else how many bytes it may take (fewer at the point of a change).
bool allow(int fd, size_t* length) {
    if (!is_target(fd)) return true;
    const Target& t = target();
    const long long before = g_taken.fetch_add(static_cast<long long>(*length));
    if (before + static_cast<long long>(*length) <= t.after) return true;
    if (t.fault == Fault::Eio) {
        if (before < t.after) {
            // The bytes up to the point read well; the next read fails.
            *length = static_cast<size_t>(t.after - before);
            return true;
        }
        errno = EIO;
        return false;
    }
    change_file(t);
    return true;
}

template <class Fn>
Fn next(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t length) {
    static const ReadFn real = next<ReadFn>("read");
    if (!allow(fd, &length)) return -1;
    return real(fd, buffer, length);
}

ssize_t pread(int fd, void* buffer, size_t length, off_t offset) {
    static const PreadFn real = next<PreadFn>("pread");
    if (!allow(fd, &length)) return -1;
    return real(fd, buffer, length, offset);
}

ssize_t pread64(int fd, void* buffer, size_t length, off_t offset) {
    static const PreadFn real = next<PreadFn>("pread64");
    if (!allow(fd, &length)) return -1;
    return real(fd, buffer, length, offset);
}

}  // extern "C"
