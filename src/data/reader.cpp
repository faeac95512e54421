// The data file reader: a file that can be read at any offset goes in
// pieces to the workers (data/pieces.h); any other stream (a pipe, a
// spreadsheet file) is read from the front in large rounds, each round cut
// at line ends into pieces that the machine's workers convert at the same
// time, the bad lines then reported one box each in file order.  Either
// way the observations are then put in list order inside the block of
// nodes that becomes the list.  The contract is data/reader.h.
//
//   read_data_file      the File Name command's and the start-up's reader
//   parse_data_stream   every line of a stream into a new ascending list
//   read_data_value     one line, its token and its value
//
// Inside: the pieces of a round (parse_piece, take_lines), the store of
// sort keys, the messages, and the list's construction (build_sorted).

#include "data/reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/check.h"
#include "core/report.h"
#include "core/state.h"
#include "data/blocks.h"
#include "data/columns.h"
#include "data/freq.h"
#include "data/keysort.h"
#include "data/pieces.h"
#include "data/rawlist.h"
#include "machine/cpu.h"
#include "machine/files.h"
#include "machine/memory.h"

using namespace data_reading;

namespace {

// Bytes of text one worker converts at a time.  The cut between pieces
// depends only on the text, never on the number of workers, so every run
// does the same work in the same pieces.
constexpr size_t PIECE_BYTES = size_t{1} << 17;
// Keys the store first takes when the length of the stream is not known.
constexpr size_t FIRST_VALUES = 4096;
// The most values the stream being read may bring (the memory budget).
size_t g_most_values = SIZE_MAX / 16;
// Values converted or copied by one worker at a time.
constexpr size_t COPY_CHUNK = size_t{1} << 16;

// The rule for a line of the file: its first token, or the field of the
// chosen column of a spreadsheet file; `text` is the first byte of the
// buffer, which may be read.
const char* scan_entry(const char* p, const char* text, const char* end, double* value,
                       int16_t* got) {
    return data_column_on() != 0 ? scan_column(p, end, value, got)
                                 : scan_line_at(p, text, end, value, got);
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
    while (p < end) {
        double v = 0.0;
        int16_t got = 0;
        p = scan_entry(p, text, end, &v, &got);
        ++lines;
        if (got == 0) {
            ++bad;
            continue;
        }
        const uint64_t k = key_of(v);
        out[s.count] = k;
        summary_take(&s, k);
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
        p = scan_entry(p, text, end, &v, &got);
        if (got == 0) report_bad_line(line);
        ++line;
    }
}

static_assert(sizeof(raw_node) == 2 * sizeof(uint64_t), "a node is two key words");

// Scratch of the rounds: the pieces and the slots their keys go to.
struct round_space {
    text_piece* pieces;
    size_t piece_capacity;
    uint64_t* slots;
    size_t slot_capacity;
    char* spare;  // a second buffer of the reader's size, which the next round is read into
    size_t spare_size;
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
    if (r->spare != nullptr) sys_release(r->spare, r->spare_size);
    *r = round_space{};
}

void release_store(value_store* s) {
    if (s->block != nullptr) pool_drop(&raw_node_pool, s->block);
    *s = EMPTY_STORE;
}

// Makes room in the store for `wanted` keys in all, or for `expected` when
// that is more (0 when the size of the stream is not known); 0 when memory
// ran out (the old keys are kept then).
int16_t grow_store(value_store* s, size_t wanted, size_t expected) {
    if (wanted <= s->capacity) return 255;
    if (wanted > g_most_values) return 0;
    size_t size = expected;
    if (expected == 0) {
        size = s->capacity == 0 ? FIRST_VALUES : s->capacity * 2;
        if (size < s->capacity) size = wanted;
    }
    size = std::min(std::max(size, wanted), g_most_values);
    auto* block = static_cast<raw_node*>(pool_take(&raw_node_pool, sizeof(raw_node), size));
    if (block == nullptr) return 0;
    // The keys, the sort's scratch and then the nodes fill the block.
    machine::mem_expect_dense(block, size * sizeof(raw_node));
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
    VX_CHECK(store_in_form(s));
    return 255;
}

// Converts the whole lines [in->pos, cut) of the buffer: the pieces in
// parallel, then, in file order, the boxes of their bad lines and their
// keys added to the store.  `line` is the number of the first line.  When
// `next` is given, this thread reads the stream into it meanwhile.  0 when
// memory ran out.
int16_t take_lines(data_reader* in, size_t cut, round_space* r, value_store* s, int64_t* line,
                   data_reader* next) {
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
    const auto parse = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) parse_piece(text, &all[i], out);
    };
    if (next != nullptr) {
        machine::parallel_for_beside(count, 1, parse, [next] { read_more(next); });
    } else {
        machine::parallel_for(count, 1, parse);
    }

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

