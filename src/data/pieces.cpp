// The data file reader's way through a stream that can be read at any
// offset: two passes of the workers over pieces of FILE_PIECE bytes, the
// first counting the lines that start in each piece, the second converting
// them into the keys' places that the counts give.  The contract is
// data/pieces.h.
//
// A position of the text starts a line when it is the first, or follows a
// line feed, or follows a carriage return and is no line feed (a carriage
// return and a line feed are one line end).  That rule looks at two bytes,
// so each piece is read with the byte before it, and with PIECE_TAIL bytes
// after it for its last line, whose observation lies within its first
// LINE_KEEP bytes (data/tokens.h).

#include "data/pieces.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/state.h"
#include "data/blocks.h"
#include "data/rawlist.h"
#include "data/tokens.h"
#include "machine/cpu.h"
#include "machine/files.h"
#include "machine/memory.h"

namespace data_reading {

namespace {

constexpr size_t PIECE_TAIL = LINE_KEEP + 16;
// A piece's bytes, the one before it and its tail.
constexpr size_t PIECE_BUFFER = 1 + FILE_PIECE + PIECE_TAIL;
// Keys moved by one worker at a time when gaps are closed.
constexpr size_t MOVE_CHUNK = size_t{1} << 16;

struct file_piece {
    uint64_t lines;      // lines that start in the piece
    uint64_t place;      // place of its first key: the lines before it
    uint64_t bad_lines;  // lines without an observation
    key_summary keys;
    uint64_t spare_at;  // where its keys wait while gaps are closed
    bool differs;       // a read found other bytes than the one before
    bool has_first;     // its first line holds an observation,
    uint64_t first;     // whose key this is
};

// The bytes of piece k as read into a buffer: text[0] is the byte at
// offset `from`, the one before the piece (none for the first).
struct piece_text {
    const char* text;
    uint64_t from;
    const char* begin;  // the piece's first byte
    const char* limit;  // just after its last byte
    const char* end;    // just after the last byte read (the tail)
};

// Reads piece k of a stream of `size` bytes into the buffer; 0 when the
// stream held fewer bytes than its size.
int16_t read_piece(machine::File* f, uint64_t size, size_t k, char* buffer, piece_text* t) {
    const uint64_t begin = static_cast<uint64_t>(k) * FILE_PIECE;
    const uint64_t limit = std::min<uint64_t>(size, begin + FILE_PIECE);
    const uint64_t from = begin == 0 ? 0 : begin - 1;
    const uint64_t to = std::min<uint64_t>(size, limit + PIECE_TAIL);
    const auto wanted = static_cast<size_t>(to - from);
    t->text = buffer;
    t->from = from;
    t->begin = buffer + (begin - from);
    t->limit = buffer + (limit - from);
    t->end = buffer + wanted;
    return machine::file_read_at(f, buffer, wanted, from) == wanted ? 255 : 0;
}

// Eight bytes of text as one word, the first byte in its lowest bits.
uint64_t load_word(const char* p) {
    uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

constexpr uint64_t LOW_BITS = 0x7F7F7F7F7F7F7F7F;
constexpr uint64_t EVERY_BYTE = 0x0101010101010101;

// A flag in the top bit of every byte of w that equals c, each byte tested
// alone.
uint64_t bytes_equal(uint64_t w, char c) {
    const uint64_t x = w ^ (EVERY_BYTE * static_cast<unsigned char>(c));
    return ~(((x & LOW_BITS) + LOW_BITS) | x) & ~LOW_BITS;
}

// The line starts among the 8 * words positions from b on, eight at a
// time: each position's byte and the byte before it, from two words a byte
// apart.
uint64_t count_in_words(const char* b, size_t words) {
    uint64_t n = 0;
    for (size_t w = 0; w < words; ++w, b += 8) {
        const uint64_t before = load_word(b - 1);
        const uint64_t starts = bytes_equal(before, '\n') |
                                (bytes_equal(before, '\r') & ~bytes_equal(load_word(b), '\n'));
        // One bit a position, each in its own byte: their sum is one byte.
        n += ((starts >> 7) * EVERY_BYTE) >> 56;
    }
    return n;
}

#if defined(__SSE2__)
// Positions taken sixteen at a time, in stretches of at most 255 (a byte's
// count each).
constexpr size_t STRETCH = 255 * 16;

// The line starts among the `stretch` positions from b on (a multiple of
// 16, at most STRETCH), sixteen at a time: a line feed before the position,
// or a carriage return before it and no line feed at it.
uint64_t count_with_returns(const char* b, size_t stretch) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    __m128i starts = _mm_setzero_si128();
    for (size_t i = 0; i < stretch; i += 16) {
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i - 1));
        const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i start =
            _mm_or_si128(_mm_cmpeq_epi8(before, lf),
                         _mm_andnot_si128(_mm_cmpeq_epi8(at, lf), _mm_cmpeq_epi8(before, cr)));
        starts = _mm_sub_epi8(starts, start);
    }
    const __m128i sums = _mm_sad_epu8(starts, _mm_setzero_si128());
    return static_cast<uint64_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<uint64_t>(_mm_extract_epi16(sums, 4));
}

