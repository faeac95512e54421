// veldrix-print2png: the page a printer stream of Veldrix prints, as a PNG.
//
// Most users have neither a LaserJet nor an Epson printer beside them, so
// this turns the printer file that File > Print wrote into a picture of the
// printed page, one pixel per printer dot, black on white.  A stream with
// several pages (several prints in one session) gives one picture per page:
// OUT.png for the first, then OUT-2.png, OUT-3.png and so on.
//
// The stream is read twice, one page at a time: first to see that all of it
// can be read (so that a broken stream writes no picture at all), then to
// write the pictures.  Each picture goes to a temporary file beside its
// name, and the pictures take their names only once every one of them is
// complete: a picture that cannot be written leaves every name as it was,
// so that the folder holds the pictures of the old stream or of the new
// one, never some of each.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "machine/output_file.h"
#include "picture/printer_stream.h"
#include "picture/screen_png.h"

namespace {

constexpr const char* kUsage =
    "Usage: veldrix-print2png STREAM OUT.png\n"
    "       veldrix-print2png --max-pages N STREAM OUT.png\n"
    "\n"
    "Reads a printer stream that Veldrix wrote (File > Print, the file named\n"
    "by --printer, veldrix.prn by default) for an HP LaserJet or an Epson\n"
    "printer, recognised by its first bytes, and writes the printed page as a\n"
    "PNG picture, one pixel per printer dot, black dots on white.  A stream of\n"
    "several pages writes OUT.png, OUT-2.png, OUT-3.png, ...\n"
    "\n"
    "A stream of more than 100 pages is refused (no session prints so many);\n"
    "--max-pages N reads up to N.  So is a page larger than the largest paper\n"
    "of its printer.  Exit status: 0 when every page was written, 1 when the\n"
    "stream could not be read or a picture not written, 2 for bad arguments.\n"
    "\n"
    "The stream itself can go to a real printer of its kind unchanged, for\n"
    "example with: lp -o raw STREAM\n";

// No printer stream of a session comes near this; reading more would only
// fill the memory.
constexpr size_t kMaxStreamBytes = size_t{1} << 30;

bool read_stream(const char* path, std::vector<uint8_t>* bytes, std::string* error) {
    auto fail = [&](const std::string& why) {
        *error = std::string(path) + ": " + why;
        return false;
    };
    // Not blocking: a pipe that nobody writes reads as empty.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(std::string("cannot open: ") + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(std::string("cannot read: ") + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return fail("a folder, not a printer stream");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return fail("a device, not a printer stream");
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const std::string too_long = "larger than " + std::to_string(kMaxStreamBytes >> 20) +
                                 " MB: no printer stream of Veldrix is";
    if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > kMaxStreamBytes) {
        return fail(too_long);
    }
    std::vector<uint8_t> data;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::string("cannot read: ") + std::strerror(errno));
        if (n == 0) break;
        if (data.size() + static_cast<size_t>(n) > kMaxStreamBytes) return fail(too_long);
        data.insert(data.end(), chunk, chunk + n);
    }
    *bytes = std::move(data);
    return true;
}

// Writes the usage asked for with --help to standard output.  False, after
// a message on standard error, when not all of it got there (a full disk or
// device, a closed standard output): the text is all the user asked for, so
// a text that never arrived is a failure of the run.
bool write_usage() {
    errno = 0;
    const size_t length = std::strlen(kUsage);
    const size_t written = std::fwrite(kUsage, 1, length, stdout);
    if (written == length && std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
    const int code = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "veldrix-print2png: cannot write to standard output: %s\n",
                 std::strerror(code));
    return false;
}

// OUT.png for page 1; the page number goes before the extension after that.
std::string page_path(const std::string& out, long index) {
    if (index == 0) return out;
    // A character, not a one-letter string, before the number: GCC 12 warns
    // falsely of overlapping copies (-Wrestrict) for the latter at -O3.
    const std::string suffix = '-' + std::to_string(index + 1);
    const size_t slash = out.find_last_of('/');
    const size_t dot = out.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1)) {
        return out + suffix;
    }
    return out.substr(0, dot) + suffix + out.substr(dot);
}

// Writes the picture of a page to its temporary file (a device at the
// name takes it in place); the rename waits for the other pages.
bool stage_page(const print2png::Page& page, const std::string& path, machine::OutputFile* file,
                std::string* error) {
    std::vector<uint8_t> grey(page.dots.size());
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = page.dots[i] != 0 ? 0 : 255;
    std::vector<uint8_t> png;
    if (!vhost::encode_png(grey.data(), page.width, page.height, 1, &png)) {
        *error = "cannot write " + path + ": the picture cannot be made (out of memory)";
        return false;
    }
    if (!file->open(path) || !file->write(png.data(), png.size()) || !file->finish()) {
        *error = "cannot write " + path + ": " + file->error_text();
        return false;
    }
    return true;
}

// A whole number of pages from 1 to a million.
bool parse_pages(const char* text, long* pages) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || n < 1 || n > 1000000) return false;
    *pages = n;
    return true;
}

int run(int argc, char** argv) {
    std::vector<const char*> args(argv + 1, argv + argc);
    if (args.size() == 1 &&
        (std::strcmp(args[0], "--help") == 0 || std::strcmp(args[0], "-h") == 0)) {
        return write_usage() ? 0 : 1;
    }
    long max_pages = print2png::kDefaultMaxPages;
    if (!args.empty() && std::strcmp(args[0], "--max-pages") == 0) {
        if (args.size() < 2 || !parse_pages(args[1], &max_pages)) {
            std::fputs("veldrix-print2png: --max-pages needs a whole number from 1 to 1000000\n",
                       stderr);
            return 2;
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // A limit on the size of files makes a write fail, which is told,
    // instead of ending the program.
    ::signal(SIGXFSZ, SIG_IGN);
    const char* stream_path = args[0];
    const std::string out_path = args[1];

    std::vector<uint8_t> stream;
    std::string error;
    if (!read_stream(stream_path, &stream, &error)) {
        std::fprintf(stderr, "veldrix-print2png: %s\n", error.c_str());
        return 1;
    }
    print2png::Page page;
    long pages = 0;
    {
        print2png::Decoder check(stream, max_pages);
        while (check.next(&page)) {
        }
        if (!check.error().empty()) {
            std::fprintf(stderr, "veldrix-print2png: %s: %s\n", stream_path, check.error().c_str());
            return 1;
        }
        pages = check.pages();
    }
    // The files that are not committed go with their temporary files when
    // this ends, whichever way it ends.
    std::vector<machine::OutputFile> files(static_cast<size_t>(pages));
    std::vector<std::string> paths(static_cast<size_t>(pages));
    print2png::Decoder pictures(stream, max_pages);
    for (size_t i = 0; i < files.size() && pictures.next(&page); ++i) {
        paths[i] = page_path(out_path, static_cast<long>(i));
        if (!stage_page(page, paths[i], &files[i], &error)) {
            std::fprintf(stderr, "veldrix-print2png: %s\n", error.c_str());
            return 1;
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i].commit()) {
            std::fprintf(stderr, "veldrix-print2png: cannot write %s: %s\n", paths[i].c_str(),
                         files[i].error_text().c_str());
            return 1;
        }
        files[i].close();
        if (pages > 1) std::printf("%s\n", paths[i].c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("veldrix-print2png: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veldrix-print2png: %s\n", e.what());
    }
    return 1;
}
