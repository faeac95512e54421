// veldrix-print2png: the page a printer stream of Veldrix prints, as a PNG.
//
// Most users have neither a LaserJet nor an Epson printer beside them, so
// this turns the printer file that File > Print wrote into a picture of the
// printed page, one pixel per printer dot, black on white.  A stream with
// several pages (several prints in one session) gives one picture per page:
// OUT.png for the first, then OUT-2.png, OUT-3.png and so on.

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decode.h"

namespace {

constexpr const char* kUsage =
    "Usage: veldrix-print2png STREAM OUT.png\n"
    "\n"
    "Reads a printer stream that Veldrix wrote (File > Print, the file named\n"
    "by --printer, veldrix.prn by default) for an HP LaserJet or an Epson\n"
    "printer, recognised by its first bytes, and writes the printed page as a\n"
    "PNG picture, one pixel per printer dot, black dots on white.  A stream of\n"
    "several pages writes OUT.png, OUT-2.png, OUT-3.png, ...\n"
    "\n"
    "The stream itself can go to a real printer of its kind unchanged, for\n"
    "example with: lp -o raw STREAM\n";

bool read_file(const char* path, std::vector<uint8_t>* bytes, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *error = std::string("cannot read ") + path;
        return false;
    }
    return true;
}

// OUT.png for page 1; the page number goes before the extension after that.
std::string page_path(const std::string& out, size_t index) {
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

bool write_page(const print2png::Page& page, const std::string& path, std::string* error) {
    std::vector<uint8_t> grey(page.dots.size());
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = page.dots[i] != 0 ? 0 : 255;

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(page.width);
    image.height = static_cast<png_uint_32>(page.height);
    image.format = PNG_FORMAT_GRAY;
    if (png_image_write_to_file(&image, path.c_str(), 0, grey.data(), page.width, nullptr) == 0) {
        *error = "cannot write " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* stream_path = argv[1];
    const std::string out_path = argv[2];

    std::vector<uint8_t> stream;
    std::string error;
    if (!read_file(stream_path, &stream, &error)) {
        std::fprintf(stderr, "veldrix-print2png: %s\n", error.c_str());
        return 1;
    }
    const print2png::Decoded decoded = print2png::decode_stream(stream);
    if (!decoded.ok) {
        std::fprintf(stderr, "veldrix-print2png: %s: %s\n", stream_path, decoded.error.c_str());
        return 1;
    }
    for (size_t i = 0; i < decoded.pages.size(); ++i) {
        const std::string path = page_path(out_path, i);
        if (!write_page(decoded.pages[i], path, &error)) {
            std::fprintf(stderr, "veldrix-print2png: %s\n", error.c_str());
            return 1;
        }
        if (decoded.pages.size() > 1) std::printf("%s\n", path.c_str());
    }
    return 0;
}