// The line starts among the `bytes` positions from b on (a multiple of
// 16): in text without carriage returns, the line feeds just before them,
// counted sixteen at a time; a stretch with a carriage return just before
// any of its positions is counted again with the carriage returns.
uint64_t count_in_vectors(const char* b, size_t bytes) {
    uint64_t n = 0;
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (bytes > 0) {
        const size_t stretch = std::min(bytes, STRETCH);
        __m128i feeds = _mm_setzero_si128();
        __m128i returns = _mm_setzero_si128();
        for (size_t i = 0; i < stretch; i += 16) {
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i - 1));
            // A byte equal to the line feed is all ones, that is -1.
            feeds = _mm_sub_epi8(feeds, _mm_cmpeq_epi8(before, lf));
            returns = _mm_or_si128(returns, _mm_cmpeq_epi8(before, cr));
        }
        if (_mm_movemask_epi8(returns) != 0) {
            n += count_with_returns(b, stretch);
        } else {
            const __m128i sums = _mm_sad_epu8(feeds, _mm_setzero_si128());
            n += static_cast<uint64_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<uint64_t>(_mm_extract_epi16(sums, 4));
        }
        b += stretch;
        bytes -= stretch;
    }
    return n;
}
#endif

// The number of positions of the piece that start a line.
uint64_t count_line_starts(const piece_text& t) {
    const char* b = t.begin;
    uint64_t n = 0;
    if (t.from == 0 && b == t.text && b < t.limit) {
        n = 1;
        ++b;
    }
#if defined(__SSE2__)
    const auto vectors = static_cast<size_t>(t.limit - b) / 16 * 16;
    n += count_in_vectors(b, vectors);
    b += vectors;
#endif
    const auto words = static_cast<size_t>(t.limit - b) / 8;
    n += count_in_words(b, words);
    b += words * 8;
    for (; b < t.limit; ++b) {
        const char before = b[-1];
        n += static_cast<uint64_t>(before == '\n' || (before == '\r' && *b != '\n'));
    }
    return n;
}

// The first position of the piece that starts a line, or a position at or
// after its limit when none does.
const char* first_line_start(const piece_text& t) {
    const char* const b = t.begin;
    if (b == t.limit || (t.from == 0 && b == t.text)) return b;
    const char before = b[-1];
    if (before == '\n') return b;
    if (before == '\r') return *b == '\n' ? b + 1 : b;
    return next_line_start(find_line_end(b, t.end), t.end);
}

// Calls visit(value, got) for each line that starts in the piece, in order,
// as the line rule reads it (got 255 with the value, else 0); stops early
// when visit returns false.  Returns the number of lines visited.  Always
// built into its caller: called apart, it reaches the caller's summary and
// places through the visitor's references, and every node stored sends
// them back to memory.
template <typename Visit>
[[gnu::always_inline]] inline uint64_t each_line(const piece_text& t, Visit visit) {
    uint64_t lines = 0;
    for (const char* p = first_line_start(t); p < t.limit;) {
        double v = 0.0;
        int16_t got = 0;
        p = scan_line_at(p, t.text, t.end, &v, &got);
        ++lines;
        if (!visit(v, got)) break;
    }
    return lines;
}

