// The reader on files far larger than one read of the stream: the line rule
// across the places where the text is cut for the workers, the boxes of the
// bad lines in file order, the order of the list for data of every shape,
// the memory it keeps and memory running out at any point.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/state.h"
#include "data/blocks.h"
#include "data/columns.h"
#include "data/keysort.h"
#include "data/messages.h"
#include "data/pieces.h"
#include "data/rawlist.h"
#include "data/reader.h"
#include "machine/console.h"
#include "machine/cpu.h"
#include "machine/files.h"
#include "machine/memory.h"
#include "support/context.h"
#include "support/values.h"

namespace {

using vtest::bit_list;
using vtest::list_values;

using vdata::bad_line;
using vdata::NO_VALID_DATA;

// The list a stable sort of the values in file order gives.
std::vector<uint64_t> stable_order(std::vector<double> values) {
    std::stable_sort(values.begin(), values.end());
    return bit_list(values);
}

class BulkRead : public vtest::Context {
  protected:
    void SetUp() override { start_answering(); }
    void TearDown() override {
        machine::cpu_set_workers(0);
        stop_answering();
    }

    // Reads the text as a file that can be read at any offset (in pieces,
    // by the workers side by side) or, `from_front`, as a pipe is read.
    int16_t parse(const std::string& text, raw_node** head, bool from_front = false) {
        machine::File* f = from_front ? machine::file_open_memory_stream(text.data(), text.size())
                                      : machine::file_open_memory(text.data(), text.size());
        const int16_t result = parse_data_stream(f, head);
        machine::file_close(f);
        return result;
    }

    // Reads the file both ways: each must give its values in stable sort
    // order and its boxes in file order.
    void expect_read_both_ways(const struct DataFile& f);
    // Reads the file by one worker and by several: the same list and the
    // same boxes, the ones the file holds.
    void read_alike_by_any_workers(const struct DataFile& f);
};

// A data file written line by line, with the values and the messages the
// reader must give for it.
struct DataFile {
    std::string text;
    std::vector<double> values;  // in file order
    std::vector<std::string> messages;
    std::vector<int64_t> bad_numbers;
    long long lines = 0;

