// The data file reader: the text read in large rounds, each round cut at
// line ends into pieces that the machine's workers convert at the same
// time, the bad lines then reported one box each in file order, and the
// observations put in list order by a radix sort inside the block of nodes
// that then becomes the list.
//
//   read_data_file      the File Name command's and the start-up's reader
//   parse_data_stream   every line of a stream into a new ascending list
//   read_data_value     one line, its token and its value
//   next_token          the first token of a line
//   read_decimal        the leading decimal number of a token
//
// Inside: the line rule shared by every path (scan_line, quick_decimal),
// the pieces of a round (parse_piece, take_lines), the store of sort keys,
// the sort (sort_keys) and the list's construction (build_sorted).
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "app/boxes.h"
#include "app/state.h"
#include "data/blocks.h"
#include "data/columns.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "gfx/window.h"
#include "machine/cpu.h"
#include "machine/files.h"

namespace {

// Bytes read from the stream in one round.  A line longer than the buffer
// keeps only its first LINE_KEEP bytes there; the rest of it is read and
// dropped, so that no line, however long, costs more memory than this.
constexpr size_t READ_BLOCK = size_t{8} << 20;
// The part of a line that is looked at: the first token must end (its
// separator or the line end included) within it, or the line is a bad
// line.  Far more than the longest number a double holds written out in
// full (about 1100 characters), so no value is ever lost to it.
constexpr size_t LINE_KEEP = 4096;
// Bytes of text one worker converts at a time.  The cut between pieces
// depends only on the text, never on the number of workers, so every run
// does the same work in the same pieces.
constexpr size_t PIECE_BYTES = size_t{1} << 17;
// Keys the store first takes when the length of the stream is not known.
constexpr size_t FIRST_VALUES = 4096;
// Values converted or copied by one worker at a time.
constexpr size_t COPY_CHUNK = size_t{1} << 16;

// The powers of ten that a double holds exactly.
constexpr double POWERS_OF_TEN[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The leading decimal number of [text, end), as read_decimal reads it, and
// in *stop the position after it.
int16_t decimal_number(const char* text, const char* end, double* value, const char** stop);

bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A line ends at a line feed, a carriage return, or the two together.
bool is_line_end(char c) {
    return c == '\n' || c == '\r';
}

bool is_separator(char c) {
    return c == ' ' || c == '\t' || is_line_end(c);
}

// The first line end of [p, end), or end.
const char* find_line_end(const char* p, const char* end) {
    while (p < end && !is_line_end(*p)) ++p;
    return p;
}

// Where the line after the line end at e starts: a carriage return and a
// line feed after it are one line end.
const char* next_line_start(const char* e, const char* end) {
    if (e >= end) return end;
    if (*e == '\r' && e + 1 < end && e[1] == '\n') return e + 2;
    return e + 1;
}

// The observation of the line [line, end), its line end left out: the
// leading decimal number of its first token.  0 for a bad line: no token; a
// token that does not end within the line's first LINE_KEEP bytes; a number
// followed directly by a comma or a semicolon and a digit ("25,01",
// "1,25.01": a decimal comma or a list, which would otherwise read as 25 or
// 1); no number at the token's start.
int16_t line_value(const char* line, const char* end, double* value) {
    const char* p = line;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    const char* const token = p;
    while (p < end && *p != ' ' && *p != '\t') ++p;
    if (p == token || static_cast<size_t>(p - line) >= LINE_KEEP) return 0;
    const char* stop = nullptr;
    if (decimal_number(token, p, value, &stop) == 0) return 0;
    if (p - stop >= 2 && (*stop == ',' || *stop == ';') && is_digit(stop[1])) return 0;
    return 255;
}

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

// Moves the bytes not yet handed out to the front of the buffer, makes room
// when it is full (a small buffer grows, a full-sized one cuts the one long
// line it holds), and reads more of the stream after them; the rest of a
// cut line is read and dropped up to its line end.  0 when the buffer could
// not grow.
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

// Finds the next line of the stream; 255 with [*line, *line_end) set, 0 at
// the end of the stream or when the line cannot be held (no_memory set).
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

// The form nearly every value of a data file takes: a sign, up to 19
// digits with at most one point among them, no exponent, and a blank, a
// tab or a line end after it.  Converted here as read_decimal converts it
// on its exact path (the digits as an integer of at most 2^53, divided by
// a power of ten of at most 10^22, both exact doubles, so one correctly
// rounded division); returns the position after the number, or null for
// any other text, which read_decimal then takes whole.
const char* quick_decimal(const char* p, const char* end, double* value) {
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    const char* const start = p;
    uint64_t digits = 0;
    while (p < end && is_digit(*p)) digits = digits * 10 + static_cast<uint64_t>(*p++ - '0');
    const char* const point = p;
    size_t fraction = 0;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && is_digit(*p)) digits = digits * 10 + static_cast<uint64_t>(*p++ - '0');
        fraction = static_cast<size_t>(p - point) - 1;
    }
    const size_t count = static_cast<size_t>(point - start) + fraction;
    constexpr uint64_t EXACT_LIMIT = uint64_t{1} << 53;
    if (count == 0 || count > 19 || digits > EXACT_LIMIT || fraction > 22) return nullptr;
    if (p < end && !is_separator(*p)) return nullptr;
    const auto m = static_cast<double>(digits);
    const double v = fraction == 0 ? m : m / POWERS_OF_TEN[fraction];
    *value = negative ? -v : v;
    return p;
}