// The pieces of one pass, handed out to the workers in runs of `run`
// pieces one after the other, each worker with its own buffer.
struct piece_pass {
    machine::File* f;
    uint64_t size;
    file_piece* pieces;
    size_t count;
    char** buffers;
    size_t slots;  // room for buffers
    size_t lanes;  // buffers had
};

template <typename Work>
void run_pass(const piece_pass& pass, size_t run, Work work) {
    std::atomic<size_t> next{0};
    machine::parallel_for(pass.lanes, 1, [&](size_t begin, size_t end) {
        for (size_t lane = begin; lane < end; ++lane) {
            for (size_t k = next.fetch_add(run); k < pass.count; k = next.fetch_add(run)) {
                work(k, std::min(pass.count, k + run), pass.buffers[lane]);
            }
        }
    });
}

void count_piece(const piece_pass& pass, size_t k, char* buffer) {
    file_piece* const piece = &pass.pieces[k];
    piece_text t{};
    if (read_piece(pass.f, pass.size, k, buffer, &t) == 0) {
        piece->differs = true;
        return;
    }
    piece->lines = count_line_starts(t);
    // The piece's first observation, which with the others' tells whether
    // the file looks to be in order.
    const char* const first = first_line_start(t);
    if (first < t.limit) {
        double v = 0.0;
        int16_t got = 0;
        scan_line_at(first, t.text, t.end, &v, &got);
        piece->has_first = got != 0;
        piece->first = key_of(v);
    }
}

// True when the first observations of the pieces stand in order, as they
// do in a file in order, and as they hardly ever do over several pieces of
// a file that is not.  One piece tells nothing.
bool looks_in_order(const file_piece* pieces, size_t count) {
    if (count < 2) return false;
    uint64_t last = 0;
    for (size_t k = 0; k < count; ++k) {
        if (!pieces[k].has_first) continue;
        if (pieces[k].first < last) return false;
        last = pieces[k].first;
    }
    return true;
}

// The sums of the list's pieces (RAW_PIECE nodes from the head) that the
// nodes written straight into the block add up to on the way, for a run of
// the file's pieces that one worker converts one after the other: a list
// piece that begins inside the run is added up whole; one that the run
// begins inside is left for afterwards.
struct run_sums {
    double* sums;    // the room for every list piece's sum
    uint64_t nodes;  // of the whole list
    uint64_t left;   // nodes still to come in the list piece of the next
    double sum;      // of the list piece's nodes so far
    bool whole;      // this run holds its first node
};

// The sums of a run that begins with node `at`.
run_sums sums_from(double* sums, uint64_t nodes, uint64_t at) {
    const uint64_t end = std::min<uint64_t>(nodes, (at / RAW_PIECE + 1) * RAW_PIECE);
    return run_sums{sums, nodes, end - at, 0.0, at % RAW_PIECE == 0};
}

// Adds the value of node i, in list order.
void sums_take(run_sums* r, uint64_t i, double v) {
    r->sum += v;
    if (--r->left == 0) {
        if (r->whole) r->sums[i / RAW_PIECE] = r->sum;
        r->left = std::min<uint64_t>(RAW_PIECE, r->nodes - (i + 1));
        r->sum = 0.0;
        r->whole = true;
    }
}

// Converts piece k into the block: its keys at their places or, `linked`,
// its nodes at their places, each linked to the next place (their values
// added to `sums` when it is not null), its summary then taken by
// summary_take_in_order.
void convert_piece(const piece_pass& pass, size_t k, char* buffer, raw_node* block, bool linked,
                   run_sums* sums) {
    file_piece* const piece = &pass.pieces[k];
    piece_text t{};
    if (read_piece(pass.f, pass.size, k, buffer, &t) == 0) {
        piece->differs = true;
        return;
    }
    uint64_t* const out = reinterpret_cast<uint64_t*>(block) + piece->place;
    raw_node* const nodes = block + piece->place;
    const bool aligned = reinterpret_cast<uintptr_t>(block) % 16 == 0;
    key_summary s = EMPTY_SUMMARY;
    uint64_t bad = 0;
    const uint64_t lines = each_line(t, [&](double v, int16_t got) {
        if (got == 0) {
            ++bad;
            return true;
        }
        // More values than the lines counted: the bytes have changed.
        if (s.count == piece->lines) return false;
        const uint64_t key = key_of(v);
        if (linked) {
            raw_node* const node = nodes + s.count;
            store_node(node, v, node + 1, aligned);
            if (sums != nullptr) sums_take(sums, piece->place + s.count, v);
            summary_take_in_order(&s, key);
        } else {
            out[s.count] = key;
            summary_take(&s, key);
        }
        return true;
    });
    if (linked) nodes_stored();
    piece->bad_lines = bad;
    piece->keys = s;
    if (lines != piece->lines || s.count + bad != lines) piece->differs = true;
}

