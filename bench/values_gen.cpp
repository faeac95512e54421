// Writes N pseudo-random Weibull values (shape 1.5, scale 100), one a line
// with six significant digits, to standard output, for the benchmark of a
// stream that is never stored: veldrix-values N [SEED] | veldrix-fit --stream -

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: veldrix-values N [SEED]\n", stderr);
        return 2;
    }
    const unsigned long long n = std::strtoull(argv[1], nullptr, 10);
    uint64_t state = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20270104;
    state = state * 0x9E3779B97F4A7C15ULL + 1;
    std::vector<char> buf(size_t{1} << 20);
    size_t used = 0;
    for (unsigned long long i = 0; i < n; ++i) {
        // xorshift64*: a uniform in (0, 1), then the Weibull's quantile.
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const uint64_t r = state * 0x2545F4914F6CDD1DULL;
        const double u = (static_cast<double>(r >> 11) + 0.5) * 0x1p-53;
        const double v = 100.0 * std::pow(-std::log(u), 1.0 / 1.5);
        if (buf.size() - used < 64) {
            if (std::fwrite(buf.data(), 1, used, stdout) != used) return 1;
            used = 0;
        }
        const auto res = std::to_chars(buf.data() + used, buf.data() + buf.size(), v,
                                       std::chars_format::general, 6);
        used = static_cast<size_t>(res.ptr - buf.data());
        buf[used++] = '\n';
    }
    if (std::fwrite(buf.data(), 1, used, stdout) != used) return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}
