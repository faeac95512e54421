// A regular data file read by the machine's workers side by side, a piece
// each: the file is cut at line ends near fixed offsets, each piece's lines
// are read as the data file reader reads them (the same line ends, the same
// tokens) into an accumulator of its own, and the pieces' accumulators are
// then merged in file order.  What a pass gives depends on the accumulators'
// merge alone, which for exact sums, counts and summaries does not depend
// on the pieces: any number of workers gives the same digits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/tokens.h"
#include "machine/cpu.h"
#include "machine/files.h"

namespace file_pieces {

// Bytes a piece reads at a time; a line longer than this keeps its first
// part only (far more than the reader looks at, data_reading::LINE_KEEP).
constexpr size_t BLOCK = size_t{1} << 20;
// The bytes of a piece, and the pieces the workers take at a time: a
// batch holds its pieces' blocks and accumulators, some 64 MB at most.
constexpr uint64_t PIECE_BYTES = uint64_t{2} << 20;
constexpr size_t BATCH = 32;

// Where the first line that starts at or after `offset` starts, in a file of
// `size` bytes: after the first line end at or after offset - 1 (a carriage
// return and a line feed after it being one); size when there is none.
inline uint64_t line_start_from(machine::File* f, uint64_t offset, uint64_t size, bool* failed) {
    if (offset == 0) return 0;
    char buf[4096];
    uint64_t at = offset - 1;
    while (at < size) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buf, size - at));
        const size_t got = machine::file_read_at(f, buf, want, at);
        if (got == 0) {
            *failed = true;
            return size;
        }
        for (size_t i = 0; i < got; ++i) {
            if (buf[i] == '\n') return at + i + 1;
            if (buf[i] == '\r') {
                // Its line feed, when one follows, belongs to it.
                if (i + 1 < got) return at + i + 1 + (buf[i + 1] == '\n' ? 1 : 0);
                char next = 0;
                const uint64_t after = at + i + 1;
                if (after < size && machine::file_read_at(f, &next, 1, after) == 1 && next == '\n')
                    return after + 1;
                return after;
            }
        }
        at += got;
    }
    return size;
}

// What a piece found besides its values.
struct piece_lines {
    int64_t lines = 0;         // lines in the piece
    std::vector<int64_t> bad;  // the piece's lines (from 1) that hold no value
    bool failed = false;       // a read failed
};

// Reads the lines of [begin, end) of the file, visit(v) for each value.
template <typename Visit>
void read_piece(machine::File* f, uint64_t begin, uint64_t end, bool note_bad, Visit visit,
                piece_lines* out) {
    std::vector<char> buf(BLOCK);
    size_t held = 0;        // bytes of an unfinished line at the front of buf
    bool skipping = false;  // the rest of a cut line is being passed over
    uint64_t at = begin;
    const auto line_done = [&](const char* line, const char* line_end) {
        ++out->lines;
        double v = 0.0;
        if (data_reading::line_value(line, line_end, &v) != 0) {
            visit(v);
        } else if (note_bad) {
            out->bad.push_back(out->lines);
        }
    };
    while (at < end) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buf.size() - held, end - at));
        const size_t got = machine::file_read_at(f, buf.data() + held, want, at);
        if (got == 0) {
            out->failed = true;
            return;
        }
        at += got;
        const char* p = buf.data();
        const char* const stop = buf.data() + held + got;
        for (;;) {
            const char* e = data_reading::find_line_end(p, stop);
            if (e == stop) break;
            // A carriage return at the end of what is held may have its line
            // feed in the next block.
            if (*e == '\r' && e + 1 == stop && at < end) break;
            if (!skipping) line_done(p, e);
            skipping = false;
            p = data_reading::next_line_start(e, stop);
        }
        held = static_cast<size_t>(stop - p);
        if (held == buf.size()) {
            // A line longer than the block: its first part is all the reader
            // looks at; the rest is passed over.
            if (!skipping) line_done(buf.data(), buf.data() + held);
            skipping = true;
            held = 0;
            continue;
        }
        if (skipping && held > 0 && p == buf.data()) {
            held = 0;
            continue;
        }
        std::copy(p, stop, buf.data());
    }
    if (held > 0 && !skipping) line_done(buf.data(), buf.data() + held);
}

// A pass over a regular file of `size` bytes, in pieces of about
// PIECE_BYTES, BATCH pieces at a time on the workers: accs[k] takes the
// values of piece k of a batch through add(&accs[k], v), then done(&accs)
// merges the batch's accumulators (in file order) and the next batch starts
// from fresh ones, so that a pass holds one batch whatever the file's size.
// The lines without a value are given in *bad by their line numbers in the
// file (from 1), in order, when bad is not null.  False when a read failed.
template <typename Acc, typename Add, typename Done>
bool pass(machine::File* f, uint64_t size, Add add, Done done, std::vector<int64_t>* bad) {
    const uint64_t pieces = std::max<uint64_t>(1, (size + PIECE_BYTES - 1) / PIECE_BYTES);
    bool failed = false;
    int64_t before = 0;
    uint64_t start = 0;
    for (uint64_t first = 0; first < pieces; first += BATCH) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(BATCH, pieces - first));
        std::vector<uint64_t> starts(count + 1);
        starts[0] = start;
        for (size_t k = 1; k <= count; ++k) {
            const uint64_t offset = (first + k) * PIECE_BYTES;
            starts[k] = offset >= size ? size : line_start_from(f, offset, size, &failed);
        }
        start = starts[count];
        std::vector<Acc> accs(count);
        std::vector<piece_lines> found(count);
        machine::parallel_for(count, 1, [&](size_t lo, size_t hi) {
            for (size_t k = lo; k < hi; ++k) {
                if (starts[k] >= starts[k + 1]) continue;
                read_piece(
                    f, starts[k], starts[k + 1], bad != nullptr,
                    [&](double v) { add(&accs[k], v); }, &found[k]);
            }
        });
        for (const piece_lines& p : found) {
            failed = failed || p.failed;
            if (bad != nullptr) {
                for (int64_t line : p.bad) bad->push_back(before + line);
            }
            before += p.lines;
        }
        if (!done(&accs)) return false;
    }
    return !failed;
}

}  // namespace file_pieces