// The reader that the round after this one is read into while this one is
// converted: the spare buffer, holding the part of a line that ends this
// round; null when the rounds go one after the other (the stream ended, the
// buffer is sized for a file that it holds whole, a long line is being cut,
// the part is most of the buffer, or there is no memory for a second
// buffer).
data_reader* prefetch(const data_reader* in, size_t cut, round_space* r, data_reader* ahead) {
    const size_t rest = in->len - cut;
    if (in->at_end != 0 || in->size < READ_BLOCK || in->skipping != 0 || rest > in->size / 2) {
        return nullptr;
    }
    if (r->spare_size != in->size) {
        if (r->spare != nullptr) sys_release(r->spare, r->spare_size);
        r->spare_size = 0;
        r->spare = static_cast<char*>(sys_alloc(in->size));
        if (r->spare == nullptr) return nullptr;
        r->spare_size = in->size;
    }
    *ahead = *in;
    ahead->buf = r->spare;
    if (rest > 0) std::memcpy(ahead->buf, in->buf + cut, rest);
    ahead->pos = 0;
    ahead->len = rest;
    return ahead;
}

// Reads the rest of the stream in rounds of whole lines into the store,
// each round read while the one before it is converted.  0 when memory ran
// out.
int16_t read_rounds(data_reader* in, value_store* s) {
    round_space r{};
    // Line numbers are the physical lines of the file; 64 bits never wrap.
    int64_t line = 1;
    int16_t ok = 255;
    bool first_round = true;
    data_reader ahead{};
    bool read_ahead = false;
    for (;;) {
        if (!read_ahead && in->at_end == 0 && read_more(in) == 0) {
            ok = 0;
            break;
        }
        read_ahead = false;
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
        if (cut > in->pos) {
            data_reader* next = prefetch(in, cut, &r, &ahead);
            if (take_lines(in, cut, &r, s, &line, next) == 0) {
                ok = 0;
                break;
            }
            if (next != nullptr) {
                // The buffers change places: the one just converted waits
                // for the round after next.
                next->taken = in->taken;
                r.spare = in->buf;
                *in = *next;
                read_ahead = true;
            }
        }
        if (in->at_end != 0 && in->pos >= in->len) break;
    }
    release_round_space(&r);
    return ok;
}

// ---- the list ----------------------------------------------------------------

