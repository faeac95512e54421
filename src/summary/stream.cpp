#include "summary/stream.h"

#include <cstdio>

#include "core/report.h"
#include "core/state.h"
#include "data/columns.h"
#include "data/source.h"
#include "data/tokens.h"
#include "machine/files.h"
#include "summary/summary_fit.h"

stream_outcome summary_read_stream(machine::File* stream, data_summary* s, const double* tops,
                                   int32_t ntops, bool discrete, double* counts) {
    data_reader in{};
    if (reader_open(&in, stream) == 0) return STREAM_NO_MEMORY;
    const bool columns = data_column_on() != 0;
    int64_t line = 0;
    stream_outcome outcome = STREAM_READ;
    const char* text = nullptr;
    const char* text_end = nullptr;
    while (data_reading::next_line(&in, &text, &text_end) != 0) {
        ++line;
        double v = 0.0;
        const bool got = (!columns || column_field(text, text_end, &text, &text_end) != 0) &&
                         data_reading::line_value(text, text_end, &v) != 0;
        if (!got) {
            if (s != nullptr) {
                std::snprintf(
                    msgbuf, MSGBUF_SIZE,
                    "Domain data has incorrect format or is missing from input file line %lld.",
                    static_cast<long long>(line));
                error_box(msgbuf);
            }
            continue;
        }
        if (s != nullptr) {
            if (summary_add(s, v) == 0) {
                outcome = STREAM_NO_MEMORY;
                break;
            }
        } else {
            counts[summary_bin_of(v, tops, ntops, discrete)] += 1.0;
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
