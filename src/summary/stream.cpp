/*
 * Passes over a data stream by one of two routes and hands its values to a summary, to bin counts
 * or to a visitor. A regular file with no column chosen is cut into pieces, which workers read
 * into accumulators of their own; these are then folded into the caller's result in file order.
 * Other streams, and the visitor's, are read line by line in read_lines. Both routes end with the
 * same questions to the stream about interruption, errors and changes, because reaching the end of
 * the text does not prove that the whole file was read.
 */
#include "summary/stream.h"

#include <cstdio>
#include <vector>

#include "core/report.h"
#include "core/state.h"
#include "data/columns.h"
#include "data/source.h"
#include "data/tokens.h"
#include "machine/files.h"
#include "summary/file_pieces.h"
#include "summary/summary_fit.h"

namespace {

// Every line of the stream: visit(v) for each value (false stops the read
// for want of memory); tell(line) for each line that holds none.
template <typename Visit, typename Tell>
stream_outcome read_lines(machine::File* stream, Visit visit, Tell tell) {
    data_reader in{};
    if (reader_open(&in, stream) == 0) return STREAM_NO_MEMORY;
    const bool columns = data_column_on() != 0;
    int64_t line = 0;
    stream_outcome outcome = STREAM_READ;
    const char* text = nullptr;
    const char* text_end = nullptr;
    if (columns) {
        // A spreadsheet file: its first lines tell the delimiter, and a
        // header line is passed over without a message.
        int16_t header = 0;
        // column_prepare looks at buffered text, so a first block must be read before it is
        // called. No line has been taken yet, so next_line still yields the header afterwards.
        if (data_reading::read_more(&in) == 0) outcome = STREAM_NO_MEMORY;
        if (outcome == STREAM_READ &&
            column_prepare(in.buf + in.pos, in.buf + in.len, &header) == 0) {
            outcome = STREAM_REFUSED;
        }
        if (outcome == STREAM_READ && header != 0 &&
            data_reading::next_line(&in, &text, &text_end) != 0) {
            // The header is counted, so that later messages give line numbers as they stand in the
            // file.
            ++line;
        }
    }
    while (outcome == STREAM_READ && data_reading::next_line(&in, &text, &text_end) != 0) {
        ++line;
        double v = 0.0;
        // column_field narrows text and text_end to the chosen field, so line_value sees nothing
        // else of the line. A line without that field is treated like one without a number.
        const bool got = (!columns || column_field(text, text_end, &text, &text_end) != 0) &&
                         data_reading::line_value(text, text_end, &v) != 0;
        if (!got) {
            tell(line);
            continue;
        }
        if (!visit(v)) {
            outcome = STREAM_NO_MEMORY;
            break;
        }
    }
    // The loop ends in the same way at the end of the text and when the reader lacks memory; this
    // flag tells them apart.
    if (outcome == STREAM_READ && in.no_memory != 0) outcome = STREAM_NO_MEMORY;
    reader_close(&in);
    if (outcome != STREAM_READ) return outcome;
    // If several of these hold, the first one asked is reported.
    if (machine::file_interrupted(stream)) return STREAM_INTERRUPTED;
    if (machine::file_error(stream)) return STREAM_READ_ERROR;
    if (!machine::file_unchanged(stream)) return STREAM_CHANGED;
    return STREAM_READ;
}

void report_bad_line(int64_t line) {
    std::snprintf(msgbuf, MSGBUF_SIZE,
                  "Domain data has incorrect format or is missing from input file line %lld.",
                  static_cast<long long>(line));
    error_box(msgbuf);
}

// A piece's own sums, and the fine keys of its values in order, which the
// merge counts into the summary's pages: a piece holds no pages, so that
// the workers side by side hold a few bytes a value of their piece only.
struct piece_summary {
    // Stays null until the piece's first value, so a piece without values allocates no summary.
    data_summary* s = nullptr;
    std::vector<uint32_t> keys;
    bool short_of_memory = false;
    piece_summary() = default;
    piece_summary(const piece_summary&) = delete;
    piece_summary& operator=(const piece_summary&) = delete;
    piece_summary(piece_summary&& o) noexcept
        : s(o.s), keys(std::move(o.keys)), short_of_memory(o.short_of_memory) {
        // Leaves the source without a summary, so that only one destructor frees it. Copying is
        // deleted for the same reason.
        o.s = nullptr;
    }
    ~piece_summary() { summary_free(&s); }
};

// How a pass over a regular file by pieces ended.
stream_outcome file_outcome(machine::File* stream, bool read) {
    // Asked before `read`, so that a pass cut short by a quit request is not reported as a read
    // error.
    if (machine::file_interrupted(stream)) return STREAM_INTERRUPTED;
    if (!read || machine::file_error(stream)) return STREAM_READ_ERROR;
    if (!machine::file_unchanged(stream)) return STREAM_CHANGED;
    return STREAM_READ;
}

// Whether a stream is read by pieces: a regular file, one value a line.
bool by_pieces(machine::File* stream) {
    // Workers read one file side by side at offsets of their own, which needs positioned reads.
    // The size test also keeps a negative size out of the unsigned cast in summary_read_stream.
    return machine::file_positioned(stream) && data_column_on() == 0 &&
           machine::file_size(stream) >= 0;
}

}  // namespace