// The signs of the zeros among the n keys in file order, one bit each (1
// for minus zero), in an array of `words` words; null when memory ran out.
uint64_t* zero_signs(const uint64_t* keys, size_t n, size_t words) {
    auto* signs = static_cast<uint64_t*>(sys_alloc(words * sizeof(uint64_t)));
    if (signs == nullptr) return nullptr;
    std::memset(signs, 0, words * sizeof(uint64_t));
    size_t zero = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t k = keys[i];
        if (k == MINUS_ZERO_KEY || k == PLUS_ZERO_KEY) {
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
// can be turned by the workers side by side, a piece of the list's passes
// at a time.  `sums`, when not null, gets the sum of every piece's values
// in list order, as the passes take it: on the way for a piece that lies
// wholly in one range, afterwards from its nodes for one that a range
// begins inside.
void keys_to_nodes(raw_node* nodes, size_t n, double* sums) {
    const auto* words = reinterpret_cast<const uint64_t*>(nodes);
    const bool aligned = reinterpret_cast<uintptr_t>(nodes) % 16 == 0;
    auto make = [&](size_t i) {
        uint64_t key = 0;
        std::memcpy(&key, &words[i], sizeof key);
        const double v = value_of(key);
        store_node(&nodes[i], v, i + 1 < n ? &nodes[i + 1] : nullptr, aligned);
        return v;
    };
    // The pieces that a range begins inside (at most one a range).
    size_t cut[64];
    size_t cuts = 0;
    size_t hi = n;
    while (hi > 1) {
        const size_t lo = (hi + 1) / 2;
        const size_t first = lo / RAW_PIECE;
        const size_t last = (hi - 1) / RAW_PIECE;
        if (lo % RAW_PIECE != 0 && (cuts == 0 || cut[cuts - 1] != first)) cut[cuts++] = first;
        machine::parallel_for(last - first + 1, 1, [&](size_t begin, size_t end) {
            for (size_t k = first + begin; k < first + end; ++k) {
                const size_t from = std::max(lo, k * RAW_PIECE);
                const size_t to = std::min(hi, (k + 1) * RAW_PIECE);
                double sum = 0.0;
                for (size_t i = from; i < to; ++i) sum += make(i);
                if (sums != nullptr && from == k * RAW_PIECE &&
                    to == std::min(n, (k + 1) * RAW_PIECE)) {
                    sums[k] = sum;
                }
            }
            nodes_stored();
        });
        hi = lo;
    }
    if (n > 0) make(0);
    nodes_stored();
    if (sums == nullptr || n == 0) return;
    // The first piece holds node 0, which no range does.
    if (cuts == 0 || cut[cuts - 1] != 0) cut[cuts++] = 0;
    machine::parallel_for(cuts, 1, [&](size_t begin, size_t end) {
        for (size_t c = begin; c < end; ++c) sums[cut[c]] = raw_piece_sum(nodes, n, cut[c]);
    });
}

// Turns the block's n keys, of the sorted runs `runs`, into its first n
// nodes, in order, linked, each piece's sum into `sums` when that is not
// null.  The keys are read only by the count, so every node is written
// straight from its run, the workers a piece at a time.
void runs_to_nodes(raw_node* nodes, size_t n, const key_runs& runs, double* sums) {
    const bool aligned = reinterpret_cast<uintptr_t>(nodes) % 16 == 0;
    machine::parallel_for(raw_pieces_of(n), 1, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            const size_t from = k * RAW_PIECE;
            const size_t to = std::min(n, from + RAW_PIECE);
            double sum = 0.0;
            for (size_t i = from, r = run_at(runs, from); i < to; ++r) {
                const size_t stop = std::min(to, runs.starts[r + 1]);
                const double v = value_of(runs.keys[r]);
                for (; i < stop; ++i) {
                    store_node(&nodes[i], v, i + 1 < n ? &nodes[i + 1] : nullptr, aligned);
                    sum += v;
                }
            }
            if (sums != nullptr) sums[k] = sum;
        }
        nodes_stored();
    });
}

// Whether the list from `head` has n nodes, each holding a value no smaller
// than the one before it (a walk over the whole list, for the checks).
bool list_in_order(const raw_node* head, size_t n) {
    size_t count = 0;
    for (const raw_node* p = head; p != nullptr; p = p->next) {
        if (p->next != nullptr && p->next->value < p->value) return false;
        ++count;
    }
    return count == n;
}

int16_t finish_list(value_store* s, raw_node** head, size_t n, const double* sums);

