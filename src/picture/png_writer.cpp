/*
 * Turns pixel rows into a complete PNG file in memory, appending to growing byte vectors. Raw
 * pixels are first examined for the narrowest form that loses nothing, then packed into samples,
 * or passed through as they are for RGB. The header check follows, and only then are the signature
 * and chunks written in file order. The picture data are wrapped in a zlib stream before becoming
 * a chunk, so they carry two checksums: Adler-32 over the raw rows and CRC-32 over the chunk. The
 * only state shared between calls is a constant CRC table.
 */
#include "picture/png_writer.h"

#include <algorithm>
#include <array>
#include <new>

namespace vhost {

namespace {

// Entry n is the CRC-32 remainder of the single byte n after eight bitwise steps, lowest bit
// first, so that put_chunk needs one lookup per byte.
const std::array<uint32_t, 256> kCrcTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

// Most significant byte first, as PNG lengths and both checksums need: 640 becomes 00 00 02 80.
void put32(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v >> 24));
    out->push_back(static_cast<uint8_t>(v >> 16));
    out->push_back(static_cast<uint8_t>(v >> 8));
    out->push_back(static_cast<uint8_t>(v));
}

// A chunk: length, type, data, and the CRC of type and data.
void put_chunk(std::vector<uint8_t>* out, const char type[4], const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    // Taken after the length is written, because the CRC leaves the length out.
    const size_t crc_from = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = crc_from; i < out->size(); ++i) {
        crc = kCrcTable[(crc ^ (*out)[i]) & 0xFF] ^ (crc >> 8);
    }
    put32(out, crc ^ 0xFFFFFFFFu);
}

// The zlib stream of the data in stored blocks of at most 65535 bytes.
std::vector<uint8_t> stored_zlib(const std::vector<uint8_t>& data) {
    constexpr size_t kBlock = 65535;
    std::vector<uint8_t> out;
    // Each block costs 5 header bytes; the 16 covers the 2-byte stream header, a last partial
    // block's 5 and the 4-byte checksum.
    out.reserve(data.size() + data.size() / kBlock * 5 + 16);
    out.push_back(0x78);  // deflate, 32 KB window
    out.push_back(0x01);  // no preset dictionary, check bits
    size_t pos = 0;
    // Runs at least once, so that even empty data get the final block a deflate stream must have.
    do {
        const size_t n = std::min(kBlock, data.size() - pos);
        const bool last = pos + n == data.size();
        out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
        // Length and its complement go low byte first, unlike put32: n = 46815 (0xB6DF) gives DF
        // B6 20 49.
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(~n));
        out.push_back(static_cast<uint8_t>(~n >> 8));
        out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(pos),
                   data.begin() + static_cast<ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < data.size());
    // Adler-32, summed in runs short enough that the sums cannot overflow.
    uint32_t a = 1;
    uint32_t b = 0;
    for (size_t i = 0; i < data.size();) {
        // 5552 is the longest run for which b stays within 32 bits when both sums start below
        // 65521.
        const size_t run_end = std::min(data.size(), i + 5552);
        for (; i < run_end; ++i) {
            a += data[i];
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    put32(&out, (b << 16) | a);
    return out;
}

// Packs samples of `bits` bits each (the low bits of each value) into rows.
std::vector<uint8_t> pack_rows(const std::vector<uint8_t>& samples, int width, int height, int bits,
                               size_t* row_bytes) {
    *row_bytes = (static_cast<size_t>(width) * static_cast<size_t>(bits) + 7) / 8;
    // The zero fill matters: samples are ORed in below, and unused bits at a row's end stay 0.
    std::vector<uint8_t> rows(*row_bytes * static_cast<size_t>(height));
    const int per_byte = 8 / bits;
    const auto mask = static_cast<uint8_t>((1u << bits) - 1);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows.data() + static_cast<size_t>(y) * *row_bytes;
        const uint8_t* line = samples.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            // The leftmost sample takes the highest bits: with 4 bits, x = 0 shifts by 4 and x = 1
            // by 0. This needs `bits` to divide 8.
            const int shift = 8 - bits * (x % per_byte + 1);
            row[x / per_byte] |= static_cast<uint8_t>((line[x] & mask) << shift);
        }
    }
    return rows;
}

}  // namespace