// scan_line for a spreadsheet file: the line's field of the chosen column
// takes the place of the line, with the same rule.
const char* scan_column(const char* p, const char* end, double* value, int16_t* got) {
    const char* line_end = find_line_end(p, end);
    const char* field = nullptr;
    const char* field_end = nullptr;
    *got = 0;
    if (column_field(p, line_end, &field, &field_end) != 0) *got = line_value(field, field_end, value);
    return next_line_start(line_end, end);
}

// Reads the line that starts at p: it ends at the next line end, or at
// `end` when there is none (the end of the stream ends the last line).
// Returns where the following line starts; *got is 255 with *value set
// when the line holds an observation (line_value's rule), else 0.  Most
// lines are a short number and a line feed, which quick_decimal takes.
const char* scan_line(const char* p, const char* end, double* value, int16_t* got) {
    if (data_column_on() != 0) return scan_column(p, end, value, got);
    const char* const line = p;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    const char* after = quick_decimal(p, end, value);
    const char* line_end = nullptr;
    if (after != nullptr && static_cast<size_t>(after - line) < LINE_KEEP) {
        *got = 255;
        if (after < end && *after == '\n') return after + 1;
        line_end = find_line_end(after, end);
    } else {
        line_end = find_line_end(p, end);
        *got = line_value(line, line_end, value);
    }
    return next_line_start(line_end, end);
}

// ---- sort keys --------------------------------------------------------------

// The observations are sorted as keys: the bits of each double turned so
// that unsigned order is numeric order.  The two zeros keep keys of their
// own (-0 just below +0), so a run of zeros comes out of the sort with its
// minus zeros first; when a file holds zeros of both signs the run is
// written again afterwards with the signs in file order, which is where a
// stable sort of the values leaves them.
constexpr uint64_t SIGN_BIT = uint64_t{1} << 63;

uint64_t key_of(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & SIGN_BIT) != 0 ? ~bits : bits ^ SIGN_BIT;
}

