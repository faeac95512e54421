// Files of the host for the data reader, and streams over memory.

#include "machine/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "machine/host.h"

namespace machine {

struct File {
    int fd = -1;  // -1 for a memory stream
    const uint8_t* data = nullptr;
    size_t length = 0;
    size_t position = 0;
    int64_t size = -1;
    int64_t base = 0;         // offset in the file where the stream began
    bool positioned = false;  // file_read_at may read it
    bool waits = false;       // a pipe or a socket, whose reads may wait
    // Its reads return at once when it holds no bytes (a pipe opened by
    // name); the standard input's are left as they are, shared with other
    // programs.
    bool nonblocking = false;
    // The first error of a read; the workers' reads may set it at once.
    std::atomic<int> error{0};
    bool interrupted = false;
    // A regular file as it was opened, and the name it was opened by
    // (empty for the standard input), to tell whether it changed.
    bool regular = false;
    struct stat opened {};
    std::string name;
};

namespace {

// How long a read waits for a pipe before it looks for a quit request.
constexpr int kWaitSliceMs = 250;

File* file_of_descriptor(int fd, const struct stat& opened) {
    File* file = new (std::nothrow) File;
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    file->fd = fd;
    file->opened = opened;
    file->regular = S_ISREG(opened.st_mode);
    file->waits = S_ISFIFO(opened.st_mode) || S_ISSOCK(opened.st_mode);
    return file;
}

// A data file is a file or a pipe.  A directory holds no lines, and a
// device (a terminal, a disk, the endless zero device) is no file of
// observations: one that never ends would be read until the memory runs out.
bool readable_kind(mode_t mode) {
    return S_ISREG(mode) || S_ISFIFO(mode);
}

void keep_error(File* file, int code) {
    int none = 0;
    file->error.compare_exchange_strong(none, code == 0 ? EIO : code);
}

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Waits a slice of time for the pipe to have bytes (or its writer to go
// away); false when the wait gave way to a quit request.
bool wait_for_bytes(File* file) {
    if (quit_requested()) return false;
    pollfd p = {file->fd, POLLIN, 0};
    if (::poll(&p, 1, kWaitSliceMs) == 0) {
        if (quit_requested()) return false;
        host().waiting_for_data();
    }
    return !quit_requested();
}

}  // namespace

bool file_exists(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    struct stat info {};
    return ::stat(name, &info) == 0;
}

bool file_is_regular(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    struct stat info {};
    return ::stat(name, &info) == 0 && S_ISREG(info.st_mode);
}

File* file_open_read(const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    struct stat info {};
    if (::stat(name, &info) != 0 || !readable_kind(info.st_mode)) return nullptr;
    // A named pipe that no program writes would hold a plain open for ever,
    // and with it the whole program, its window included.  The open does
    // not wait; such a pipe then reads as empty, and one that is written
    // is read as usual, its reads waiting for the writer.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    // Look again at what was actually opened: the name may have changed
    // hands in between.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !readable_kind(opened.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    File* file = file_of_descriptor(fd, opened);
    if (file == nullptr) return nullptr;
    // A pipe's reads do not wait, so that they can give way to a quit
    // request; one that nobody writes reads as empty, as it did at the open.
    if (file->waits) file->nonblocking = ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    if (file->regular) {
        file->size = static_cast<int64_t>(opened.st_size);
        file->positioned = true;
        try {
            file->name = name;
        } catch (const std::bad_alloc&) {
            file_close(file);
            return nullptr;
        }
    }
    return file;
}

File* file_open_standard_input() {
    struct stat opened {};
    if (::fstat(STDIN_FILENO, &opened) != 0) return nullptr;
    // A device is refused here as it is by name; a socket ends as a pipe
    // does.
    if (!readable_kind(opened.st_mode) && !S_ISSOCK(opened.st_mode)) return nullptr;
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    File* file = file_of_descriptor(fd, opened);
    if (file == nullptr) return nullptr;
    // A file redirected to the input may have been read from already; what
    // is left of it is what the reader will see.
    if (file->regular) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= 0 && at <= opened.st_size) {
            file->size = static_cast<int64_t>(opened.st_size - at);
            file->base = static_cast<int64_t>(at);
            file->positioned = true;
        }
    }
    return file;
}

File* file_open_memory(const void* data, size_t length) {
    if (data == nullptr && length > 0) return nullptr;
    File* file = new (std::nothrow) File;
    if (file == nullptr) return nullptr;
    file->data = static_cast<const uint8_t*>(data);
    file->length = length;
    file->size = static_cast<int64_t>(length);
    file->positioned = true;
    return file;
}

File* file_open_memory_stream(const void* data, size_t length) {
    File* file = file_open_memory(data, length);
    if (file != nullptr) {
        file->size = -1;
        file->positioned = false;
    }
    return file;
}