    // A line holding a value: `number` is the text of the value that the
    // standard conversion reads, `before` and `after` what stands around it
    // on the line, the line end included.
    void value_line(const std::string& before, const std::string& number,
                    const std::string& after) {
        text += before + number + after;
        values.push_back(std::strtod(number.c_str(), nullptr));
        ++lines;
    }
    void bad(const std::string& line) {
        text += line;
        messages.push_back(bad_line(++lines));
        bad_numbers.push_back(lines);
    }
};

// v in C's %g, %f or %e form with the given precision.
std::string formatted(char form, int precision, double v) {
    char buf[64];
    if (form == 'f') {
        std::snprintf(buf, sizeof buf, "%.*f", precision, v);
    } else if (form == 'e') {
        std::snprintf(buf, sizeof buf, "%.*e", precision, v);
    } else {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    }
    return buf;
}

// About 20 MB of lines in every form the line rule knows, in random order:
// several reads of the stream, and hundreds of pieces for the workers.
DataFile mixed_file() {
    std::mt19937_64 gen(20251222);
    std::uniform_int_distribution<int> kind(0, 999);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> exponent(-60, 60);
    std::uniform_int_distribution<int> whole(-1000, 1000);
    std::uniform_int_distribution<int> bad_kind(0, 8);
    const char* const bad_lines[] = {"\n",  "   \n", "\t\n",   "abc\n", ".\n",
                                     "-\n", "\r\n",  "x1 2\n", "2,5\n"};
    DataFile f;
    // Line ends that straddle the powers of two from 1 MB to 16 MB: a
    // carriage return on the last byte before one, its line feed on it.
    size_t straddle = size_t{1} << 20;
    while (f.text.size() < (size_t{20} << 20)) {
        if (f.text.size() + 64 > straddle && f.text.size() < straddle) {
            const size_t pad = straddle - f.text.size() - 3;
            f.value_line(std::string(pad, ' '), "8", "\r\n");
            straddle *= 2;
            continue;
        }
        const int k = kind(gen);
        const double v = 600.0 * unit(gen);
        if (k < 600) {
            f.value_line("", formatted('g', 6, v), "\n");
        } else if (k < 700) {
            const double wide = std::ldexp(unit(gen) - 0.5, exponent(gen));
            f.value_line("", formatted('g', 17, wide), "\n");
        } else if (k < 750) {
            f.value_line(k % 2 == 0 ? "  \t" : "\t", std::to_string(whole(gen)), "\n");
        } else if (k < 800) {
            f.value_line("", formatted('f', 4, v), k % 2 == 0 ? " more words\n" : "\tx\n");
        } else if (k < 880) {
            f.value_line(" ", formatted('g', 5, v), "\r\n");
        } else if (k < 920) {
            const char* const zeros[] = {"0", "-0", "0.000", "-0.0e5"};
            f.value_line("", zeros[k % 4], "\n");
        } else if (k < 950) {
            f.value_line("", formatted('e', 3, v), k % 2 == 0 ? "abc\n" : ",x\n");
        } else if (k < 970) {
            // A carriage return alone ends a line, as a line feed does.
            f.value_line("", formatted('f', 2, v), "\r");
            f.value_line("", "6", "\n");
        } else if (k == 970 && unit(gen) < 0.02) {
            // A line longer than a piece of the workers, or two.
            const size_t length = 100000 + static_cast<size_t>(unit(gen) * 300000);
            f.value_line("", formatted('g', 6, v), " " + std::string(length, 'w') + "\n");
        } else if (k == 971 && unit(gen) < 0.1) {
            f.bad(bad_lines[bad_kind(gen)]);
        } else {
            f.value_line("", formatted('g', 7, v), "\n");
        }
    }
    // The last line has no line end: the end of the stream ends it.
    f.value_line("", "123.5", "");
    return f;
}

std::vector<int64_t> told_bad_lines;

void tell_bad_line(int64_t line) {
    told_bad_lines.push_back(line);
}

void BulkRead::expect_read_both_ways(const DataFile& f) {
    {
        // In pieces, without falling back to the front: the keys in file
        // order, the gaps of the bad lines closed.
        SCOPED_TRACE("the pieces alone");
        told_bad_lines.clear();
        machine::File* file = machine::file_open_memory(f.text.data(), f.text.size());
        data_reading::value_store store = data_reading::EMPTY_STORE;
        ASSERT_EQ(data_reading::read_pieces(file, &store, tell_bad_line, SIZE_MAX / 16),
                  data_reading::PIECES_READ);
        machine::file_close(file);
        std::vector<uint64_t> expected;
        for (const double v : f.values) expected.push_back(data_reading::key_of(v));
        ASSERT_EQ(store.summary.count, expected.size());
        if (!expected.empty()) {
            // What the store tells of its keys, for the sort.
            const data_reading::key_summary& s = store.summary;
            EXPECT_EQ(s.first, expected.front());
            EXPECT_EQ(s.last, expected.back());
            EXPECT_EQ(s.lowest, *std::min_element(expected.begin(), expected.end()));
            EXPECT_EQ(s.highest, *std::max_element(expected.begin(), expected.end()));
            EXPECT_EQ(s.minus_zeros,
                      static_cast<uint64_t>(std::count(expected.begin(), expected.end(),
                                                       data_reading::MINUS_ZERO_KEY)));
            EXPECT_EQ(s.plus_zeros,
                      static_cast<uint64_t>(std::count(expected.begin(), expected.end(),
                                                       data_reading::PLUS_ZERO_KEY)));
            EXPECT_EQ(s.ascending, std::is_sorted(expected.begin(), expected.end()));
            EXPECT_EQ(s.descending, std::is_sorted(expected.rbegin(), expected.rend()));
        }
        if (store.linked) {
            // Read straight into the list's nodes: in file order, each
            // linked to the next, the last to none.
            std::vector<uint64_t> found;
            bool linked = true;
            for (size_t i = 0; i < expected.size(); ++i) {
                found.push_back(data_reading::key_of(store.block[i].value));
                const raw_node* next = i + 1 < expected.size() ? &store.block[i + 1] : nullptr;
                linked = linked && store.block[i].next == next;
            }
            EXPECT_TRUE(found == expected);
            EXPECT_TRUE(linked);
        } else {
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), store.keys));
        }
        EXPECT_EQ(told_bad_lines, f.bad_numbers);
        if (store.block != nullptr) pool_drop(&raw_node_pool, store.block);
    }
    for (const bool from_front : {false, true}) {
        SCOPED_TRACE(from_front ? "read from the front" : "read in pieces");
        boxes().clear();
        raw_node* head = nullptr;
        ASSERT_EQ(parse(f.text, &head, from_front), 255);
        EXPECT_TRUE(bit_list(list_values(head)) == stable_order(f.values));
        EXPECT_EQ(boxes().messages(), f.messages);
        free_raw_list(&head);
    }
}

TEST_F(BulkRead, ManyReadsFollowTheLineRule) {
    const DataFile f = mixed_file();
    ASSERT_GT(f.messages.size(), 20u);
    expect_read_both_ways(f);
}