double value_of(uint64_t key) {
    const uint64_t bits = (key & SIGN_BIT) != 0 ? key ^ SIGN_BIT : ~key;
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void copy_keys(uint64_t* to, const uint64_t* from, size_t n) {
    if (n > 0) std::memcpy(to, from, n * sizeof(uint64_t));
}

// What the keys of a stretch of the file tell about their order.
struct key_summary {
    size_t count;
    uint64_t first;
    uint64_t last;
    uint64_t lowest;
    uint64_t highest;
    uint64_t minus_zeros;
    uint64_t plus_zeros;
    bool ascending;  // no key was smaller than the one before it
};

constexpr key_summary EMPTY_SUMMARY = {0, 0, 0, UINT64_MAX, 0, 0, 0, true};

// Adds the summary of the stretch that follows `s` in the file.
void add_summary(key_summary* s, const key_summary& next) {
    if (next.count == 0) return;
    if (s->count > 0 && (!next.ascending || next.first < s->last)) s->ascending = false;
    if (s->count == 0) {
        s->first = next.first;
        s->ascending = next.ascending;
    }
    s->count += next.count;
    s->last = next.last;
    s->lowest = std::min(s->lowest, next.lowest);
    s->highest = std::max(s->highest, next.highest);
    s->minus_zeros += next.minus_zeros;
    s->plus_zeros += next.plus_zeros;
}

// ---- the pieces of a round ---------------------------------------------------

// A run of whole lines of the buffer, converted by one worker.
struct text_piece {
    size_t begin;  // first byte in the buffer
    size_t end;    // just after the piece's last line end
    size_t slot;   // first place for its keys in the round's slots
    size_t place;  // first place for its keys in the store
    uint64_t lines;
    uint64_t bad_lines;
    key_summary keys;
};

// A piece of b bytes holds at most b / 2 + 1 values: every line but the
// stream's last ends with a line feed, and a value needs a character.
size_t slots_for(size_t bytes) {
    return bytes / 2 + 1;
}

void parse_piece(const char* text, text_piece* piece, uint64_t* slots) {
    const char* p = text + piece->begin;
    const char* const end = text + piece->end;
    uint64_t* out = slots + piece->slot;
    key_summary s = EMPTY_SUMMARY;
    uint64_t lines = 0;
    uint64_t bad = 0;
    size_t n = 0;
    while (p < end) {
        double v = 0.0;
        int16_t got = 0;
        p = scan_line(p, end, &v, &got);
        ++lines;
        if (got == 0) {
            ++bad;
            continue;
        }
        const uint64_t k = key_of(v);
        if (n > 0 && k < out[n - 1]) s.ascending = false;
        s.lowest = std::min(s.lowest, k);
        s.highest = std::max(s.highest, k);
        if (v == 0.0) {
            if (std::signbit(v)) {
                ++s.minus_zeros;
            } else {
                ++s.plus_zeros;
            }
        }
        out[n++] = k;
    }
    s.count = n;
    if (n > 0) {
        s.first = out[0];
        s.last = out[n - 1];
    }
    piece->lines = lines;
    piece->bad_lines = bad;
    piece->keys = s;
}

// The box of a line that holds no observation, quoting its number.
void report_bad_line(int64_t line) {
    std::snprintf(msgbuf, MSGBUF_SIZE,
                  "Domain data has incorrect format or is missing from input file line %lld.",
                  static_cast<long long>(line));
    error_box(msgbuf);
}

// Shows the bad lines of a piece, one box each, numbered from `line`.
void report_bad_lines(const char* text, const text_piece* piece, int64_t line) {
    const char* p = text + piece->begin;
    const char* const end = text + piece->end;
    while (p < end) {
        double v = 0.0;
        int16_t got = 0;
        p = scan_line(p, end, &v, &got);
        if (got == 0) report_bad_line(line);
        ++line;
    }
}

// The observations in file order, as keys, kept in the block of nodes that
// will hold the list.  A node is two words, so a block of n nodes holds the
// n keys in its first half and gives the sort its scratch in the second;
// once in order, the keys are turned into the nodes where they stand.  The
// block is sized for the whole file as soon as its first round has shown
// how many bytes a value takes.
static_assert(sizeof(raw_node) == 2 * sizeof(uint64_t), "a node is two key words");

struct value_store {
    raw_node* block;  // null before the first value
    uint64_t* keys;   // the words of the block
    size_t capacity;  // nodes of the block, and so keys it can take
    key_summary summary;
};

// Scratch of the rounds: the pieces and the slots their keys go to.
struct round_space {
    text_piece* pieces;
    size_t piece_capacity;
    uint64_t* slots;
    size_t slot_capacity;
};

// Makes an array of `count` elements of `size` bytes available, replacing
// a smaller one (whose contents are not kept); 0 when memory ran out.
int16_t ensure_space(void** array, size_t* capacity, size_t count, size_t size) {
    if (count <= *capacity) return 255;
    if (count > SIZE_MAX / size) return 0;
    if (*array != nullptr) sys_release(*array, *capacity * size);
    *array = nullptr;
    *capacity = 0;
    void* grown = sys_alloc(count * size);
    if (grown == nullptr) return 0;
    *array = grown;
    *capacity = count;
    return 255;
}

void release_round_space(round_space* r) {
    if (r->pieces != nullptr) sys_release(r->pieces, r->piece_capacity * sizeof(text_piece));
    if (r->slots != nullptr) sys_release(r->slots, r->slot_capacity * sizeof(uint64_t));
    *r = round_space{};
}

void release_store(value_store* s) {
    if (s->block != nullptr) pool_drop(&raw_node_pool, s->block);
    *s = value_store{nullptr, nullptr, 0, EMPTY_SUMMARY};
}

// The number of values a stream is likely to hold, from the bytes per
// value so far; 0 when the size of the stream is not known.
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

// Makes room in the store for `wanted` keys in all, or for `expected` when
// that is more (0 when the size of the stream is not known); 0 when memory
// ran out (the old keys are kept then).
int16_t grow_store(value_store* s, size_t wanted, size_t expected) {
    if (wanted <= s->capacity) return 255;
    size_t size = expected;
    if (expected == 0) {
        size = s->capacity == 0 ? FIRST_VALUES : s->capacity * 2;
        if (size < s->capacity) size = wanted;
    }
    size = std::max(size, wanted);
    auto* block = static_cast<raw_node*>(pool_take(&raw_node_pool, sizeof(raw_node), size));
    if (block == nullptr) return 0;
    auto* keys = reinterpret_cast<uint64_t*>(block);
    const size_t held = s->summary.count;
    if (held > 0) {
        machine::parallel_for(held, COPY_CHUNK, [&](size_t begin, size_t end) {
            copy_keys(keys + begin, s->keys + begin, end - begin);
        });
    }
    if (s->block != nullptr) pool_drop(&raw_node_pool, s->block);
    s->block = block;
    s->keys = keys;
    s->capacity = size;
    return 255;
}

// Converts the whole lines [in->pos, cut) of the buffer: the pieces in
// parallel, then, in file order, the boxes of their bad lines and their
// keys added to the store.  `line` is the number of the first line.  0
// when memory ran out.
int16_t take_lines(data_reader* in, size_t cut, round_space* r, value_store* s, int64_t* line) {
    const char* text = in->buf;
    const size_t bytes = cut - in->pos;
    // Every piece but the last holds at least PIECE_BYTES.
    const size_t most_pieces = bytes / PIECE_BYTES + 1;
    void* pieces = r->pieces;
    if (ensure_space(&pieces, &r->piece_capacity, most_pieces, sizeof(text_piece)) == 0) {
        r->pieces = nullptr;
        return 0;
    }
    r->pieces = static_cast<text_piece*>(pieces);

    size_t count = 0;
    size_t slot = 0;
    for (size_t at = in->pos; at < cut; ++count) {
        size_t stop = cut;
        if (cut - at > PIECE_BYTES) {
            // The piece ends after the first line end from PIECE_BYTES on;
            // the round's last byte is a line end unless the stream ended.
            const size_t from = at + PIECE_BYTES - 1;
            const char* e = find_line_end(text + from, text + cut);
            if (e < text + cut) stop = static_cast<size_t>(next_line_start(e, text + cut) - text);
        }
        r->pieces[count] = text_piece{at, stop, slot, 0, 0, 0, EMPTY_SUMMARY};
        slot += slots_for(stop - at);
        at = stop;
    }
    void* slots = r->slots;
    if (ensure_space(&slots, &r->slot_capacity, slot, sizeof(uint64_t)) == 0) {
        r->slots = nullptr;
        return 0;
    }
    r->slots = static_cast<uint64_t*>(slots);

    text_piece* const all = r->pieces;
    uint64_t* const out = r->slots;
    machine::parallel_for(count, 1, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) parse_piece(text, &all[i], out);
    });

    // The boxes come from this thread alone, in the order of the lines.
    size_t values = 0;
    for (size_t i = 0; i < count; ++i) {
        if (all[i].bad_lines > 0) report_bad_lines(text, &all[i], *line);
        *line += static_cast<int64_t>(all[i].lines);
        values += all[i].keys.count;
    }
    in->taken += bytes;
    in->pos = cut;
    if (values == 0) return 255;

    const size_t held = s->summary.count;
    const size_t expected = held + values > s->capacity ? expected_values(in, held + values) : 0;
    if (grow_store(s, held + values, expected) == 0) return 0;
    // Each piece's keys go to their place after the keys of the pieces
    // before it; the places are known now, so the copies are independent.
    size_t place = held;
    for (size_t i = 0; i < count; ++i) {
        all[i].place = place;
        place += all[i].keys.count;
    }
    uint64_t* const keys = s->keys;
    machine::parallel_for(count, 1, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            copy_keys(keys + all[i].place, out + all[i].slot, all[i].keys.count);
        }
    });
    for (size_t i = 0; i < count; ++i) add_summary(&s->summary, all[i].keys);
    return 255;
}