// Turns the first n nodes of the block into the first n keys, in place.
// Key i takes the block's word i, which is a word of node i / 2, so the
// nodes are taken from the bottom up in stretches, each twice as long as
// the one before: the words a stretch writes are those of the nodes before
// it, and so the workers take the nodes of a stretch side by side.
void nodes_to_keys(raw_node* block, size_t n) {
    auto* const words = reinterpret_cast<uint64_t*>(block);
    auto take = [&](size_t i) {
        double v = 0.0;
        std::memcpy(&v, &block[i].value, sizeof v);
        const uint64_t key = key_of(v);
        std::memcpy(&words[i], &key, sizeof key);
    };
    if (n > 0) take(0);
    for (size_t lo = 1; lo < n; lo *= 2) {
        const size_t hi = std::min(n, 2 * lo);
        machine::parallel_for(hi - lo, MOVE_CHUNK, [&](size_t begin, size_t end) {
            for (size_t i = lo + begin; i < lo + end; ++i) take(i);
        });
    }
}

// The runs of pieces converted straight into nodes: a few for each worker,
// so that one that is held up leaves little for the others to wait for,
// and few in all, for each run begins inside a list piece that is added
// up afterwards.
constexpr size_t RUNS_A_LANE = 8;

// Adds up, from their nodes, the list pieces that runs of `run` pieces
// began inside.
void sum_cut_pieces(const piece_pass& pass, size_t run, const raw_node* block, size_t n,
                    double* sums) {
    machine::parallel_for((pass.count + run - 1) / run, 1, [&](size_t begin, size_t end) {
        for (size_t g = begin; g < end; ++g) {
            const uint64_t at = pass.pieces[g * run].place;
            if (at >= n || at % RAW_PIECE == 0) continue;
            const size_t k = static_cast<size_t>(at / RAW_PIECE);
            // A list piece that two runs begin inside is added up by the
            // first of them alone.
            if (g > 0 && pass.pieces[(g - 1) * run].place > k * RAW_PIECE) continue;
            sums[k] = raw_piece_sum(block, n, k);
        }
    });
}

// Completes the summary of the n keys of the block's nodes, which stand in
// order, that summary_take_in_order took: the lowest and highest are the
// first and last, and the zeros of each sign lie together.
void summary_in_order(const raw_node* block, size_t n, key_summary* s) {
    s->lowest = s->first;
    s->highest = s->last;
    s->descending = s->first == s->last;
    const auto below = [block, n](uint64_t key) {
        return static_cast<uint64_t>(
            std::partition_point(block, block + n,
                                 [key](const raw_node& node) { return key_of(node.value) < key; }) -
            block);
    };
    const uint64_t minus = below(MINUS_ZERO_KEY);
    const uint64_t plus = below(PLUS_ZERO_KEY);
    s->minus_zeros = plus - minus;
    s->plus_zeros = below(PLUS_ZERO_KEY + 1) - plus;
}

// The pieces' summaries again, and the file's, from their keys: for keys
// that were taken in order and proved not to be.
void summarise_keys(file_piece* pieces, size_t count, const uint64_t* keys, key_summary* all) {
    machine::parallel_for(count, 1, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            key_summary s = EMPTY_SUMMARY;
            const uint64_t from = pieces[k].place;
            for (uint64_t i = from; i < from + pieces[k].keys.count; ++i) summary_take(&s, keys[i]);
            pieces[k].keys = s;
        }
    });
    *all = EMPTY_SUMMARY;
    for (size_t k = 0; k < count; ++k) add_summary(all, pieces[k].keys);
}

bool any_differs(const file_piece* pieces, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        if (pieces[k].differs) return true;
    }
    return false;
}