// A file whose lines end at the given offsets of the text in the given way,
// each offset a multiple of the piece size or next to one, so that a piece
// may begin on any byte of a line end or of a line.
TEST_F(BulkRead, PiecesMeetTheLineRuleAtTheirEdges) {
    constexpr size_t PIECE = size_t{1} << 18;
    struct EdgeCase {
        const char* name;
        // Writes what stands at the edge; the text before it reaches the
        // edge less `back` bytes.
        size_t back;
        std::function<void(DataFile&)> edge;
    };
    const std::vector<EdgeCase> cases = {
        {"a line feed just before the edge", 2, [](DataFile& f) { f.value_line("", "5", "\n"); }},
        {"a line feed on the edge", 1, [](DataFile& f) { f.value_line("", "5", "\n"); }},
        {"a carriage return before, its line feed on the edge", 2,
         [](DataFile& f) { f.value_line("", "5", "\r\n"); }},
        {"a carriage return on the edge, its line feed after", 1,
         [](DataFile& f) { f.value_line("", "5", "\r\n"); }},
        {"a carriage return alone before the edge", 2,
         [](DataFile& f) {
             f.value_line("", "5", "\r");
             f.value_line("", "6", "\n");
         }},
        {"a carriage return alone on the edge", 1,
         [](DataFile& f) {
             f.value_line("", "5", "\r");
             f.value_line("", "6", "\n");
         }},
        {"an empty line on the edge", 1,
         [](DataFile& f) {
             f.value_line("", "5", "\n");
             f.bad("\n");
         }},
        {"empty CR LF lines across the edge", 3,
         [](DataFile& f) {
             f.value_line("", "5", "\r\n");
             f.bad("\r\n");
             f.bad("\r\n");
         }},
        {"a number cut by the edge", 4, [](DataFile& f) { f.value_line("", "123.25", "\n"); }},
        {"a bad token cut by the edge", 3, [](DataFile& f) { f.bad("x1245\n"); }},
        {"a token ending past the first 4096 bytes of its line, across the edge", 100,
         [](DataFile& f) { f.bad(std::string(4090, ' ') + "1234567\n"); }},
        {"a token ending just within them, across the edge", 100,
         [](DataFile& f) { f.value_line(std::string(4088, ' '), "1234567", "\n"); }},
        {"a line over three pieces", 10,
         [](DataFile& f) { f.value_line("", "-8.5", " " + std::string(3 * PIECE, 'q') + "\n"); }},
        {"blanks over a whole piece", 10,
         [](DataFile& f) { f.bad(std::string(PIECE + 7, ' ') + "\n"); }},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        DataFile f;
        // A header line, which every key after it moves down for.
        f.bad("value\n");
        for (int edge = 1; edge <= 3; ++edge) {
            const size_t at = ((f.text.size() + c.back + 32) / PIECE + 1) * PIECE - c.back;
            while (f.text.size() + 16 < at) f.value_line("", std::to_string(f.lines % 977), "\n");
            const size_t pad = at - f.text.size();
            f.value_line(std::string(pad - 2, ' '), "1", "\n");
            c.edge(f);
        }
        // The text ended by a last line, with its line feed, and without
        // one on a piece's last byte.
        DataFile cut = f;
        f.value_line("", "42", "\n");
        expect_read_both_ways(f);
        if ((cut.text.size() + 2) % 2 != PIECE % 2) cut.value_line("", "7", " \n");
        while ((cut.text.size() + 2) % PIECE != 0) cut.value_line("", "7", "\n");
        cut.value_line("", "42", "");
        expect_read_both_ways(cut);
    }
}

TEST_F(BulkRead, CarriageReturnsFewAndFarBetween) {
    // Short lines ended by line feeds, and now and then, a few bytes to a
    // few thousand apart, a line ended by a carriage return alone, by one
    // and a line feed, or an empty line of a carriage return: long runs of
    // text without one beside runs with one at any byte.
    std::mt19937_64 gen(20261224);
    std::uniform_int_distribution<size_t> gap(1, 9000);
    std::uniform_int_distribution<int> kind(0, 2);
    DataFile f;
    size_t next = gap(gen);
    while (f.text.size() < (size_t{3} << 20)) {
        if (f.text.size() < next) {
            f.value_line("", std::to_string(f.lines % 1013), "\n");
            continue;
        }
        const int k = kind(gen);
        if (k == 0) {
            f.value_line("", "2.5", "\r");
        } else if (k == 1) {
            f.value_line("", "-3", "\r\n");
        } else {
            f.value_line("", "4", "\n");
            f.bad("\r");
        }
        next = f.text.size() + gap(gen);
    }
    f.value_line("", "9", "\n");
    expect_read_both_ways(f);
}