// Reads the rest of the stream in rounds of whole lines into the store.
// 0 when memory ran out.
int16_t read_rounds(data_reader* in, value_store* s) {
    round_space r{};
    // Line numbers are the physical lines of the file; 64 bits never wrap.
    int64_t line = 1;
    int16_t ok = 255;
    bool first_round = true;
    for (;;) {
        if (in->at_end == 0 && read_more(in) == 0) {
            ok = 0;
            break;
        }
        if (first_round && data_column_on() != 0) {
            // A spreadsheet file: its first lines tell the delimiter, and a
            // header line is passed over without a message.
            int16_t header = 0;
            if (column_prepare(in->buf + in->pos, in->buf + in->len, &header) == 0) break;
            const char* text = nullptr;
            const char* text_end = nullptr;
            if (header != 0 && next_line(in, &text, &text_end) != 0) ++line;
            if (in->no_memory != 0) {
                ok = 0;
                break;
            }
        }
        first_round = false;
        size_t cut = in->len;
        if (in->at_end == 0) {
            // The round ends after the last line end read so far; the rest
            // waits for the bytes that complete its line.  A carriage return
            // at the very end waits too: its line feed may come next.
            if (cut > in->pos && in->buf[cut - 1] == '\r') --cut;
            while (cut > in->pos && !is_line_end(in->buf[cut - 1])) --cut;
        }
        if (cut > in->pos && take_lines(in, cut, &r, s, &line) == 0) {
            ok = 0;
            break;
        }
        if (in->at_end != 0 && in->pos >= in->len) break;
    }
    release_round_space(&r);
    return ok;
}

// ---- the sort ---------------------------------------------------------------

