#include "summary/stream.h"

#include <cstdio>

#include "core/report.h"
#include "core/state.h"
#include "data/columns.h"
#include "data/source.h"
#include "data/tokens.h"
#include "machine/files.h"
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
        if (data_reading::read_more(&in) == 0) outcome = STREAM_NO_MEMORY;
        if (outcome == STREAM_READ &&
            column_prepare(in.buf + in.pos, in.buf + in.len, &header) == 0) {
            outcome = STREAM_REFUSED;
        }
        if (outcome == STREAM_READ && header != 0 &&
            data_reading::next_line(&in, &text, &text_end) != 0) {
            ++line;
        }
    }
    while (outcome == STREAM_READ && data_reading::next_line(&in, &text, &text_end) != 0) {
        ++line;
        double v = 0.0;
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
    if (outcome == STREAM_READ && in.no_memory != 0) outcome = STREAM_NO_MEMORY;
    reader_close(&in);
    if (outcome != STREAM_READ) return outcome;
    if (machine::file_interrupted(stream)) return STREAM_INTERRUPTED;
    if (machine::file_error(stream)) return STREAM_READ_ERROR;
    if (!machine::file_unchanged(stream)) return STREAM_CHANGED;
    return STREAM_READ;
}

}  // namespace

stream_outcome summary_visit_stream(machine::File* stream, void (*visit)(void* ctx, double v),
                                    void* ctx) {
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
    if (s == nullptr) {
        return read_lines(
            stream,
            [&](double v) {
                counts[summary_bin_of(v, tops, ntops, discrete)] += 1.0;
                return true;
            },
            [](int64_t) {});
    }
    return read_lines(
        stream, [&](double v) { return summary_add(s, v) != 0; },
        [](int64_t line) {
            std::snprintf(
                msgbuf, MSGBUF_SIZE,
                "Domain data has incorrect format or is missing from input file line %lld.",
                static_cast<long long>(line));
            error_box(msgbuf);
        });
}