TEST_F(BulkRead, FilesThatLookToBeInOrder) {
    // Files of several pieces whose pieces begin with values in order: read
    // straight into the list's nodes when they are in order throughout,
    // and as any other file when a bad line or a value out of order turns
    // up inside a piece.  Files in descending order, with the same faults.
    struct InOrderCase {
        const char* name;
        std::function<void(DataFile&, size_t)> line;  // writes line i
    };
    constexpr size_t LINES = 150000;  // about 0.9 MB, four pieces
    const std::vector<InOrderCase> cases = {
        {"in order", [](DataFile& f, size_t i) { f.value_line("", std::to_string(i), "\n"); }},
        {"in order, equal values in runs",
         [](DataFile& f, size_t i) { f.value_line("", std::to_string(i / 1000), "\n"); }},
        {"in order but one bad line",
         [](DataFile& f, size_t i) {
             if (i == 100001) {
                 f.bad("n/a\n");
             } else {
                 f.value_line("", std::to_string(i), "\n");
             }
         }},
        {"in order but one value inside a piece",
         [](DataFile& f, size_t i) { f.value_line("", std::to_string(i == 70000 ? 5 : i), "\n"); }},
        {"minus zeros, then zeros, then the rest in order",
         [](DataFile& f, size_t i) {
             f.value_line("", i < 40000 ? "-0" : i < 80000 ? "0" : std::to_string(i), "\n");
         }},
        {"zeros of both signs mixed, then the rest in order",
         [](DataFile& f, size_t i) {
             f.value_line("", i < 80000 ? (i % 3 == 0 ? "-0" : "0.0") : std::to_string(i), "\n");
         }},
        {"in order, the last line without its line feed",
         [](DataFile& f, size_t i) {
             f.value_line("", std::to_string(i), i + 1 == LINES ? "" : "\n");
         }},
        // In descending order: turned around instead of sorted.
        {"descending but one bad line",
         [](DataFile& f, size_t i) {
             if (i == 100001) {
                 f.bad("n/a\n");
             } else {
                 f.value_line("", std::to_string(LINES - i), "\n");
             }
         }},
        {"descending, then zeros, then minus zeros",
         [](DataFile& f, size_t i) {
             f.value_line("",
                          i < 70000    ? std::to_string(LINES - i)
                          : i < 110000 ? "0"
                                       : "-0",
                          "\n");
         }},
        {"descending, the last line without its line feed",
         [](DataFile& f, size_t i) {
             f.value_line("", std::to_string(LINES - i), i + 1 == LINES ? "" : "\n");
         }},
    };
    for (const InOrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        DataFile f;
        for (size_t i = 0; i < LINES; ++i) c.line(f, i);
        expect_read_both_ways(f);
    }
}

// About 8 MB of doubles of every size in the forms programs write them, 17
// significant digits, ended by a carriage return and a line feed.
DataFile long_numbers_file() {
    std::mt19937_64 gen(20270104);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    DataFile f;
    while (f.text.size() < (size_t{8} << 20)) {
        const double v = std::ldexp(unit(gen) - 0.25, static_cast<int>(gen() % 200) - 100);
        f.value_line("", formatted(gen() % 4 == 0 ? 'e' : 'g', gen() % 4 == 0 ? 16 : 17, v),
                     "\r\n");
        if (gen() % 5000 == 0) f.bad("1e999\r\n");
    }
    return f;
}

// Ten readings, each a million times or so over, and a few bad lines.
DataFile few_values_file() {
    std::mt19937_64 gen(10);
    const char* const readings[] = {"12.5", "13",  "-0",   "0",   "13.25",
                                    "1e2",  "7.5", "-2.5", "0.0", "12.50"};
    DataFile f;
    for (int i = 0; i < 1500000; ++i) {
        f.value_line("", readings[gen() % 10], "\n");
        if (gen() % 200000 == 0) f.bad("n/a\n");
    }
    return f;
}

TEST_F(BulkRead, OneThreadAndManyReadTheSame) {
    // The same file read by one thread and by several: the same values in
    // the same order, to the bit, and the same boxes in the same order.
    struct ThreadsCase {
        const char* name;
        DataFile (*file)();
    };
    for (const ThreadsCase& c : {ThreadsCase{"every form", mixed_file},
                                 ThreadsCase{"17 digits and CRLF", long_numbers_file},
                                 ThreadsCase{"ten distinct values", few_values_file}}) {
        SCOPED_TRACE(c.name);
        read_alike_by_any_workers(c.file());
    }
}

void BulkRead::read_alike_by_any_workers(const DataFile& f) {
    std::vector<uint64_t> first_list;
    std::vector<std::string> first_messages;
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        machine::cpu_set_workers(threads);
        // Workers stay for the whole process: the read starts only those
        // that were not running yet (none in a process of this test alone).
        const unsigned before = machine::cpu_started_workers();
        boxes().clear();
        raw_node* head = nullptr;
        ASSERT_EQ(parse(f.text, &head), 255);
        const std::vector<uint64_t> got = bit_list(list_values(head));
        free_raw_list(&head);
        if (threads == 1) {
            first_list = got;
            first_messages = boxes().messages();
            EXPECT_EQ(machine::cpu_started_workers(), before);
        } else {
            EXPECT_TRUE(got == first_list);
            EXPECT_EQ(boxes().messages(), first_messages);
            EXPECT_EQ(machine::cpu_started_workers(), std::max(before, threads - 1));
        }
    }
    EXPECT_TRUE(first_list == stable_order(f.values));
    EXPECT_EQ(first_messages, f.messages);
}

