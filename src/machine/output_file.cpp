// Files written through a temporary file and a rename, devices in place.

#include "machine/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "machine/temporaries.h"

namespace machine {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> g_device_wait_ms{5000};
std::atomic<bool> g_output_failed{false};

// A regular file is written in large pieces; a device gets what it is sent
// about as soon as a buffered stream would pass it on, so a printer starts
// printing while the page is still being sent.
constexpr size_t kFileBuffer = size_t{1} << 16;
constexpr size_t kDeviceBuffer = 4096;
// The name of the temporary file keeps this much of the target's name.
constexpr size_t kKeptName = 200;

// Six letters or digits that no other writer of this directory is likely
// to pick at the same moment.
std::string random_suffix() {
    static std::atomic<uint64_t> counter{0};
    uint64_t x = static_cast<uint64_t>(::getpid()) << 32;
    x ^= static_cast<uint64_t>(Clock::now().time_since_epoch().count());
    x ^= counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
    // splitmix64
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    for (int i = 0; i < 6; ++i) {
        s += kLetters[x % 62];
        x /= 62;
    }
    return s;
}

// The folder part of a path, with its last slash ("" for a bare name).
std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// ".NAME.XXXXXX" in the directory of `target`.
std::string temp_name_for(const std::string& target) {
    const std::string dir = folder_of(target);
    std::string base = target.substr(dir.size());
    if (base.size() > kKeptName) base.resize(kKeptName);
    return dir + "." + base + "." + random_suffix();
}

// The name that `path` leads to through symbolic links, each read relative
// to the folder of the link, as the kernel reads it.  A link whose file is
// not there yet (a dangling link) leads to the name the file is to have, so
// that the new file is made there and the link keeps pointing at it.  False
// with the errno in *code when a link cannot be read or the chain does not
// end.
bool follow_links(const std::string& path, std::string* name, int* code) {
    // As many links as the kernel follows in one name.
    constexpr int kMaxLinks = 40;
    std::string at = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                *code = errno;
                return false;
            }
            // Nothing stands there yet; a folder that is missing is told
            // when the file is made.
            *name = at;
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            *name = at;
            return true;
        }
        char to[PATH_MAX];
        const ssize_t length = ::readlink(at.c_str(), to, sizeof to);
        if (length < 0) {
            *code = errno;
            return false;
        }
        if (static_cast<size_t>(length) >= sizeof to) {
            *code = ENAMETOOLONG;
            return false;
        }
        const std::string link(to, static_cast<size_t>(length));
        at = !link.empty() && link[0] == '/' ? link : folder_of(at) + link;
    }
    *code = ELOOP;
    return false;
}

int remaining_ms(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

}  // namespace

void note_output_failed() {
    g_output_failed = true;
}

bool output_failed() {
    return g_output_failed;
}

int device_wait_ms() {
    return g_device_wait_ms.load();
}

void set_device_wait_ms(int ms) {
    g_device_wait_ms.store(ms < 0 ? 0 : ms);
}

OutputFile::~OutputFile() {
    close();
}

OutputFile::OutputFile(OutputFile&& other) noexcept {
    *this = std::move(other);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        close();
        target_ = std::move(other.target_);
        temp_ = std::move(other.temp_);
        fd_ = other.fd_;
        in_place_ = other.in_place_;
        finished_ = other.finished_;
        committed_ = other.committed_;
        error_ = other.error_;
        buffer_ = std::move(other.buffer_);
        capacity_ = other.capacity_;
        buffered_ = other.buffered_;
        other.temp_.clear();
        other.fd_ = -1;
        other.in_place_ = false;
        other.finished_ = false;
        other.committed_ = false;
        other.error_ = 0;
        other.capacity_ = 0;
        other.buffered_ = 0;
    }
    return *this;
}

bool OutputFile::fail(int code) {
    if (error_ == 0) error_ = code == 0 ? EIO : code;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // The temporary file is ours: it goes.  The target was never touched.
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    buffered_ = 0;
    finished_ = false;
    committed_ = false;
    return false;
}

bool OutputFile::open(const std::string& path) {
    close();
    error_ = 0;
    target_ = path;
    if (path.empty()) return fail(ENOENT);

    struct stat info {};
    bool exists = ::stat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) return fail(errno);
    if (exists && S_ISDIR(info.st_mode)) return fail(EISDIR);
    // A symbolic link stays.  The kernel finds the file a link names when
    // it is there (the links of /proc to pipes and terminals included);
    // when nothing stands at the end of the links yet, the new file is made
    // where they point.
    if (!exists) {
        int link_error = 0;
        if (!follow_links(path, &target_, &link_error)) return fail(link_error);
    }
    struct stat link {};
    if (exists && S_ISREG(info.st_mode) && ::lstat(path.c_str(), &link) == 0 &&
        S_ISLNK(link.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) return fail(errno);
        target_ = resolved;
        std::free(resolved);
    }
    // A file that this process may not write (the user took its write
    // permission away, say) is refused as a shell's redirection refuses it,
    // instead of being replaced by a new file of the same name.  The kernel
    // answers for this process as it would answer an open for writing.
    if (exists && S_ISREG(info.st_mode) &&
        ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
        return fail(errno);
    }

    if (exists && !S_ISREG(info.st_mode)) {
        // A device, a pipe or a terminal: written where it stands.  A pipe
        // that no program reads refuses a non-blocking open; it may still
        // find a reader within the wait.
        in_place_ = true;
        const auto deadline = Clock::now() + std::chrono::milliseconds(device_wait_ms());
        for (;;) {
            fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd_ >= 0) break;
            const int code = errno;
            if (code == EINTR) continue;
            if (code != ENXIO || remaining_ms(deadline) == 0) return fail(code);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } else {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            temp_ = temp_name_for(target_);
            note_temporary(temp_.c_str());
            fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ < 0) {
                const int code = errno;
                forget_temporary(temp_.c_str());
                temp_.clear();
                if (code != EEXIST && code != EINTR) return fail(code);
            }
        }
        if (fd_ < 0) return fail(EEXIST);
        if (exists) {
            // The new file takes the place of the old one with its rights.
            (void)::fchmod(fd_, info.st_mode & 07777);
            if (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) {
                // Only root may give a file away: for anyone else the copy
                // stays the writer's, as it would in an editor.
                const int given = ::fchown(fd_, info.st_uid, info.st_gid);
                (void)given;
            }
        }
    }

    capacity_ = in_place_ ? kDeviceBuffer : kFileBuffer;
    buffer_.reset(new (std::nothrow) char[capacity_]);
    if (!buffer_) return fail(ENOMEM);
    buffered_ = 0;
    return true;
}