// The keys are sorted most significant digit first: a pass spreads a range
// over 2048 buckets by the 11 bits below the bits that all its keys share,
// and each bucket is sorted on its own.  Large ranges are spread by all the
// workers, one range at a time; the small buckets, which fit in a
// processor's cache, are sorted by the workers side by side, each with a
// least significant digit radix sort.  Equal keys are the same bits, so the
// result is the same whatever the order in which the work is done.
constexpr int DIGIT_BITS = 11;
constexpr size_t DIGITS = size_t{1} << DIGIT_BITS;
constexpr size_t SMALL_SORT = size_t{1} << 14;
constexpr size_t MIN_CHUNK = size_t{1} << 16;
constexpr size_t MAX_CHUNKS = 256;

// Sorts the n keys of `from` into `to` (which may be `from` itself) by
// insertion, for the short runs at the end of a sort.
void insertion_sort(const uint64_t* from, uint64_t* to, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint64_t k = from[i];
        size_t j = i;
        for (; j > 0 && to[j - 1] > k; --j) to[j] = to[j - 1];
        to[j] = k;
    }
}

// Sorts the n keys of `data`, which share every bit from `bits` up, with
// `other` as scratch; the result ends in `data` when keep_in_data is true,
// else in `other`.  Runs on the calling thread alone: most significant
// byte first, down to runs short enough for an insertion sort.
void small_sort(uint64_t* data, uint64_t* other, size_t n, int bits, bool keep_in_data) {
    constexpr size_t INSERTION_SORT = 32;
    while (n > INSERTION_SORT && bits > 0) {
        const int shift = bits > 8 ? bits - 8 : 0;
        uint32_t starts[257];
        std::memset(starts, 0, sizeof starts);
        for (size_t i = 0; i < n; ++i) ++starts[((data[i] >> shift) & 0xFF) + 1];
        if (starts[((data[0] >> shift) & 0xFF) + 1] == n) {
            // Every key has this byte: it is shared as well.
            bits = shift;
            continue;
        }
        for (int b = 0; b < 256; ++b) starts[b + 1] += starts[b];
        uint32_t place[256];
        std::memcpy(place, starts, sizeof place);
        for (size_t i = 0; i < n; ++i) {
            const uint64_t k = data[i];
            other[place[(k >> shift) & 0xFF]++] = k;
        }
        // The buckets lie in `other` now; each goes where the whole run
        // wants its result.  Short ones are finished here, on the way.
        uint64_t* const to = keep_in_data ? data : other;
        for (int b = 0; b < 256; ++b) {
            const size_t at = starts[b];
            const size_t size = starts[b + 1] - at;
            if (size <= INSERTION_SORT) {
                insertion_sort(other + at, to + at, size);
            } else {
                small_sort(other + at, data + at, size, shift, !keep_in_data);
            }
        }
        return;
    }
    insertion_sort(data, keep_in_data ? data : other, bits > 0 ? n : 0);
    if (bits == 0 && !keep_in_data) copy_keys(other, data, n);
}

// Spreads the m keys of `data` over `other` by the digit at `shift`,
// stably, with the workers; `starts` gets the first place of every bucket
// and, at DIGITS, m.  Returns false without moving anything when all keys
// fall into one bucket.
bool spread(const uint64_t* data, uint64_t* other, size_t m, int shift, size_t* starts,
            size_t* table) {
    size_t chunks = (m + MIN_CHUNK - 1) / MIN_CHUNK;
    if (chunks > MAX_CHUNKS) chunks = MAX_CHUNKS;
    const size_t chunk = (m + chunks - 1) / chunks;
    constexpr uint64_t MASK = DIGITS - 1;
    machine::parallel_for(chunks, 1, [&](size_t begin, size_t end) {
        for (size_t c = begin; c < end; ++c) {
            size_t* count = table + c * DIGITS;
            std::memset(count, 0, DIGITS * sizeof(size_t));
            const size_t to = std::min(m, (c + 1) * chunk);
            for (size_t i = c * chunk; i < to; ++i) ++count[(data[i] >> shift) & MASK];
        }
    });
    // Bucket totals, then every chunk's first place in every bucket.
    size_t at[DIGITS];
    std::memset(at, 0, sizeof at);
    for (size_t c = 0; c < chunks; ++c) {
        const size_t* count = table + c * DIGITS;
        for (size_t d = 0; d < DIGITS; ++d) at[d] += count[d];
    }
    size_t sum = 0;
    for (size_t d = 0; d < DIGITS; ++d) {
        if (at[d] == m) return false;
        starts[d] = sum;
        sum += at[d];
        at[d] = starts[d];
    }
    starts[DIGITS] = m;
    for (size_t c = 0; c < chunks; ++c) {
        size_t* count = table + c * DIGITS;
        for (size_t d = 0; d < DIGITS; ++d) {
            const size_t here = count[d];
            count[d] = at[d];
            at[d] += here;
        }
    }
    machine::parallel_for(chunks, 1, [&](size_t begin, size_t end) {
        for (size_t c = begin; c < end; ++c) {
            size_t* place = table + c * DIGITS;
            const size_t to = std::min(m, (c + 1) * chunk);
            for (size_t i = c * chunk; i < to; ++i) {
                const uint64_t k = data[i];
                other[place[(k >> shift) & MASK]++] = k;
            }
        }
    });
    return true;
}