stream_outcome summary_visit_stream(machine::File* stream, void (*visit)(void* ctx, double v),
                                    void* ctx) {
    // Goes line by line even for a regular file, so the visitor is called in file order and never
    // from several workers at once.
    return read_lines(
        stream,
        [&](double v) {
            visit(ctx, v);
            return true;
        },
        [](int64_t) {});
}

stream_outcome summary_read_stream(machine::File* stream, data_summary* s, const double* tops,
                                   int32_t ntops, bool discrete, double* counts) {
    if (by_pieces(stream)) {
        const auto size = static_cast<uint64_t>(machine::file_size(stream));
        if (s == nullptr) {
            const bool read = file_pieces::pass<std::vector<double>>(
                stream, size,
                [&](std::vector<double>* part, double v) {
                    // Sized at the first value. A piece without values stays empty and adds
                    // nothing in the merge.
                    if (part->empty()) part->assign(static_cast<size_t>(ntops) + 1, 0.0);
                    (*part)[static_cast<size_t>(summary_bin_of(v, tops, ntops, discrete))] += 1.0;
                },
                [&](std::vector<std::vector<double>>* parts) {
                    for (const std::vector<double>& part : *parts) {
                        // Adds to what counts already holds, so the caller must zero it first. The
                        // parts are whole numbers, which doubles add exactly up to 2^53.
                        for (size_t k = 0; k < part.size(); ++k) counts[k] += part[k];
                    }
                    return true;
                },
                nullptr);
            return file_outcome(stream, read);
        }
        std::vector<int64_t> bad;
        bool short_of_memory = false;
        const bool read = file_pieces::pass<piece_summary>(
            stream, size,
            [](piece_summary* part, double v) {
                if (part->short_of_memory) return;
                if (part->s == nullptr) part->s = summary_new();
                if (part->s == nullptr) {
                    part->short_of_memory = true;
                    return;
                }
                summary_add_sums(part->s, v);
                part->keys.push_back(summary_fine_key(v));
            },
            [&](std::vector<piece_summary>* parts) {
                for (const piece_summary& part : *parts) {
                    // part.s carries the sums and ends but no pages, and the keys supply the bins.
                    // Both must go in, or the bin counts of s would no longer add up to its count.
                    bool ok = !part.short_of_memory &&
                              (part.s == nullptr || summary_merge(s, part.s) != 0);
                    for (size_t k = 0; ok && k < part.keys.size(); ++k)
                        ok = summary_count_key(s, part.keys[k]) != 0;
                    if (!ok) {
                        // Returning false stops the pass before the next batch. The flag is needed
                        // because a failed read makes pass return false as well. By then s may
                        // hold part of the data.
                        short_of_memory = true;
                        return false;
                    }
                }
                return true;
            },
            &bad);
        if (short_of_memory) return STREAM_NO_MEMORY;
        // Told after the pass and from the calling thread, since report_bad_line writes into the
        // shared msgbuf. Running out of memory returns before this, with no line reported.
        for (int64_t line : bad) report_bad_line(line);
        return file_outcome(stream, read);
    }
    if (s == nullptr) {
        return read_lines(
            stream,
            [&](double v) {
                counts[summary_bin_of(v, tops, ntops, discrete)] += 1.0;
                return true;
            },
            [](int64_t) {});
    }
    // A zero from summary_add stops the reading with STREAM_NO_MEMORY.
    return read_lines(
        stream, [&](double v) { return summary_add(s, v) != 0; }, report_bad_line);
}