// Puts the stored observations in list order and makes the block the list.
// 255, or 0 with the bell when memory ran out (the store is kept then).
int16_t build_sorted(value_store* s, raw_node** head) {
    VX_CHECK(store_in_form(s) && s->block != nullptr);
    const size_t n = s->summary.count;
    uint64_t* const keys = s->keys;
    // Data of few distinct values, unless zeros of both signs are among
    // them, go from their count to the list's nodes directly.
    const bool both_zeros = s->summary.minus_zeros > 0 && s->summary.plus_zeros > 0;
    if (n > 1 && !s->summary.ascending && !s->summary.descending && !both_zeros && !s->linked) {
        key_runs runs{};
        if (few_key_runs(keys, n, &runs)) {
            double* const sums = raw_sums_room(raw_pieces_of(n));
            runs_to_nodes(s->block, n, runs, sums);
            return finish_list(s, head, n, sums);
        }
    }
    // A file that is in order already needs no sort.
    if (n > 1 && !s->summary.ascending) {
        const uint64_t minus = s->summary.minus_zeros;
        const uint64_t zeros = minus + s->summary.plus_zeros;
        const bool mixed = minus > 0 && minus < zeros;
        const size_t words = static_cast<size_t>((zeros + 63) / 64);
        uint64_t* signs = mixed ? zero_signs(keys, n, words) : nullptr;
        int16_t sorted = 0;
        if (!mixed || signs != nullptr) {
            // A file in descending order is turned around instead.
            if (s->summary.descending) {
                reverse_keys(keys, n);
                sorted = 255;
            } else {
                sorted = sort_keys(keys, keys + n, n, s->summary.lowest, s->summary.highest);
            }
        }
        if (sorted != 0 && mixed) {
            // The run of zeros, minus zeros first, takes the file's signs.
            uint64_t* zero = std::lower_bound(keys, keys + n, MINUS_ZERO_KEY);
            for (size_t i = 0; i < zeros; ++i) {
                const bool negative = ((signs[i / 64] >> (i % 64)) & 1) != 0;
                zero[i] = negative ? MINUS_ZERO_KEY : PLUS_ZERO_KEY;
            }
        }
        if (signs != nullptr) sys_release(signs, words * sizeof(uint64_t));
        if (sorted == 0) {
            bell();
            return 0;
        }
    }
    // The sums of the list's pieces are kept on the way for the histogram,
    // whose first pass they spare.
    double* const sums = s->linked ? nullptr : raw_sums_room(raw_pieces_of(n));
    if (!s->linked) keys_to_nodes(s->block, n, sums);
    return finish_list(s, head, n, sums);
}

// Makes the block's first n nodes, in list order, the list: 255.
int16_t finish_list(value_store* s, raw_node** head, size_t n, const double* sums) {
    // Nodes past the last value are never handed out; the block goes back
    // when the list's nodes have.
    pool_trim(&raw_node_pool, s->block, n);
    pool_mark_linked(&raw_node_pool, s->block, n);
    if (sums != nullptr || s->summed) raw_keep_sums(s->block, n, s->block[n - 1].value);
    *head = s->block;
    VX_CHECK(list_in_order(*head, n));
    *s = EMPTY_STORE;
    return 255;
}

}  // namespace