// True when the stream holds more than `size` bytes now.
bool grew(machine::File* f, uint64_t size) {
    char byte = 0;
    return machine::file_read_at(f, &byte, 1, size) != 0;
}

// Closes the gaps that the bad lines left behind the pieces' keys: the
// keys of the pieces after the first gap go to the block's second half,
// side by side, and come back to follow the keys before them.
void close_gaps(file_piece* pieces, size_t count, uint64_t* keys, uint64_t capacity) {
    size_t first = 0;
    while (first < count && pieces[first].keys.count == pieces[first].lines) ++first;
    if (first + 1 >= count) return;  // no keys stand after a gap
    const uint64_t base = pieces[first].place + pieces[first].keys.count;
    uint64_t moved = 0;
    for (size_t k = first + 1; k < count; ++k) {
        pieces[k].spare_at = moved;
        moved += pieces[k].keys.count;
    }
    if (moved == 0) return;
    uint64_t* const spare = keys + capacity;
    machine::parallel_for(count - first - 1, 1, [&](size_t begin, size_t end) {
        for (size_t k = first + 1 + begin; k < first + 1 + end; ++k) {
            copy_keys(spare + pieces[k].spare_at, keys + pieces[k].place, pieces[k].keys.count);
        }
    });
    machine::parallel_for(moved, MOVE_CHUNK, [&](size_t begin, size_t end) {
        copy_keys(keys + base + begin, spare + begin, end - begin);
    });
}

void release_pass(piece_pass* pass) {
    for (size_t lane = 0; lane < pass->lanes; ++lane)
        sys_release(pass->buffers[lane], PIECE_BUFFER);
    if (pass->buffers != nullptr) sys_release(pass->buffers, pass->slots * sizeof(char*));
    if (pass->pieces != nullptr) sys_release(pass->pieces, pass->count * sizeof(file_piece));
    *pass = piece_pass{};
}

// Takes the pieces' table and a buffer for each worker that can have one;
// 0 when not even one buffer could be had.
int16_t prepare_pass(machine::File* f, uint64_t size, piece_pass* pass) {
    *pass = piece_pass{f, size, nullptr, 0, nullptr, 0, 0};
    const uint64_t count = (size + FILE_PIECE - 1) / FILE_PIECE;
    if (count > SIZE_MAX / sizeof(file_piece)) return 0;
    pass->pieces =
        static_cast<file_piece*>(sys_alloc(static_cast<size_t>(count) * sizeof(file_piece)));
    if (pass->pieces == nullptr) return 0;
    pass->count = static_cast<size_t>(count);
    for (size_t k = 0; k < pass->count; ++k)
        pass->pieces[k] = file_piece{0, 0, 0, EMPTY_SUMMARY, 0, false, false, 0};
    const size_t workers = machine::cpu_workers();
    pass->buffers = static_cast<char**>(sys_alloc(workers * sizeof(char*)));
    if (pass->buffers == nullptr) return 0;
    pass->slots = workers;
    const size_t wanted = std::min<size_t>(workers, pass->count);
    // Fewer buffers than workers only make the passes slower.
    while (pass->lanes < wanted) {
        char* buffer = static_cast<char*>(sys_alloc(PIECE_BUFFER));
        if (buffer == nullptr) break;
        pass->buffers[pass->lanes++] = buffer;
    }
    return pass->lanes > 0 ? 255 : 0;
}

}  // namespace

