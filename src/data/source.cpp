// The data file reader's source: the stream read in large blocks into a
// buffer that holds every line whole, however long.

#include "data/source.h"

#include <cstring>

#include "core/state.h"
#include "machine/files.h"

namespace {

// Bytes read from the stream in one round.  A line longer than the buffer
// makes it grow, so that every line is read whole.
constexpr size_t READ_BLOCK = size_t{8} << 20;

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
    if (in->len == in->size && grow_buffer(in) == 0) return 0;
    const size_t got = machine::file_read(in->stream, in->buf + in->len, in->size - in->len);
    if (got == 0) {
        in->at_end = 255;
    } else {
        in->len += got;
    }
    return 255;
}

int16_t next_line(data_reader* in, const char** line, const char** line_end) {
    size_t scan = in->pos;
    for (;;) {
        const void* lf = std::memchr(in->buf + scan, '\n', in->len - scan);
        if (lf != nullptr) {
            const char* end = static_cast<const char*>(lf);
            const char* start = in->buf + in->pos;
            in->pos = static_cast<size_t>(end - in->buf) + 1;
            in->taken += static_cast<uint64_t>(in->pos - static_cast<size_t>(start - in->buf));
            // Text mode: a carriage return before the line feed is part of
            // the line end.  A carriage return anywhere else is kept.
            if (end > start && end[-1] == '\r') --end;
            *line = start;
            *line_end = end;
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
        scan = in->len - in->pos;
        if (read_more(in) == 0) return 0;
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