size_t file_read(File* file, void* buffer, size_t length) {
    if (file == nullptr || buffer == nullptr || length == 0) return 0;
    if (file->fd < 0) {
        const size_t available = file->length - file->position;
        const size_t count = length < available ? length : available;
        if (count > 0) std::memcpy(buffer, file->data + file->position, count);
        file->position += count;
        return count;
    }
    if (file->interrupted || file->error.load() != 0) return 0;
    // The whole request is filled unless the stream ends first: large
    // requests go straight into the buffer, so whole files of hundreds of
    // megabytes come in at the speed of the disk, and a pipe's many small
    // writes make one round of the reader.
    auto* to = static_cast<char*>(buffer);
    size_t done = 0;
    // A pipe that holds no bytes is waited for in slices, each followed by
    // a look for a quit request: before each read of a blocking one, after
    // a read that found nothing of one that does not block.
    bool ready = !file->waits || file->nonblocking;
    while (done < length) {
        if (!ready && !wait_for_bytes(file)) {
            file->interrupted = true;
            break;
        }
        const ssize_t got = ::read(file->fd, to + done, length - done);
        if (got > 0) {
            done += static_cast<size_t>(got);
            ready = !file->waits || file->nonblocking;
            continue;
        }
        if (got == 0) break;
        const int code = errno;
        if (code == EINTR || code == EAGAIN || code == EWOULDBLOCK) {
            if (quit_requested()) {
                file->interrupted = true;
                break;
            }
            ready = code == EINTR;
            continue;
        }
        keep_error(file, code);
        break;
    }
    return done;
}

int64_t file_size(File* file) {
    return file == nullptr ? -1 : file->size;
}

bool file_positioned(File* file) {
    return file != nullptr && file->positioned;
}

size_t file_read_at(File* file, void* buffer, size_t length, uint64_t offset) {
    if (file == nullptr || !file->positioned || buffer == nullptr || length == 0) return 0;
    if (file->fd < 0) {
        if (offset >= file->length) return 0;
        const size_t count = std::min(length, static_cast<size_t>(file->length - offset));
        std::memcpy(buffer, file->data + offset, count);
        return count;
    }
    auto* to = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < length) {
        const uint64_t at = static_cast<uint64_t>(file->base) + offset + done;
        if (at > static_cast<uint64_t>(INT64_MAX)) break;
        const ssize_t got = ::pread(file->fd, to + done, length - done, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) keep_error(file, errno);
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

bool file_error(File* file) {
    return file != nullptr && file->error.load() != 0;
}

int file_error_code(File* file) {
    return file == nullptr ? 0 : file->error.load();
}

bool file_interrupted(File* file) {
    return file != nullptr && file->interrupted;
}

bool file_unchanged(File* file) {
    if (file == nullptr || !file->regular) return true;
    struct stat now {};
    if (::fstat(file->fd, &now) != 0) return false;
    if (now.st_size != file->opened.st_size || !same_time(now.st_mtim, file->opened.st_mtim)) {
        return false;
    }
    if (file->name.empty()) return true;
    struct stat named {};
    return ::stat(file->name.c_str(), &named) == 0 && named.st_dev == file->opened.st_dev &&
           named.st_ino == file->opened.st_ino;
}

void file_close(File* file) {
    if (file == nullptr) return;
    if (file->fd >= 0) ::close(file->fd);
    delete file;
}

int64_t data_memory_setting(const char* text) {
    if (text == nullptr || text[0] == '\0') return 0;
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(text, &end);
    if (end == text || errno != 0 || !(number > 0)) return -1;
    double scale = 1;
    if (*end != '\0') {
        const char* const units = "KMGT";
        const char* unit = std::strchr(units, std::toupper(static_cast<unsigned char>(*end)));
        if (unit == nullptr || end[1] != '\0') return -1;
        for (const char* u = units; u <= unit; ++u) scale *= 1024;
    }
    const double bytes = number * scale;
    // Beyond what any machine holds: the largest figure, which is no limit.
    if (!(bytes < 9.0e18)) return INT64_MAX;
    return bytes < 1 ? 1 : static_cast<int64_t>(bytes);
}

uint64_t data_memory_budget() {
    const int64_t set = data_memory_setting(std::getenv("VELDRIX_MEMORY"));
    if (set > 0) return static_cast<uint64_t>(set);
    // The memory the host could give without swapping, from the kernel's
    // own estimate.
    std::FILE* info = std::fopen("/proc/meminfo", "re");
    if (info == nullptr) return 0;
    char line[256];
    uint64_t available_kb = 0;
    while (std::fgets(line, sizeof line, info) != nullptr) {
        unsigned long long kb = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
            available_kb = kb;
            break;
        }
    }
    std::fclose(info);
    if (available_kb == 0 || available_kb > UINT64_MAX / 1024) return 0;
    return available_kb * 1024 / 4;
}

namespace {

std::string g_dropped;
bool g_has_dropped = false;

}  // namespace

void file_dropped(const std::string& name) {
    g_dropped = name;
    g_has_dropped = true;
}

bool take_dropped_file(char* name, size_t size) {
    if (!g_has_dropped || size == 0) return false;
    std::snprintf(name, size, "%s", g_dropped.c_str());
    dropped_file_reset();
    return true;
}

void dropped_file_reset() {
    g_dropped.clear();
    g_has_dropped = false;
}

}  // namespace machine