TEST_F(BulkRead, AFileThatChangesWhileItIsReadIsRefused) {
    // The file is cut short, grows, or is written anew at the same size
    // after it was opened and before it is read: what the reader would get
    // is no one version of the file, so it says so and keeps the data it
    // had, in the piece reader and the column reader alike.
    const std::string dir = ::testing::TempDir() + "veldrix-changing-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/data.txt";
    std::string before = "x\n";
    for (int i = 0; i < 120000; ++i) before += std::to_string(i % 1000) + "\n";
    std::string cut = "x\n";
    for (int i = 0; i < 60000; ++i) cut += std::to_string(i % 1000) + "\n";
    std::string grown = before;
    for (int i = 0; i < 70000; ++i) grown += std::to_string(i % 77) + "\n";
    std::string same_size = before;
    same_size[2] = '9';
    const struct {
        const char* name;
        const std::string* now;
        bool column;
    } cases[] = {{"cut short", &cut, false},
                 {"grown", &grown, false},
                 {"written anew", &same_size, false},
                 {"cut short, one column", &cut, true},
                 {"grown, one column", &grown, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_data_column(c.column ? 1 : 0, nullptr, 0);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
        machine::File* f = machine::file_open_read(path.c_str());
        ASSERT_NE(f, nullptr);
        // A second of the file's clock later, so that even a file system
        // that keeps whole seconds sees the change.
        std::this_thread::sleep_for(std::chrono::milliseconds(c.now == &same_size ? 1100 : 10));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << *c.now;
        boxes().clear();
        free_raw_list(&raw_list);
        const double old_values[] = {1.5, 2.5};
        ASSERT_EQ(raw_list_build(old_values, 2, &raw_list), 255);
        raw_node* const kept = raw_list;
        EXPECT_EQ(read_data_stream(f, "data.txt"), 0);
        machine::file_close(f);
        EXPECT_EQ(
            boxes().messages(),
            std::vector<std::string>{"Error reading file data.txt: it changed while it was read."});
        EXPECT_EQ(raw_list, kept);
        EXPECT_EQ(list_values(raw_list), (std::vector<double>{1.5, 2.5}));
    }
    set_data_column(0, nullptr, 0);
    std::filesystem::remove_all(dir);
}

TEST_F(BulkRead, LinesLongerThanAnyRead) {
    // Lines of 20 and 40 MB, far more than the reader takes from the stream
    // at once, between ordinary lines: each is one line, of which only the
    // start counts.
    DataFile f;
    f.value_line("", "3", "\n");
    f.value_line("  ", "-7.5", ' ' + std::string(size_t{20} << 20, 'z') + "\n");
    f.bad("\n");
    f.value_line("", "2", "\r\n");
    f.bad(std::string(size_t{40} << 20, '\t') + "\n");
    f.value_line("", "1", "");
    expect_read_both_ways(f);
}

TEST_F(BulkRead, NumbersAtTheEdgesOfTheShortForm) {
    // Around the digits and powers of ten that a double holds exactly, each
    // ended by every kind of line end and separator: the value is the
    // standard conversion's to the last bit.
    const std::vector<std::string> numbers = {
        "9007199254740992",
        "9007199254740993",
        "-9007199254740995",
        "1234567890123456789",
        "12345678901234567891",
        "0.1234567890123456789",
        "123456789.0123456789",
        "0.0000000000000000000001",
        "0.00000000000000000000001",
        "1.0000000000000000000001",
        "4503599627370497.5",
        "9007199254740992.9",
        "-0",
        "+.5",
        "5.",
        "-.25",
        "0007",
        "0.30000000000000004",
        "2.2250738585072011e-308",
    };
    const std::vector<std::string> ends = {"\n",  " x\n", "\t9\n", "\r\n", "\r",
                                           "e\n", ",\n",  ";x\n",  "\r7\n"};
    std::string text;
    std::vector<double> expected;
    for (const std::string& number : numbers) {
        for (const std::string& end : ends) {
            text += number + end;
            expected.push_back(std::strtod(number.c_str(), nullptr));
        }
        expected.push_back(7);  // the line after the last lone CR
    }
    text += numbers[1];  // the last line, ended by the end of the stream
    expected.push_back(std::strtod(numbers[1].c_str(), nullptr));
    raw_node* head = nullptr;
    ASSERT_EQ(parse(text, &head), 255);
    EXPECT_EQ(bit_list(list_values(head)), stable_order(expected));
    EXPECT_TRUE(boxes().messages().empty());
    free_raw_list(&head);
}

TEST_F(BulkRead, ShortNumbersOfEveryLengthAndPoint) {
    // Numbers of 1 to 16 characters, the point at every place or none, with
    // and without a sign, each alone on its line: the most frequent form
    // of a data file, read sixteen bytes at a time; and lines just outside
    // that form beside them.  The value is the standard conversion's.
    std::mt19937_64 gen(16);
    std::uniform_int_distribution<int> digit(0, 9);
    DataFile f;
    f.value_line("", "1", "\n");
    for (size_t length = 1; length <= 16; ++length) {
        for (size_t point = 0; point <= length + 1; ++point) {
            for (const char* sign : {"", "-", "+"}) {
                std::string number = sign;
                for (size_t i = 0; i < length; ++i) {
                    if (i == point) number += '.';
                    number += static_cast<char>('0' + digit(gen));
                }
                if (point == length) number += '.';
                f.value_line("", number, "\n");
                f.value_line("", std::to_string(f.lines), "\n");
            }
        }
    }
    // Not the short form: other text on the line, two points, a lone sign
    // or point, a blank before the number, no line feed after it within
    // sixteen bytes.
    f.value_line("", "1.25", ".5\n");
    f.value_line("", "12", "a\n");
    f.value_line("", "-7", "-\n");
    f.bad("-\n");
    f.bad(".\n");
    f.bad("+-5\n");
    f.value_line(" ", "3.5", "\n");
    f.value_line("", "123456789012.25", "\n");
    f.value_line("", "-1234567890123.5", "\n");
    f.value_line("", "99999999999999", " and words after it\n");
    // The last lines are short of sixteen bytes before the end.
    f.value_line("", "2.5", "\n");
    f.value_line("", "-0", "\n");
    f.value_line("", "8", "");
    expect_read_both_ways(f);
}

TEST_F(BulkRead, LongAndExponentNumbersAsProgramsWriteThem) {
    // The 15 to 19 digits and the exponent forms that programs write
    // (%.17g, %.16e, Python's repr), alone on a line up to 31 bytes long
    // and ended by every line end: the value is the standard conversion's
    // to the last bit, through the halfway cases, the edges of the doubles'
    // range and exponents of every length.  Beside them the forms a
    // broader parser takes and a data file does not.
    DataFile f;
    const std::vector<std::string> numbers = {
        "9999999999999999999",
        "99999999999999999999",
        "0.0000000000000000001",
        "123456789012345678.9",
        "-1.2345678901234567e-300",
        "9.8765432109876543E+299",
        "1.7976931348623157e308",
        "1.7976931348623158e+308",
        "4.9406564584124654e-324",
        "2.4703282292062328e-324",
        "2.4703282292062327e-324",
        "2.2250738585072014e-308",
        "2.2250738585072011e-308",
        "9007199254740993.0",
        "9007199254740992.5000",
        "7.2057594037927933e16",
        "1.00000000000000011102230246251565404236316680908203125",
        "4.35679299999999990e1",
        "1e-4000",
        "-1e-40000",
        "1e5",
        "1E+05",
        "+2.5e-3",
        "-.5e1",
        "5.e0",
        "0e9999",
        "1e0022",
        "100.12345678901234",
        "0.30000000000000004",
    };
    const std::vector<std::string> ends = {"\n", "\r\n", "\r", " x\n", "\t1\n", "e\n", "e+\n"};
    for (const std::string& number : numbers) {
        for (const std::string& end : ends) f.value_line("", number, end);
    }
    // Doubles from all of the range in the forms programs write them.
    std::mt19937_64 gen(17);
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = gen();
        if (((bits >> 52) & 0x7FF) == 0x7FF) bits ^= uint64_t{1} << 62;
        double v = 0.0;
        std::memcpy(&v, &bits, sizeof v);
        const char form = "ge"[i % 2];
        f.value_line("", formatted(form, form == 'g' ? 17 : 16, v), i % 3 == 0 ? "\r\n" : "\n");
        f.value_line("", formatted('g', 15 + i % 5, std::ldexp(1.0 + v * 1e-320, i % 60 - 30)),
                     "\n");
    }
    // Beyond the largest double, or not a decimal number.
    for (const char* line :
         {"1.7976931348623159e308\n", "1e0400\r\n", "-1e99999\n", "inf\n", "-inf\r\n", "+nan\n",
          "nan(1)\n", "infinity\n", "0x1p3\n", "0x1A\r\n", "+-1e5\n", "-+5\n", ".e5\n", "e5\n"}) {
        f.bad(line);
    }
    f.value_line("", "2.5", "\n");
    expect_read_both_ways(f);
}