pieces_outcome read_pieces(machine::File* f, value_store* s, void (*bad_line)(int64_t line),
                           size_t most_values) {
    *s = EMPTY_STORE;
    const int64_t known = machine::file_size(f);
    const uint64_t size = known > 0 ? static_cast<uint64_t>(known) : 0;
    if (size == 0) return grew(f, 0) ? PIECES_CHANGED : PIECES_READ;
    piece_pass pass{};
    if (prepare_pass(f, size, &pass) == 0) {
        release_pass(&pass);
        return PIECES_NO_MEMORY;
    }
    run_pass(pass, 1, [&](size_t begin, size_t end, char* buffer) {
        for (size_t k = begin; k < end; ++k) count_piece(pass, k, buffer);
    });
    if (any_differs(pass.pieces, pass.count) || machine::file_error(f)) {
        release_pass(&pass);
        return PIECES_CHANGED;
    }
    uint64_t lines = 0;
    for (size_t k = 0; k < pass.count; ++k) {
        pass.pieces[k].place = lines;
        lines += pass.pieces[k].lines;
    }
    // Every line may hold a value: a file of more lines than the budget
    // holds values is refused before its block is taken.
    if (lines > most_values) {
        release_pass(&pass);
        return PIECES_NO_MEMORY;
    }
    // A file that looks to be in order is converted straight into the
    // list's nodes, which spares it the pass that turns keys into nodes;
    // should it hold a bad line or prove out of order after all, the nodes
    // are turned into keys and it goes on as any other file.
    const bool linked = looks_in_order(pass.pieces, pass.count);
    raw_node* block = nullptr;
    double* sums = nullptr;  // the list pieces' sums, for nodes written straight
    size_t run = 1;
    if (lines > 0) {
        if (lines > SIZE_MAX / sizeof(raw_node)) {
            release_pass(&pass);
            return PIECES_NO_MEMORY;
        }
        block = static_cast<raw_node*>(
            pool_take(&raw_node_pool, sizeof(raw_node), static_cast<size_t>(lines)));
        if (block == nullptr) {
            release_pass(&pass);
            return PIECES_NO_MEMORY;
        }
        machine::mem_expect_dense(block, static_cast<size_t>(lines) * sizeof(raw_node));
        if (!linked) {
            run_pass(pass, 1, [&](size_t begin, size_t end, char* buffer) {
                for (size_t k = begin; k < end; ++k)
                    convert_piece(pass, k, buffer, block, false, nullptr);
            });
        } else {
            sums = raw_sums_room(raw_pieces_of(static_cast<size_t>(lines)));
            run = std::max<size_t>(1, pass.count / (pass.lanes * RUNS_A_LANE));
            run_pass(pass, run, [&](size_t begin, size_t end, char* buffer) {
                run_sums r = sums_from(sums, lines, pass.pieces[begin].place);
                for (size_t k = begin; k < end; ++k)
                    convert_piece(pass, k, buffer, block, true, sums != nullptr ? &r : nullptr);
            });
        }
    }
    if (any_differs(pass.pieces, pass.count) || grew(f, size) || machine::file_error(f) ||
        !machine::file_unchanged(f)) {
        if (block != nullptr) pool_drop(&raw_node_pool, block);
        release_pass(&pass);
        return PIECES_CHANGED;
    }

    // The boxes come from this thread alone, in the order of the lines.
    for (size_t k = 0; k < pass.count; ++k) {
        const file_piece& piece = pass.pieces[k];
        if (piece.bad_lines == 0) continue;
        piece_text t{};
        if (read_piece(f, size, k, pass.buffers[0], &t) == 0) continue;
        auto line = static_cast<int64_t>(piece.place) + 1;
        each_line(t, [&](double, int16_t got) {
            if (got == 0) bad_line(line);
            ++line;
            return true;
        });
    }
    key_summary summary = EMPTY_SUMMARY;
    for (size_t k = 0; k < pass.count; ++k) add_summary(&summary, pass.pieces[k].keys);
    if (summary.count == 0) {
        if (block != nullptr) pool_drop(&raw_node_pool, block);
        release_pass(&pass);
        return PIECES_READ;
    }
    if (linked && summary.count == lines && summary.ascending) {
        block[lines - 1].next = nullptr;
        summary_in_order(block, static_cast<size_t>(lines), &summary);
        if (sums != nullptr) sum_cut_pieces(pass, run, block, static_cast<size_t>(lines), sums);
        release_pass(&pass);
        *s =
            value_store{block, nullptr, static_cast<size_t>(lines), summary, true, sums != nullptr};
        return PIECES_READ;
    }
    auto* const keys = reinterpret_cast<uint64_t*>(block);
    if (linked) {
        nodes_to_keys(block, static_cast<size_t>(lines));
        summarise_keys(pass.pieces, pass.count, keys, &summary);
    }
    if (summary.count < lines) close_gaps(pass.pieces, pass.count, keys, lines);
    release_pass(&pass);
    *s = value_store{block, keys, static_cast<size_t>(lines), summary, false, false};
    return PIECES_READ;
}

}  // namespace data_reading