// Sorts the m keys of `data`, which share every bit from `bits` up, as
// small_sort does, spreading large ranges first.  `table` holds the chunk
// counts of a spread (MAX_CHUNKS rows of DIGITS).
void sort_range(uint64_t* data, uint64_t* other, size_t m, int bits, bool keep_in_data,
                size_t* table) {
    while (m > SMALL_SORT && bits > 0) {
        // Fewer than DIGIT_BITS bits left: the digit takes some shared bits
        // too, which put every key in the same part of the buckets.
        const int shift = bits > DIGIT_BITS ? bits - DIGIT_BITS : 0;
        size_t starts[DIGITS + 1];
        if (!spread(data, other, m, shift, starts, table)) {
            // Every key has the same digit: those bits are shared as well.
            bits = shift;
            continue;
        }
        // The buckets now lie in `other`; each wants its result where the
        // whole range wants it, which is its own scratch when keep_in_data.
        machine::parallel_for(DIGITS, 1, [&](size_t begin, size_t end) {
            for (size_t d = begin; d < end; ++d) {
                const size_t size = starts[d + 1] - starts[d];
                if (size <= SMALL_SORT) {
                    small_sort(other + starts[d], data + starts[d], size, shift, !keep_in_data);
                }
            }
        });
        for (size_t d = 0; d < DIGITS; ++d) {
            const size_t size = starts[d + 1] - starts[d];
            if (size > SMALL_SORT) {
                sort_range(other + starts[d], data + starts[d], size, shift, !keep_in_data, table);
            }
        }
        return;
    }
    small_sort(data, other, m, bits, keep_in_data);
}

// Sorts the n keys into ascending order in place, using `scratch` of the
// same size; 0 when memory for the chunk counts ran out.
int16_t sort_keys(uint64_t* keys, uint64_t* scratch, size_t n, uint64_t lowest, uint64_t highest) {
    const uint64_t differ = lowest ^ highest;
    const int bits = differ == 0 ? 0 : 64 - std::countl_zero(differ);
    if (n <= SMALL_SORT) {
        small_sort(keys, scratch, n, bits, true);
        return 255;
    }
    const size_t table_bytes = MAX_CHUNKS * DIGITS * sizeof(size_t);
    auto* table = static_cast<size_t*>(sys_alloc(table_bytes));
    if (table == nullptr) return 0;
    sort_range(keys, scratch, n, bits, true, table);
    sys_release(table, table_bytes);
    return 255;
}

// ---- the list ----------------------------------------------------------------

constexpr uint64_t MINUS_ZERO_KEY = ~SIGN_BIT;

// The signs of the zeros among the n keys in file order, one bit each (1
// for minus zero), in an array of `words` words; null when memory ran out.
uint64_t* zero_signs(const uint64_t* keys, size_t n, size_t words) {
    auto* signs = static_cast<uint64_t*>(sys_alloc(words * sizeof(uint64_t)));
    if (signs == nullptr) return nullptr;
    std::memset(signs, 0, words * sizeof(uint64_t));
    size_t zero = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t k = keys[i];
        if (k == MINUS_ZERO_KEY || k == SIGN_BIT) {
            if (k == MINUS_ZERO_KEY) signs[zero / 64] |= uint64_t{1} << (zero % 64);
            ++zero;
        }
    }
    return signs;
}

// Turns the n keys at the start of the block into its first n nodes, in
// their order, linked.  Node i takes the words 2i and 2i + 1, so the keys
// are taken from the top down: the nodes of keys [lo, hi) lie at or above
// key hi, whose keys are nodes already, and so the keys of one such range
// can be turned by the workers side by side.
void keys_to_nodes(raw_node* nodes, size_t n) {
    const auto* words = reinterpret_cast<const uint64_t*>(nodes);
    auto make = [&](size_t i) {
        uint64_t key = 0;
        std::memcpy(&key, &words[i], sizeof key);
        const raw_node node{value_of(key), i + 1 < n ? &nodes[i + 1] : nullptr};
        std::memcpy(&nodes[i], &node, sizeof node);
    };
    size_t hi = n;
    while (hi > 1) {
        const size_t lo = (hi + 1) / 2;
        machine::parallel_for(hi - lo, COPY_CHUNK, [&](size_t begin, size_t end) {
            for (size_t i = lo + begin; i < lo + end; ++i) make(i);
        });
        hi = lo;
    }
    if (n > 0) make(0);
}