int16_t read_data_value(data_reader* in, double* value, int64_t line) {
    const char* text = nullptr;
    const char* text_end = nullptr;
    if (next_line(in, &text, &text_end) == 0) return 0;
    if (data_column_on() != 0) {
        if (column_field(text, text_end, &text, &text_end) == 0 ||
            column_value(text, text_end, value) == 0) {
            report_bad_line(line);
            return 0;
        }
        return 255;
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
enum parse_outcome : int16_t {
    PARSE_VALUES,
    PARSE_NO_VALUES,
    PARSE_NO_MEMORY,
    PARSE_READ_ERROR,   // the stream reported an error (file_error_code)
    PARSE_CHANGED,      // the file changed while it was read
    PARSE_INTERRUPTED,  // a read gave way to a quit request
};

// How a stream whose reading went to its end came out of it: what was read
// is the whole stream only when no read failed, none gave way to a quit
// request, and the file is still the one that was opened.
parse_outcome stream_outcome(machine::File* stream) {
    if (machine::file_interrupted(stream)) return PARSE_INTERRUPTED;
    if (machine::file_error(stream)) return PARSE_READ_ERROR;
    if (!machine::file_unchanged(stream)) return PARSE_CHANGED;
    return PARSE_VALUES;
}

// The most values one stream may bring: as many as the memory budget holds
// (data_memory_budget), the list's nodes being what grows with them.
size_t most_values() {
    const uint64_t budget = machine::data_memory_budget();
    if (budget == 0 || budget / sizeof(raw_node) >= SIZE_MAX / sizeof(raw_node)) {
        return SIZE_MAX / sizeof(raw_node);
    }
    return static_cast<size_t>(budget / sizeof(raw_node));
}

// parse_data_stream, telling a stream without a value from memory that ran
// out and from a stream that could not be read whole; the head is null in
// all of those cases.
parse_outcome parse_stream(machine::File* stream, raw_node** head) {
    *head = nullptr;
    value_store store = EMPTY_STORE;
    g_most_values = most_values();
    bool out_of_memory = false;
    bool from_front = true;
    // A spreadsheet file's first lines tell how the rest is read, so it is
    // read from the front too.
    if (data_column_on() == 0 && machine::file_positioned(stream)) {
        const pieces_outcome read = read_pieces(stream, &store, report_bad_line, g_most_values);
        out_of_memory = read == PIECES_NO_MEMORY;
        if (read == PIECES_CHANGED) {
            // The two reads of the file found different bytes, or a read
            // failed: what was read is no version of the file.
            release_store(&store);
            return machine::file_error(stream) ? PARSE_READ_ERROR : PARSE_CHANGED;
        }
        from_front = false;
    }
    if (from_front && !out_of_memory) {
        data_reader in{};
        out_of_memory = reader_open(&in, stream) == 0;
        if (!out_of_memory && read_rounds(&in, &store) == 0) out_of_memory = true;
        // The text is not needed any more, whatever comes next.
        reader_close(&in);
    }
    VX_CHECK(store_in_form(&store));
    // A read that failed or gave way ends the reading as its end would: the
    // values so far are no file's values.
    const parse_outcome read = stream_outcome(stream);
    if (read != PARSE_VALUES) {
        release_store(&store);
        return read;
    }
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
    if (status != nullptr) close_status_box(&status);
    switch (outcome) {
        case PARSE_NO_MEMORY:
            std::snprintf(msgbuf, MSGBUF_SIZE, "Not enough memory to read file %s.", name);
            error_box(msgbuf);
            return 0;
        case PARSE_READ_ERROR:
            std::snprintf(msgbuf, MSGBUF_SIZE, "Error reading file %s: %s.", name,
                          std::strerror(machine::file_error_code(f)));
            error_box(msgbuf);
            return 0;
        case PARSE_CHANGED:
            std::snprintf(msgbuf, MSGBUF_SIZE,
                          "Error reading file %s: it changed while it was read.", name);
            error_box(msgbuf);
            return 0;
        case PARSE_INTERRUPTED:
            // The program is ending; the quit request ends it at its next
            // turn, with nothing to acknowledge first.
            return 0;
        case PARSE_VALUES:
        case PARSE_NO_VALUES:
            break;
    }
    // A file that was read is a fresh start, also when it held no value.
    replace_data(fresh);
    return 255;
}

void replace_data(raw_node* fresh) {
    // The histogram and every fit belonged to the data it replaces.
    free_raw_list(&raw_list);
    raw_list = fresh;
    last_numbins = 0;
    free_freq_dist(&freq_dist);
    void_fits();
    set_field_text(current_file, file_name);
}
