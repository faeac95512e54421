// Files of the host for the data reader, and streams over memory.

#include "machine/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "machine/host.h"

namespace machine {

struct File {
    std::FILE* stream = nullptr;  // null for a memory stream
    const uint8_t* data = nullptr;
    size_t length = 0;
    size_t position = 0;
    int64_t size = -1;
    int64_t base = 0;         // offset in the file where the stream began
    bool positioned = false;  // file_read_at may read it
    bool error = false;
};

namespace {

// A stream over an open descriptor, which it then owns; null (the
// descriptor closed) when it cannot be made.
File* file_of_descriptor(int fd) {
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) {
        ::close(fd);
        return nullptr;
    }
    File* file = new (std::nothrow) File;
    if (file == nullptr) {
        std::fclose(stream);
        return nullptr;
    }
    file->stream = stream;
    return file;
}

// A data file is a file or a pipe.  A directory holds no lines, and a
// device (a terminal, a disk, the endless zero device) is no file of
// observations: one that never ends would be read until the memory runs out.
bool readable_kind(mode_t mode) {
    return S_ISREG(mode) || S_ISFIFO(mode);
}

}  // namespace

bool file_exists(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    struct stat info {};
    return ::stat(name, &info) == 0;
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
    File* file = file_of_descriptor(fd);
    if (file != nullptr && S_ISREG(opened.st_mode)) {
        file->size = static_cast<int64_t>(opened.st_size);
        file->positioned = true;
    }
    return file;
}

File* file_open_standard_input() {
    const int fd = ::dup(STDIN_FILENO);
    if (fd < 0) return nullptr;
    File* file = file_of_descriptor(fd);
    if (file == nullptr) return nullptr;
    struct stat opened {};
    // A file redirected to the input may have been read from already; what
    // is left of it is what the reader will see.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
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
    if (file->stream == nullptr) {
        const size_t available = file->length - file->position;
        const size_t count = length < available ? length : available;
        if (count > 0) std::memcpy(buffer, file->data + file->position, count);
        file->position += count;
        return count;
    }
    // One fread of the whole request: the C library reads large requests
    // straight into the buffer, so whole files of hundreds of megabytes
    // come in at the speed of the disk.
    const size_t count = std::fread(buffer, 1, length, file->stream);
    if (count < length && std::ferror(file->stream) != 0) file->error = true;
    return count;
}

int64_t file_size(File* file) {
    return file == nullptr ? -1 : file->size;
}

bool file_positioned(File* file) {
    return file != nullptr && file->positioned;
}

size_t file_read_at(File* file, void* buffer, size_t length, uint64_t offset) {
    if (file == nullptr || !file->positioned || buffer == nullptr || length == 0) return 0;
    if (file->stream == nullptr) {
        if (offset >= file->length) return 0;
        const size_t count = std::min(length, static_cast<size_t>(file->length - offset));
        std::memcpy(buffer, file->data + offset, count);
        return count;
    }
    const int fd = ::fileno(file->stream);
    auto* to = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < length) {
        const uint64_t at = static_cast<uint64_t>(file->base) + offset + done;
        if (at > static_cast<uint64_t>(INT64_MAX)) break;
        const ssize_t got = ::pread(fd, to + done, length - done, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

bool file_error(File* file) {
    return file != nullptr && file->error;
}

void file_close(File* file) {
    if (file == nullptr) return;
    if (file->stream != nullptr) std::fclose(file->stream);
    delete file;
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