// Puts the stored observations in list order and makes the block the list.
// 255, or 0 with the bell when memory ran out (the store is kept then).
int16_t build_sorted(value_store* s, raw_node** head) {
    const size_t n = s->summary.count;
    uint64_t* const keys = s->keys;
    // A file that is in order already needs no sort.
    if (n > 1 && !s->summary.ascending) {
        const uint64_t minus = s->summary.minus_zeros;
        const uint64_t zeros = minus + s->summary.plus_zeros;
        const bool mixed = minus > 0 && minus < zeros;
        const size_t words = static_cast<size_t>((zeros + 63) / 64);
        uint64_t* signs = mixed ? zero_signs(keys, n, words) : nullptr;
        const int16_t sorted =
            mixed && signs == nullptr
                ? 0
                : sort_keys(keys, keys + n, n, s->summary.lowest, s->summary.highest);
        if (sorted != 0 && mixed) {
            // The run of zeros, minus zeros first, takes the file's signs.
            uint64_t* zero = std::lower_bound(keys, keys + n, MINUS_ZERO_KEY);
            for (size_t i = 0; i < zeros; ++i) {
                const bool negative = ((signs[i / 64] >> (i % 64)) & 1) != 0;
                zero[i] = negative ? MINUS_ZERO_KEY : SIGN_BIT;
            }
        }
        if (signs != nullptr) sys_release(signs, words * sizeof(uint64_t));
        if (sorted == 0) {
            bell();
            return 0;
        }
    }
    keys_to_nodes(s->block, n);
    // Nodes past the last value are never handed out; the block goes back
    // when the list's nodes have.
    pool_trim(&raw_node_pool, s->block, n);
    *head = s->block;
    *s = value_store{nullptr, nullptr, 0, EMPTY_SUMMARY};
    return 255;
}

}  // namespace

namespace {

int16_t decimal_number(const char* text, const char* end, double* value, const char** stop) {
    const char* p = text;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* number = p;
    // The significant digits are gathered on the way for the fast path
    // below; past 19 of them the sum may wrap, which only sends the number
    // to the full conversion.
    uint64_t digits = 0;
    while (p < end && *p == '0') ++p;
    const char* significant = p;
    while (p < end && is_digit(*p)) digits = digits * 10 + static_cast<uint64_t>(*p++ - '0');
    const char* int_end = p;
    long kept = int_end - significant;
    // A 0x prefix with a hexadecimal digit after it is a hexadecimal form,
    // which the C library would take but a data file does not.
    if (int_end - number == 1 && *number == '0' && p < end && (*p == 'x' || *p == 'X')) {
        const char* h = p + 1;
        if (h < end && *h == '.') ++h;
        if (h < end && is_hex_digit(*h)) return 0;
    }
    const char* frac = int_end;
    if (p < end && *p == '.') {
        frac = ++p;
        if (kept == 0) {
            while (p < end && *p == '0') ++p;
        }
        const char* counted = p;
        while (p < end && is_digit(*p)) digits = digits * 10 + static_cast<uint64_t>(*p++ - '0');
        kept += p - counted;
    }
    const long scale = -static_cast<long>(p - frac);
    const bool have_digits = int_end > number || p > frac;
    if (!have_digits) return 0;
    const char* mantissa_end = p;
    // The exponent counts only with at least one digit: "1e" and "1e+" are
    // the number 1 followed by other characters.
    long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool exp_negative = false;
        if (q < end && (*q == '+' || *q == '-')) exp_negative = *q++ == '-';
        if (q < end && is_digit(*q)) {
            while (q < end && is_digit(*q)) {
                if (exponent < 100000000) exponent = exponent * 10 + (*q - '0');
                ++q;
            }
            if (exp_negative) exponent = -exponent;
            p = q;
        }
    }

    // Fast path: digits and a power of ten that are both exact doubles give
    // the correctly rounded value in one multiplication or division.  Most
    // data files hold nothing else; the rest goes to the full conversion.
    constexpr uint64_t EXACT_LIMIT = uint64_t{1} << 53;
    const long power = scale + exponent;
    *stop = p;
    if (kept <= 19 && digits <= EXACT_LIMIT && power >= -22 && power <= 22) {
        const auto m = static_cast<double>(digits);
        const double v = power >= 0 ? m * POWERS_OF_TEN[power] : m / POWERS_OF_TEN[-power];
        *value = negative ? -v : v;
        return 255;
    }

    double v = 0.0;
    const std::from_chars_result r = std::from_chars(number, p, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Out of range is either beyond the largest double (a bad value) or
        // below the smallest denormal (a value of 0).  The decimal exponent
        // of the first significant digit tells them apart; the two ranges
        // are hundreds of powers of ten apart.
        long lead = 0;
        const char* d = number;
        while (d < int_end && *d == '0') ++d;
        if (d < int_end) {
            lead = static_cast<long>(int_end - d);
        } else {
            d = frac;
            while (d < mantissa_end && *d == '0') ++d;
            lead = -static_cast<long>(d - frac);
        }
        if (lead + exponent > 0) return 0;
        v = 0.0;
    } else if (r.ec != std::errc{}) {
        return 0;
    }
    *value = negative ? -v : v;
    return 255;
}

}  // namespace