std::vector<uint8_t> encode_stored_png(const PngHeader& header, const uint8_t* rows,
                                       size_t row_bytes) {
    const int depth = header.bit_depth;
    if (header.width <= 0 || header.height <= 0 || rows == nullptr) return {};
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return {};
    if (header.colour == PngColour::Rgb && depth != 8) return {};
    const size_t channels = header.colour == PngColour::Rgb ? 3 : 1;
    const size_t min_row =
        (static_cast<size_t>(header.width) * channels * static_cast<size_t>(depth) + 7) / 8;
    // Longer rows are accepted and their tail is dropped below; shorter ones would be read past
    // their end.
    if (row_bytes < min_row) return {};
    const bool palette = header.colour == PngColour::Palette;
    if (palette && (header.palette.empty() || header.palette.size() > (1u << depth))) return {};

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(&ihdr, static_cast<uint32_t>(header.width));
    put32(&ihdr, static_cast<uint32_t>(header.height));
    ihdr.push_back(static_cast<uint8_t>(depth));
    ihdr.push_back(static_cast<uint8_t>(header.colour));
    ihdr.push_back(0);  // deflate
    ihdr.push_back(0);  // adaptive filtering (each row says "none")
    ihdr.push_back(0);  // not interlaced
    put_chunk(&out, "IHDR", ihdr);
    // PLTE has to stand before IDAT.
    if (palette) {
        std::vector<uint8_t> plte;
        for (const Rgb& c : header.palette) plte.insert(plte.end(), {c.r, c.g, c.b});
        put_chunk(&out, "PLTE", plte);
    }
    std::vector<uint8_t> raw;
    raw.reserve((min_row + 1) * static_cast<size_t>(header.height));
    for (int y = 0; y < header.height; ++y) {
        // Each row gains this byte, hence min_row + 1 in the reserve: 350 rows of 320 bytes make
        // 112350.
        raw.push_back(0);  // filter type none
        const uint8_t* row = rows + static_cast<size_t>(y) * row_bytes;
        raw.insert(raw.end(), row, row + min_row);
    }
    put_chunk(&out, "IDAT", stored_zlib(raw));
    put_chunk(&out, "IEND", {});
    return out;
}

bool encode_small_png(const uint8_t* pixels, int width, int height, int channels,
                      std::vector<uint8_t>* png) {
    if (width <= 0 || height <= 0 || (channels != 1 && channels != 3)) return false;
    try {
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        PngHeader header;
        header.width = width;
        header.height = height;
        std::vector<uint8_t> samples(count);
        size_t row_bytes = 0;
        if (channels == 1) {
            const bool two_tone =
                std::all_of(pixels, pixels + count, [](uint8_t v) { return v == 0 || v == 255; });
            header.colour = PngColour::Grey;
            header.bit_depth = two_tone ? 1 : 8;
            // The shift maps 255 to 1 and 0 to 0, the white and black of one-bit grey.
            for (size_t i = 0; i < count; ++i) samples[i] = two_tone ? pixels[i] >> 7 : pixels[i];
        } else {
            // The colours in the order they first appear, while there are
            // at most 16 of them.
            header.colour = PngColour::Palette;
            header.bit_depth = 4;
            for (size_t i = 0; i < count && header.colour == PngColour::Palette; ++i) {
                const Rgb c{pixels[i * 3], pixels[i * 3 + 1], pixels[i * 3 + 2]};
                auto at = std::find(header.palette.begin(), header.palette.end(), c);
                if (at == header.palette.end()) {
                    // Only a seventeenth distinct colour gives up the palette. The samples are
                    // then left half filled, which is harmless because the RGB path encodes
                    // `pixels` directly.
                    if (header.palette.size() == 16) {
                        header.colour = PngColour::Rgb;
                        break;
                    }
                    // The insertion may move the palette's storage, so `at` is renewed from its
                    // result before the index is computed.
                    at = header.palette.insert(header.palette.end(), c);
                }
                samples[i] = static_cast<uint8_t>(at - header.palette.begin());
            }
            if (header.colour == PngColour::Rgb) {
                header.bit_depth = 8;
                header.palette.clear();
                *png = encode_stored_png(header, pixels, static_cast<size_t>(width) * 3);
                return !png->empty();
            }
        }
        const std::vector<uint8_t> rows =
            pack_rows(samples, width, height, header.bit_depth, &row_bytes);
        *png = encode_stored_png(header, rows.data(), row_bytes);
        return !png->empty();
    } catch (const std::bad_alloc&) {
        // An allocation failure leaves *png as it was, since it is assigned only from a finished
        // result.
        return false;
    }
}

#ifdef VELDRIX_NO_LIBPNG
bool encode_png(const uint8_t* pixels, int width, int height, int channels,
                std::vector<uint8_t>* png) {
    return encode_small_png(pixels, width, height, channels, png);
}
#endif

}  // namespace vhost