bool OutputFile::send(const char* data, size_t length) {
    auto deadline = Clock::now() + std::chrono::milliseconds(device_wait_ms());
    while (length > 0) {
        const ssize_t n = ::write(fd_, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<size_t>(n);
            deadline = Clock::now() + std::chrono::milliseconds(device_wait_ms());
            continue;
        }
        const int code = n == 0 ? EIO : errno;
        if (code == EINTR) continue;
        if (code != EAGAIN && code != EWOULDBLOCK) return fail(code);
        // A device that takes nothing now: wait for it, but not for ever.
        pollfd p = {fd_, POLLOUT, 0};
        const int ready = ::poll(&p, 1, remaining_ms(deadline));
        if (ready == 0) return fail(ETIMEDOUT);
        if (ready < 0 && errno != EINTR) return fail(errno);
    }
    return true;
}

bool OutputFile::write(const void* data, size_t length) {
    if (fd_ < 0 || finished_ || committed_) return error_ == 0 ? fail(EBADF) : false;
    if (length == 0) return true;
    if (data == nullptr) return fail(EFAULT);
    // Whole buffers go out as they fill, as a buffered stream sends them: a
    // pipe or a device then takes as much as it can hold.
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const size_t take = std::min(capacity_ - buffered_, length);
        std::memcpy(buffer_.get() + buffered_, bytes, take);
        buffered_ += take;
        bytes += take;
        length -= take;
        if (buffered_ == capacity_ && !flush()) return false;
    }
    return true;
}

bool OutputFile::flush() {
    if (fd_ < 0) return error_ == 0;
    if (buffered_ == 0) return true;
    const size_t length = buffered_;
    buffered_ = 0;
    return send(buffer_.get(), length);
}

bool OutputFile::sync() {
    if (fd_ < 0 || finished_ || committed_) return error_ == 0 ? fail(EBADF) : false;
    return in_place_ ? flush() : sync_temp();
}

bool OutputFile::sync_temp() {
    if (!flush()) return false;
    // The content is on the disk before the name points at it, so that a
    // crash leaves the old file or the new one, never a part of either.
    while (::fsync(fd_) != 0) {
        if (errno != EINTR) return fail(errno);
    }
    return true;
}

bool OutputFile::finish() {
    if (finished_ || committed_) return true;
    if (fd_ < 0) return error_ == 0 ? fail(EBADF) : false;
    if (in_place_) return flush();
    if (!sync_temp()) return false;
    // A set of files may be many: the finished ones hold no descriptor
    // while they wait for their renames.
    if (::close(fd_) != 0 && errno != EINTR) {
        fd_ = -1;
        return fail(errno);
    }
    fd_ = -1;
    buffer_.reset();
    capacity_ = 0;
    finished_ = true;
    return true;
}

bool OutputFile::commit() {
    if (committed_) return true;
    if (in_place_) {
        if (fd_ < 0) return error_ == 0 ? fail(EBADF) : false;
        return flush();
    }
    if (!finished_) {
        if (fd_ < 0) return error_ == 0 ? fail(EBADF) : false;
        if (!sync_temp()) return false;
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(errno);
    temp_.clear();
    buffer_.reset();
    capacity_ = 0;
    finished_ = false;
    committed_ = true;
    return true;
}

void OutputFile::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    buffer_.reset();
    capacity_ = 0;
    buffered_ = 0;
    in_place_ = false;
    finished_ = false;
    committed_ = false;
}

void OutputFile::drop_uncommitted() {
    if (!in_place_) {
        abandon();
        return;
    }
    buffered_ = 0;
}

void OutputFile::close() {
    if (fd_ >= 0 && in_place_) (void)flush();
    abandon();
}

std::string OutputFile::error_text() const {
    if (error_ == 0) return "";
    if (error_ == ETIMEDOUT) {
        return "it took no data for " + std::to_string(device_wait_ms() / 1000) + " seconds";
    }
    return std::strerror(error_);
}

bool OutputFile::append_copy_of(int fd) {
    char chunk[16384];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        if (n == 0) return true;
        if (!write(chunk, static_cast<size_t>(n))) return false;
        offset += n;
    }
}

bool write_file(const std::string& path, const void* data, size_t length, std::string* reason) {
    OutputFile file;
    const bool ok = file.open(path) && file.write(data, length) && file.commit();
    if (!ok && reason != nullptr) *reason = file.error_text();
    file.close();
    return ok;
}

}  // namespace machine