struct OrderCase {
    const char* name;
    size_t count;
    std::function<double(size_t, std::mt19937_64&)> value;  // the value of line i
};

TEST_F(BulkRead, ListOrderForDataOfEveryShape) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double one_up = std::nextafter(1.0, 2.0);
    const std::vector<OrderCase> cases = {
        {"all equal", 100000, [](size_t, std::mt19937_64&) { return 7.25; }},
        {"two values alternating", 100000,
         [](size_t i, std::mt19937_64&) { return i % 2 == 0 ? 3.0 : -3.0; }},
        {"ten integers", 150000,
         [](size_t, std::mt19937_64& g) { return static_cast<double>(g() % 10); }},
        {"one value nine times in ten", 150000,
         [&](size_t, std::mt19937_64& g) { return g() % 10 != 0 ? 5.0 : 100.0 * unit(g); }},
        {"neighbours a last bit apart", 100000,
         [&](size_t, std::mt19937_64& g) { return g() % 2 == 0 ? 1.0 : one_up; }},
        // Lines of eight bytes in rising runs that each start on a multiple
        // of 128 KB of text, every run below the one before: the text may
        // well be cut for the workers just where the order breaks.
        {"rising runs, each below the one before", 40 * 16384,
         [](size_t i, std::mt19937_64&) {
             const auto run = static_cast<double>(39 - i / 16384);
             return 1000000.0 + run * 20000.0 + static_cast<double>(i % 16384);
         }},
        {"descending", 100000,
         [](size_t i, std::mt19937_64&) { return 1e6 - static_cast<double>(i) * 0.5; }},
        // Descending files are turned around instead of sorted: runs of
        // equal values, an odd count, zeros of both signs in the middle (a
        // stable sort keeps their signs in file order) and one value out of
        // the descent, which the turn must not take.
        {"descending in runs of equal values, an odd count", 1000001,
         [](size_t i, std::mt19937_64&) { return 5e5 - static_cast<double>(i / 7) * 0.25; }},
        {"descending through zeros of both signs", 100001,
         [](size_t i, std::mt19937_64&) {
             const double v = 50000.0 - static_cast<double>(i);
             return std::fabs(v) < 40.0 ? (v >= 0.0 ? 0.0 : -0.0) : v;
         }},
        // The same lines falling in runs of 256 KB, every run above the one
        // before: each piece of the text may be in descending order alone.
        {"falling runs, each above the one before", 20 * 32768,
         [](size_t i, std::mt19937_64&) {
             const auto run = static_cast<double>(i / 32768);
             return 1000000.0 + run * 40000.0 + static_cast<double>(32767 - i % 32768);
         }},
        {"descending but one value", 300000,
         [](size_t i, std::mt19937_64&) {
             return i == 150000 ? 1e6 : 1e6 - static_cast<double>(i);
         }},
        {"ascending but the last", 100000,
         [](size_t i, std::mt19937_64&) {
             return i + 1 == 100000 ? -1.0 : static_cast<double>(i);
         }},
        {"both signs over the whole range", 300000,
         [&](size_t, std::mt19937_64& g) {
             const int e = static_cast<int>(g() % 2100) - 1074;
             return std::ldexp(unit(g) - 0.5, e);
         }},
        {"zeros of both signs among values", 150000,
         [&](size_t, std::mt19937_64& g) {
             const uint64_t r = g() % 4;
             return r == 0 ? 0.0 : r == 1 ? -0.0 : unit(g) - 0.5;
         }},
        {"zeros of both signs only", 100000,
         [](size_t, std::mt19937_64& g) { return g() % 3 == 0 ? -0.0 : 0.0; }},
        {"minus zeros and one plus zero", 100000,
         [](size_t i, std::mt19937_64&) { return i == 777 ? 0.0 : -0.0; }},
        {"denormals and the largest doubles", 100000,
         [](size_t, std::mt19937_64& g) {
             const uint64_t r = g() % 3;
             const double d = std::ldexp(static_cast<double>(g() % 1000), -1074);
             return r == 0 ? d : r == 1 ? -DBL_MAX : DBL_MAX;
         }},
        {"a cluster and far outliers", 150000,
         [&](size_t, std::mt19937_64& g) {
             return g() % 1000 == 0 ? 1e300 * unit(g) : 1000.0 + unit(g) * 1e-9;
         }},
        // More than a million values: spread by all the workers first.
        {"a bell curve of a million values", 1050000,
         [](size_t, std::mt19937_64& g) {
             std::normal_distribution<double> bell(100.0, 15.0);
             return bell(g);
         }},
        {"a hundred integers, a million times", 1050000,
         [](size_t, std::mt19937_64& g) { return static_cast<double>(g() % 100); }},
        {"a million in a narrow cluster and two far outliers", 1050000,
         [&](size_t i, std::mt19937_64& g) {
             return i == 7 ? 1e300 : i == 8 ? -1e300 : 1000.0 + unit(g) * 1e-9;
         }},
        // Data of few distinct values are counted rather than sorted: at
        // the most values counted, one more, values beyond that number only
        // far into the file or on its last line, zeros of both signs.
        {"256 distinct values", 300000,
         [](size_t, std::mt19937_64& g) { return static_cast<double>(g() % 256) * 0.5 - 60; }},
        {"257 distinct values", 300000,
         [](size_t, std::mt19937_64& g) { return static_cast<double>(g() % 257) * 0.5 - 60; }},
        {"ten readings, then values of every kind from the middle", 2000000,
         [&](size_t i, std::mt19937_64& g) {
             return i < 1400000 ? static_cast<double>(g() % 10) / 4 : unit(g);
         }},
        {"ten readings, and a new one on the last line", 1500000,
         [](size_t i, std::mt19937_64& g) {
             return i + 1 == 1500000 ? -1e300 : static_cast<double>(g() % 10) + 0.125;
         }},
        {"three readings and zeros of both signs", 1200000,
         [](size_t, std::mt19937_64& g) {
             const double readings[] = {-0.0, 0.0, 2.5, -7.0, 1e-300};
             return readings[g() % 5];
         }},
        // Forty negative values, each as often as a piece of the list
        // holds nodes: every run of equal values begins on a piece's edge.
        {"forty values, each a piece's worth", 40 * RAW_PIECE,
         [](size_t i, std::mt19937_64&) { return -static_cast<double>((i * 7) % 40) - 0.375; }},
        {"three readings and minus zeros", 1200000,
         [](size_t, std::mt19937_64& g) {
             const double readings[] = {-0.0, 2.5, -7.0, 1e300};
             return readings[g() % 4];
         }},
        {"a few values just past an in-cache sort", 16385,
         [](size_t i, std::mt19937_64&) { return static_cast<double>((i * 7919) % 3); }},
        {"small: one more than an insertion run", 33,
         [&](size_t, std::mt19937_64& g) { return unit(g); }},
        {"small: one more than a worker's share", 16385,
         [&](size_t, std::mt19937_64& g) { return static_cast<double>(g() % 5000) / 8; }},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 gen(c.count);
        std::string text;
        std::vector<double> file_order;
        file_order.reserve(c.count);
        for (size_t i = 0; i < c.count; ++i) {
            const std::string number = formatted('g', 17, c.value(i, gen));
            text += number + "\n";
            file_order.push_back(std::strtod(number.c_str(), nullptr));
        }
        boxes().clear();
        raw_node* head = nullptr;
        ASSERT_EQ(parse(text, &head), 255);
        const std::vector<double> listed = list_values(head);
        EXPECT_TRUE(bit_list(listed) == stable_order(file_order));
        EXPECT_TRUE(boxes().messages().empty());
        // The sums kept for the histogram are those of the list's pieces,
        // each added up in list order, then added in turn from 0.
        size_t kept_count = 0;
        double kept_last = 0.0;
        double kept_sum = 0.0;
        if (raw_kept_sums(head, &kept_count, &kept_last, &kept_sum)) {
            double total = 0.0;
            for (size_t from = 0; from < listed.size(); from += RAW_PIECE) {
                double piece = 0.0;
                const size_t to = std::min(listed.size(), from + RAW_PIECE);
                for (size_t i = from; i < to; ++i) piece += listed[i];
                total += piece;
            }
            EXPECT_EQ(kept_count, listed.size());
            EXPECT_EQ(std::memcmp(&kept_last, &listed.back(), sizeof kept_last), 0);
            EXPECT_EQ(std::memcmp(&kept_sum, &total, sizeof total), 0) << kept_sum << " " << total;
        }
        free_raw_list(&head);
    }
}

