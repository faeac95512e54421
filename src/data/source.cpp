// The data file reader's source: the stream read in large blocks into a
// buffer that holds the start of every line, however long.

#include "data/source.h"

#include <cstring>

#include "core/state.h"
#include "data/tokens.h"
#include "machine/files.h"

using data_reading::find_line_end;
using data_reading::LINE_KEEP;
using data_reading::next_line_start;
using data_reading::READ_BLOCK;

namespace {

// A line longer than the full buffer, which holds its start: the first
// LINE_KEEP bytes stay, the rest goes up to the line end (which stays, with
// what follows it), or, when the buffer holds none, up to the line end that
// later reads bring (skipping is set).
void cut_long_line(data_reader* in) {
    char* const kept_end = in->buf + LINE_KEEP;
    char* const stop = in->buf + in->len;
    const char* e = find_line_end(kept_end, stop);
    in->taken += static_cast<uint64_t>(e - kept_end);
    if (e < stop) {
        std::memmove(kept_end, e, static_cast<size_t>(stop - e));
        in->len = LINE_KEEP + static_cast<size_t>(stop - e);
    } else {
        in->len = LINE_KEEP;
        in->skipping = 255;
    }
}

// True when the next read_more will cut the line that fills the buffer.
bool will_cut(const data_reader* in) {
    return in->len - in->pos == in->size && in->size >= READ_BLOCK;
}

// Doubles the reader's buffer, keeping what it holds; 0 (no_memory set)
// when it cannot grow.
int16_t grow_buffer(data_reader* in) {
    if (in->size > SIZE_MAX / 2) {
        in->no_memory = 255;
        return 0;
    }
    const size_t bigger = in->size * 2;
    auto* grown = static_cast<char*>(sys_alloc(bigger));
    if (grown == nullptr) {
        in->no_memory = 255;
        return 0;
    }
    std::memcpy(grown, in->buf, in->len);
    sys_release(in->buf, in->size);
    in->buf = grown;
    in->size = bigger;
    return 255;
}

}  // namespace

namespace data_reading {

int16_t read_more(data_reader* in) {
    if (in->pos > 0) {
        std::memmove(in->buf, in->buf + in->pos, in->len - in->pos);
        in->len -= in->pos;
        in->pos = 0;
    }
    if (in->len == in->size) {
        if (in->size < READ_BLOCK) {
            if (grow_buffer(in) == 0) return 0;
        } else {
            cut_long_line(in);
        }
    }
    for (;;) {
        const size_t got = machine::file_read(in->stream, in->buf + in->len, in->size - in->len);
        if (got == 0) {
            in->at_end = 255;
            return 255;
        }
        if (in->skipping == 0) {
            in->len += got;
            return 255;
        }
        char* const from = in->buf + in->len;
        const char* e = find_line_end(from, from + got);
        const auto dropped = static_cast<size_t>(e - from);
        in->taken += dropped;
        if (dropped < got) {
            std::memmove(from, e, got - dropped);
            in->len += got - dropped;
            in->skipping = 0;
            return 255;
        }
    }
}

int16_t next_line(data_reader* in, const char** line, const char** line_end) {
    size_t scan = in->pos;
    for (;;) {
        const char* const start = in->buf + in->pos;
        const char* const stop = in->buf + in->len;
        const char* const e = find_line_end(in->buf + scan, stop);
        // A carriage return that ends what was read may have its line feed
        // in the next read.
        const bool cr_at_end = e + 1 == stop && *e == '\r' && in->at_end == 0;
        if (e < stop && !cr_at_end) {
            const char* const next = next_line_start(e, stop);
            in->pos = static_cast<size_t>(next - in->buf);
            in->taken += static_cast<uint64_t>(next - start);
            *line = start;
            *line_end = e;
            return 255;
        }
        if (in->at_end != 0) {
            // The end of the stream ends the last line as a line feed would.
            if (in->pos >= in->len) return 0;
            *line = in->buf + in->pos;
            *line_end = in->buf + in->len;
            in->taken += static_cast<uint64_t>(in->len - in->pos);
            in->pos = in->len;
            return 255;
        }
        // From here on, offsets count from the line's start, which
        // read_more moves to the front; a cut line goes on after its kept
        // part.
        const bool cut = will_cut(in);
        scan = static_cast<size_t>(e - start);
        if (read_more(in) == 0) return 0;
        if (cut) scan = LINE_KEEP;
    }
}

size_t expected_values(const data_reader* in, size_t count) {
    const int64_t size = machine::file_size(in->stream);
    if (size < 0 || count == 0 || in->taken == 0) return 0;
    const uint64_t total = static_cast<uint64_t>(size);
    if (total <= in->taken) return count;
    uint64_t per_value = in->taken / count;
    if (per_value == 0) per_value = 1;
    const uint64_t rest = (total - in->taken) / per_value;
    // A little more than the estimate, so that a slightly longer tail does
    // not cost one more growth.
    const uint64_t expected = count + rest + rest / 16 + 64;
    return expected > SIZE_MAX / sizeof(uint64_t) ? 0 : static_cast<size_t>(expected);
}

}  // namespace data_reading

int16_t reader_open(data_reader* in, machine::File* stream) {
    *in = data_reader{};
    in->stream = stream;
    size_t size = READ_BLOCK;
    const int64_t known = machine::file_size(stream);
    // A small file needs no more than its own size and a byte.
    if (known >= 0 && static_cast<uint64_t>(known) < size) size = static_cast<size_t>(known) + 1;
    in->buf = static_cast<char*>(sys_alloc(size));
    if (in->buf == nullptr) {
        in->no_memory = 255;
        return 0;
    }
    in->size = size;
    return 255;
}

void reader_close(data_reader* in) {
    if (in->buf != nullptr) sys_release(in->buf, in->size);
    in->buf = nullptr;
    in->size = 0;
}