int16_t read_decimal(const char* text, const char* end, double* value) {
    const char* stop = nullptr;
    return decimal_number(text, end, value, &stop);
}

const char* next_token(const char** cursor, const char* end) {
    const char* p = *cursor;
    while (p < end && is_separator(*p)) ++p;
    *cursor = p;
    if (p == end) return nullptr;
    while (p < end && !is_separator(*p)) ++p;
    return p;
}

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

int16_t read_data_value(data_reader* in, double* value, int64_t line) {
    const char* text = nullptr;
    const char* text_end = nullptr;
    if (next_line(in, &text, &text_end) == 0) return 0;
    if (data_column_on() != 0 && column_field(text, text_end, &text, &text_end) == 0) {
        report_bad_line(line);
        return 0;
    }
    // A line without a token, or whose token does not begin with a decimal
    // number, is not an observation: storing 0 for it would add one.
    if (line_value(text, text_end, value) == 0) {
        report_bad_line(line);
        return 0;
    }
    return 255;
}

namespace {

// What reading a stream came to.
enum parse_outcome : int16_t { PARSE_VALUES, PARSE_NO_VALUES, PARSE_NO_MEMORY };

// parse_data_stream, telling a stream without a value from memory that ran
// out; the head is null in both of those cases.
parse_outcome parse_stream(machine::File* stream, raw_node** head) {
    *head = nullptr;
    data_reader in{};
    value_store store{nullptr, nullptr, 0, EMPTY_SUMMARY};
    bool out_of_memory = reader_open(&in, stream) == 0;
    if (!out_of_memory && read_rounds(&in, &store) == 0) out_of_memory = true;
    // The text is not needed any more, whatever comes next.
    reader_close(&in);
    if (out_of_memory) {
        release_store(&store);
        bell();
        return PARSE_NO_MEMORY;
    }
    if (store.summary.count == 0) {
        release_store(&store);
        error_box("No valid data found in input file.");
        return PARSE_NO_VALUES;
    }
    const int16_t built = build_sorted(&store, head);
    release_store(&store);
    return built != 0 ? PARSE_VALUES : PARSE_NO_MEMORY;
}

// The file name as the messages quote it: whole when any of them holds it,
// else "..." and the name's last characters, so that a path of thousands of
// characters still leaves the message whole.
constexpr size_t QUOTED_NAME_LEN = 300;
constexpr size_t QUOTED_TAIL_LEN = QUOTED_NAME_LEN - 3;

void quote_name(const char* name, char (&quoted)[QUOTED_NAME_LEN + 1]) {
    const size_t length = std::strlen(name);
    if (length <= QUOTED_NAME_LEN) {
        std::memcpy(quoted, name, length + 1);
    } else {
        std::memcpy(quoted, "...", 3);
        std::memcpy(quoted + 3, name + (length - QUOTED_TAIL_LEN), QUOTED_TAIL_LEN + 1);
    }
}

}  // namespace

int16_t parse_data_stream(machine::File* stream, raw_node** head) {
    return parse_stream(stream, head) == PARSE_VALUES ? 255 : 0;
}

int16_t read_data_file() {
    char name[QUOTED_NAME_LEN + 1];
    quote_name(file_name, name);
    if (!machine::file_exists(file_name)) {
        std::snprintf(msgbuf, MSGBUF_SIZE, "File %s not found.", name);
        error_box(msgbuf);
        return 0;
    }
    machine::File* f = machine::file_open_read(file_name);
    if (f == nullptr) {
        std::snprintf(msgbuf, MSGBUF_SIZE, "Can't open file %s.", name);
        error_box(msgbuf);
        return 0;
    }
    const int16_t read = read_data_stream(f, name);
    machine::file_close(f);
    return read;
}

int16_t read_data_stream(machine::File* f, const char* name) {
    std::snprintf(msgbuf, MSGBUF_SIZE, "Please wait...  Input file %s is being read in.", name);
    window* status = status_box(msgbuf);
    // The file goes into a list of its own, which replaces the data only
    // once it is complete: a file too large for the memory left leaves the
    // data, the histogram and the fits that were there.
    raw_node* fresh = nullptr;
    const parse_outcome outcome = parse_stream(f, &fresh);
    if (status != nullptr) win_close(&status);
    if (outcome == PARSE_NO_MEMORY) {
        std::snprintf(msgbuf, MSGBUF_SIZE, "Not enough memory to read file %s.", name);
        error_box(msgbuf);
        return 0;
    }
    // A file that was read is a fresh start, also when it held no value:
    // the histogram and every fit belonged to the data it replaces.
    free_raw_list(&raw_list);
    raw_list = fresh;
    last_numbins = 0;
    free_freq_dist(&freq_dist);
    void_fits();
    set_field_text(current_file, file_name);
    return 255;
}
