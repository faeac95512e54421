/*
 * Builds PNG files in memory and writes them out without any compression library. The two picture
 * encoders take one byte per pixel or dot, pack the samples into zeroed rows with pack_row and
 * hand those to encode_png, which checks the header and emits the chunks in order. The pixel data
 * pass through stored_zlib, and put_chunk frames each chunk with its length and CRC. An empty
 * vector is the failure result throughout, so callers test for it before writing.
 */
#include "host/common/png_writer.h"

#include <unistd.h>

#include <array>
#include <cstdio>

namespace vhost {

namespace {

// Each entry is the effect of eight single-bit CRC steps on one byte value, so put_chunk needs one
// lookup per byte.
const std::array<uint32_t, 256> kCrcTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

// Most significant byte first, as PNG lengths, sizes and CRCs and the Adler-32 need it; the block
// lengths in stored_zlib go the other way round.
void put32(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v >> 24));
    out->push_back(static_cast<uint8_t>(v >> 16));
    out->push_back(static_cast<uint8_t>(v >> 8));
    out->push_back(static_cast<uint8_t>(v));
}

// A chunk: length, type, data, and the CRC of type and data.
void put_chunk(std::vector<uint8_t>* out, const char type[4], const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    // Marked after the length is written, because the CRC covers only type and data.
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
    // Five bytes of header per full block; the 16 cover the two leading bytes, the header of a
    // last partial block and the four bytes of checksum.
    out.reserve(data.size() + data.size() / kBlock * 5 + 16);
    out.push_back(0x78);  // deflate, 32 KB window
    out.push_back(0x01);  // no preset dictionary, check bits
    size_t pos = 0;
    // The body runs at least once, so even empty data get a block with the final bit set. A 640 x
    // 350 picture in four bits gives 350 rows of 321 bytes, 112350 in all: one block of 65535 and
    // a last one of 46815.
    do {
        const size_t n = std::min(kBlock, data.size() - pos);
        const bool last = pos + n == data.size();
        out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
        // The length again, inverted, low byte first: 46815 is 0xB6DF, stored as DF B6 20 49.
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
        // 5552 is the longest run of bytes for which b still fits 32 bits when both sums start
        // below 65521.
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

// Packs one row of samples of `bits` bits each (the low bits of each byte).
void pack_row(const uint8_t* samples, int width, int bits, uint8_t* row) {
    const int per_byte = 8 / bits;
    const auto mask = static_cast<uint8_t>((1u << bits) - 1);
    for (int x = 0; x < width; ++x) {
        // The leftmost sample takes the highest bits: with four bits, x = 0 shifts by 4 and x = 1
        // by 0.
        const int shift = 8 - bits * (x % per_byte + 1);
        // Samples are ORed in, so the row must be zero beforehand; unused bits at its end then
        // stay zero.
        row[x / per_byte] |= static_cast<uint8_t>((samples[x] & mask) << shift);
    }
}

}  // namespace

std::vector<uint8_t> encode_png(const PngHeader& header, const uint8_t* rows, size_t row_bytes) {
    const int depth = header.bit_depth;
    if (header.width <= 0 || header.height <= 0 || rows == nullptr) return {};
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return {};
    // Rounded up to whole bytes: five pixels of four bits are 20 bits, so 3 bytes.
    const size_t min_row = (static_cast<size_t>(header.width) * static_cast<size_t>(depth) + 7) / 8;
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
    if (palette) {
        std::vector<uint8_t> plte;
        for (const Rgb& c : header.palette) plte.insert(plte.end(), {c.r, c.g, c.b});
        put_chunk(&out, "PLTE", plte);
    }
    std::vector<uint8_t> raw;
    raw.reserve((min_row + 1) * static_cast<size_t>(header.height));
    for (int y = 0; y < header.height; ++y) {
        raw.push_back(0);  // filter type none
        const uint8_t* row = rows + static_cast<size_t>(y) * row_bytes;
        // Copies only the bytes the width needs; a longer row_bytes is just the stride between
        // rows.
        raw.insert(raw.end(), row, row + min_row);
    }
    put_chunk(&out, "IDAT", stored_zlib(raw));
    put_chunk(&out, "IEND", {});
    return out;
}

std::vector<uint8_t> encode_indexed_png(const uint8_t* indices, int width, int height) {
    // Checked before the sizes are cast, since a negative width would turn into a huge size_t.
    if (width <= 0 || height <= 0) return {};
    PngHeader header;
    header.width = width;
    header.height = height;
    header.bit_depth = 4;
    header.colour = PngColour::Palette;
    header.palette.assign(kEgaPalette.begin(), kEgaPalette.end());
    const size_t row_bytes = (static_cast<size_t>(width) + 1) / 2;
    std::vector<uint8_t> rows(row_bytes * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        pack_row(indices + static_cast<size_t>(y) * static_cast<size_t>(width), width, 4,
                 rows.data() + static_cast<size_t>(y) * row_bytes);
    }
    return encode_png(header, rows.data(), row_bytes);
}

std::vector<uint8_t> encode_dots_png(const uint8_t* dots, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    PngHeader header;
    header.width = width;
    header.height = height;
    header.bit_depth = 1;
    header.colour = PngColour::Grey;
    const size_t row_bytes = (static_cast<size_t>(width) + 7) / 8;
    std::vector<uint8_t> rows(row_bytes * static_cast<size_t>(height));
    std::vector<uint8_t> paper(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        // Grey 1 is white paper, 0 black ink.
        const uint8_t* line = dots + static_cast<size_t>(y) * static_cast<size_t>(width);
        // Inverts the sense, and reduces any non-zero dot to 0 before pack_row masks it to its low
        // bit.
        for (int x = 0; x < width; ++x) paper[static_cast<size_t>(x)] = line[x] != 0 ? 0 : 1;
        pack_row(paper.data(), width, 1, rows.data() + static_cast<size_t>(y) * row_bytes);
    }
    return encode_png(header, rows.data(), row_bytes);
}

bool write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    // The x makes the open fail if the temporary name already exists, rather than overwrite that
    // file.
    std::FILE* f = std::fopen(temp.c_str(), "wbx");
    if (f == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so that it runs even after a short write; it also
    // flushes buffered bytes, so its failure counts as a failed write.
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    std::remove(temp.c_str());
    return false;
}

#ifdef VELDRIX_NO_LIBPNG
bool write_indexed_png(const std::string& path, const uint8_t* indices, int width, int height) {
    const std::vector<uint8_t> bytes = encode_indexed_png(indices, width, height);
    // A picture that could not be encoded leaves an existing file at the path untouched.
    return !bytes.empty() && write_whole_file(path, bytes);
}
#endif

}  // namespace vhost
