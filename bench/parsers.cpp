// The line reader of the data file reader beside the C++ library's exact
// conversion (std::from_chars) and fast_float's (Debian's libfast-float-dev,
// when it is there), on the lines of each file given:
//   veldrix-parsers FILE...
// Each file is read into memory whole (this measures the conversion alone,
// on one thread) and converted line by line by each parser, the best of
// three runs.  One JSON object a file: nanoseconds a line for each parser,
// and how many lines gave a value other than the reader's, to the bit (the
// files of the benchmark hold one plain number a line, where all must
// agree).
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#if __has_include(<fast_float/fast_float.h>)
#include <fast_float/fast_float.h>
#define HAVE_FAST_FLOAT 1
#endif

#include "data/tokens.h"

namespace {

// Bytes before the text, which the reader's short form may look at.
constexpr size_t BEFORE = 16;

double now_ns() {
    using namespace std::chrono;
    return duration<double, std::nano>(steady_clock::now().time_since_epoch()).count();
}

struct Text {
    std::vector<char> bytes;  // BEFORE blank bytes, then the file
    const char* begin() const { return bytes.data() + BEFORE; }
    const char* end() const { return bytes.data() + bytes.size(); }
};

bool read_whole(const char* path, Text* text) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    text->bytes.assign(BEFORE, ' ');
    char chunk[1 << 16];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        text->bytes.insert(text->bytes.end(), chunk, chunk + got);
    }
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

// Converts every line by `parse` (which returns where the next line
// starts), the values into `values`; the best time of three, per line.
template <typename Parse>
double timed(const Text& text, std::vector<double>* values, Parse parse) {
    double best = 0.0;
    for (int run = 0; run < 3; ++run) {
        values->clear();
        const double t0 = now_ns();
        for (const char* p = text.begin(); p < text.end();) {
            double v = 0.0;
            p = parse(p, &v);
            values->push_back(v);
        }
        const double t = now_ns() - t0;
        if (run == 0 || t < best) best = t;
    }
    return values->empty() ? 0.0 : best / static_cast<double>(values->size());
}

// The end of the line at p, or the end of the text.
const char* line_end(const char* p, const char* end) {
    const void* at = std::memchr(p, '\n', static_cast<size_t>(end - p));
    return at != nullptr ? static_cast<const char*>(at) : end;
}

size_t differing(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return a.size() > b.size() ? a.size() : b.size();
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += std::memcmp(&a[i], &b[i], sizeof(double)) != 0;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: veldrix-parsers FILE...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        Text text;
        if (!read_whole(argv[i], &text)) {
            std::fprintf(stderr, "veldrix-parsers: cannot read %s\n", argv[i]);
            return 1;
        }
        const char* const floor = text.bytes.data();
        const char* const end = text.end();
        std::vector<double> ours;
        std::vector<double> theirs;
        const double ours_ns = timed(text, &ours, [&](const char* p, double* v) {
            int16_t got = 0;
            return data_reading::scan_line_at(p, floor, end, v, &got);
        });
        const double library_ns = timed(text, &theirs, [&](const char* p, double* v) {
            const char* const e = line_end(p, end);
            std::from_chars(p, e, *v);
            return e + 1;
        });
        const size_t library_differ = differing(ours, theirs);
        std::printf(
            "{\"file\":\"%s\",\"lines\":%zu,\"veldrix_ns\":%.2f,\"from_chars_ns\":%.2f,"
            "\"from_chars_differ\":%zu",
            argv[i], ours.size(), ours_ns, library_ns, library_differ);
#ifdef HAVE_FAST_FLOAT
        const double fast_ns = timed(text, &theirs, [&](const char* p, double* v) {
            const char* const e = line_end(p, end);
            fast_float::from_chars(p, e, *v);
            return e + 1;
        });
        std::printf(",\"fast_float_ns\":%.2f,\"fast_float_differ\":%zu", fast_ns,
                    differing(ours, theirs));
#endif
        std::printf("}\n");
        std::fflush(stdout);
    }
    return 0;
}