TEST_F(BulkRead, KeepsNothingButTheList) {
    // Two reads of the stream and a sort: the text, the pieces and the
    // sort's tables are all given back; what stays is the nodes, in a block
    // sized from the first read for the whole file, so a little larger.
    std::mt19937_64 gen(5);
    std::string text;
    size_t n = 0;
    while (text.size() < (size_t{9} << 20)) {
        text += std::to_string(gen() % 1000000) + "." + std::to_string(gen() % 100) + "\n";
        ++n;
    }
    const int32_t before = alloc_count;
    const long blocks_before = machine::mem_live_blocks();
    raw_node* head = nullptr;
    ASSERT_EQ(parse(text, &head), 255);
    ASSERT_EQ(static_cast<size_t>(raw_count(head)), n);
    const auto kept = static_cast<size_t>(alloc_count - before);
    EXPECT_GE(kept, n * sizeof(raw_node));
    EXPECT_LT(kept, n * sizeof(raw_node) * 17 / 16 + 4096);
    EXPECT_EQ(free_raw_list(&head), 255);
    EXPECT_EQ(alloc_count, before);
    EXPECT_EQ(machine::mem_live_blocks(), blocks_before);
}

TEST_F(BulkRead, MemoryRunningOutAtAnyPoint) {
    // Long lines make a file of two reads with few values, but enough of
    // them to be sorted by the workers; zeros of both signs take every way
    // through the reader.  (A bad line is left out: its box needs memory of
    // its own, and a box that cannot open does not stop the reading.)
    std::mt19937_64 gen(11);
    std::string text;
    size_t n = 0;
    while (text.size() < (size_t{9} << 20)) {
        const uint64_t r = gen() % 8;
        const std::string number = r == 0 ? "-0"
                                   : r == 1
                                       ? "0"
                                       : std::to_string(static_cast<int>(gen() % 20001) - 10000);
        text += number + " " + std::string(360, '.') + "\n";
        ++n;
    }
    const int32_t before = alloc_count;
    int16_t result = 0;
    long successes = 0;
    // Every allocation of the reading fails in turn, until a reading makes
    // no more than the successes allowed.  Some (the buffer that the next
    // round is read into while one is converted) only make it slower.
    bool failed_one = true;
    for (; failed_one && successes < 200; ++successes) {
        SCOPED_TRACE(successes);
        boxes().clear();
        const uint64_t bells = machine::console_bell_count();
        machine::mem_fail_after(successes);
        raw_node* head = nullptr;
        result = parse(text, &head);
        failed_one = !machine::mem_failure_pending();
        machine::mem_fail_after(-1);
        if (result == 0) {
            EXPECT_EQ(head, nullptr);
            EXPECT_EQ(machine::console_bell_count(), bells + 1);
            for (const std::string& m : boxes().messages()) EXPECT_NE(m, NO_VALID_DATA);
        } else {
            EXPECT_EQ(static_cast<size_t>(raw_count(head)), n);
            EXPECT_TRUE(boxes().messages().empty());
        }
        free_raw_list(&head);
        EXPECT_EQ(alloc_count, before);
    }
    EXPECT_EQ(result, 255);
    EXPECT_GT(successes, 5);
}

}  // namespace
