// The data file reader: the first token of every line, the bad lines with
// their physical line numbers, the ascending order with equal values in file
// order, memory running out, and the File Name command's replacement rules.
#include "data/reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/state.h"
#include "data/freq.h"
#include "data/messages.h"
#include "data/rawlist.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "machine/files.h"
#include "machine/memory.h"
#include "support/context.h"
#include "support/screen.h"
#include "support/values.h"

namespace {

using vtest::bit_list;
using vtest::bits_of;
using vtest::list_values;

using vdata::bad_line;
using vdata::NO_VALID_DATA;

class Reader : public vtest::Context {
  protected:
    void SetUp() override { start_answering(); }
    void TearDown() override {
        free_raw_list(&raw_list);
        stop_answering();
    }

    // Parses the text as a data file into a fresh list.
    int16_t parse(const std::string& text, raw_node** head) {
        machine::File* f = machine::file_open_memory(text.data(), text.size());
        const int16_t result = parse_data_stream(f, head);
        machine::file_close(f);
        return result;
    }

    std::string temp_path(const char* name) {
        return ::testing::TempDir() + "vdata_" + std::to_string(::getpid()) + "_" + name;
    }

    void write_file(const std::string& path, const std::string& text) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
};

struct ReadCase {
    const char* name;
    std::string text;
    std::vector<double> values;
    std::vector<std::string> messages;
};

TEST_F(Reader, FirstTokenOfEveryLine) {
    const std::vector<ReadCase> cases = {
        {"empty file", "", {}, {NO_VALID_DATA}},
        {"blank lines, numbered",
         "\n  \n\t\n",
         {},
         {bad_line(1), bad_line(2), bad_line(3), NO_VALID_DATA}},
        {"token after blanks, words after it", "   3.5  more words\n", {3.5}, {}},
        {"leading number of a token", "12abc\n1.5x2.0\n", {1.5, 12}, {}},
        {"a comma or semicolon and a digit after the number is a bad line",
         "25,01\n1,25.01\n3;4\n7,\n8;x\n9,5e\n-2.5,\n",
         {-2.5, 7, 8},
         {bad_line(1), bad_line(2), bad_line(3), bad_line(6)}},
        {"a word is a bad line, not a 0", "abc\n7\nvalue\n", {7}, {bad_line(1), bad_line(3)}},
        {"only words", "value\n", {}, {bad_line(1), NO_VALID_DATA}},
        {"exponents", "1e3\n-2.5E-1\n", {-0.25, 1000}, {}},
        {"ascending, duplicates kept", "5\n3\n4\n3\n", {3, 3, 4, 5}, {}},
        {"last line without a line end", "5\n3\n4\n3", {3, 3, 4, 5}, {}},
        {"single line without a line end", "42", {42}, {}},
        {"blank last line without a line end", "5\n  ", {5}, {bad_line(2)}},
        {"CR LF reads as LF", "5\r\n3\r\n\r\n4\r\n", {3, 4, 5}, {bad_line(3)}},
        {"a lone CR ends a line", "5\r6\n\r7\n", {5, 6, 7}, {bad_line(3)}},
        {"CR-only line ends", "1\r2\r3\r", {1, 2, 3}, {}},
        {"a CR before a CR LF", "1\r\r\n2\n", {1, 2}, {bad_line(2)}},
        {"tab ends the token", "7\tx\n", {7}, {}},
        {"not decimal numbers",
         "nan\ninf\n-infinity\n0x1A\n-0X.8p1\n1e999\n-1e999\n2\n",
         {2},
         {bad_line(1), bad_line(2), bad_line(3), bad_line(4), bad_line(5), bad_line(6),
          bad_line(7)}},
        {"underflow and denormal are values", "1e-400\n4.9e-324\n", {0, 4.9e-324}, {}},
        {"largest double", "1.7976931348623157e308\n", {DBL_MAX}, {}},
        {"sign and point forms", "+4\n.5\n5.\n-.5e1\n1e\n1e+\n", {-5, 0.5, 1, 1, 4, 5}, {}},
        {"sign or point alone",
         ".\n-\n+\ne5\n",
         {},
         {bad_line(1), bad_line(2), bad_line(3), bad_line(4), NO_VALID_DATA}},
        {"zeros keep file order", "-0\n0\n-0\n1\n-1\n0.0\n", {-1, -0.0, 0, -0.0, 0, 1}, {}},
        {"zero before minus zero", "0\n-0\n", {0, -0.0}, {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        boxes().clear();
        raw_node* head = nullptr;
        const int16_t result = parse(c.text, &head);
        EXPECT_EQ(result, c.values.empty() ? 0 : 255);
        EXPECT_EQ(bit_list(list_values(head)), bit_list(c.values));
        EXPECT_EQ(boxes().messages(), c.messages);
        free_raw_list(&head);
    }
}

TEST_F(Reader, OnlyTheStartOfALongLineCounts) {
    // A line of 300 characters whose tail holds another number.
    std::string wide = '7' + std::string(254, ' ') + "99";
    wide += std::string(300 - wide.size(), ' ');
    // A line of three megabytes, longer than any block read at once: a
    // token that long is no observation.
    const std::string huge = '6' + std::string(3 << 20, 'x');
    // The first token must end within the first 4096 characters of its
    // line, its separator included.
    const std::string ends_inside = std::string(4094, ' ') + "5 tail";
    const std::string ends_outside = std::string(4095, ' ') + "5";
    // Lines longer than the reader's buffer, which keeps only their start.
    const std::string longer_than_buffer = "4 " + std::string(size_t{20} << 20, 'y');
    const std::string token_longer_than_buffer = '1' + std::string(size_t{20} << 20, '0');
    // A CR LF whose CR is the last byte of the first megabyte, which is as
    // much as the reader takes from the stream at once, and whose LF is the
    // first byte of the next.
    constexpr size_t MEGABYTE = size_t{1} << 20;
    std::string split;
    while (split.size() < MEGABYTE - 40) split += "12\n";
    split += "8";
    split += std::string(MEGABYTE - 1 - split.size(), ' ');
    split += "\r\n9\n";
    const std::vector<ReadCase> cases = {
        {"300 characters", wide + "\n\n8\n", {7, 8}, {bad_line(2)}},
        {"three megabytes", huge + "\n\n5\n", {5}, {bad_line(1), bad_line(2)}},
        {"a token that ends at the last character kept", ends_inside + "\n3\n", {3, 5}, {}},
        {"a token that ends one character later", ends_outside + "\n3\n", {3}, {bad_line(1)}},
        {"a long decimal that ends in time", "1." + std::string(4000, '0') + "1\n", {1}, {}},
        {"a line longer than the buffer, then a CR", longer_than_buffer + "\r9\r", {4, 9}, {}},
        {"a token longer than the buffer", token_longer_than_buffer + "\n2\n", {2}, {bad_line(1)}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        boxes().clear();
        raw_node* head = nullptr;
        parse(c.text, &head);
        EXPECT_EQ(list_values(head), c.values);
        EXPECT_EQ(boxes().messages(), c.messages);
        free_raw_list(&head);
    }

    ASSERT_EQ(split[MEGABYTE - 1], '\r');
    ASSERT_EQ(split[MEGABYTE], '\n');
    boxes().clear();
    raw_node* head = nullptr;
    parse(split, &head);
    const std::vector<double> got = list_values(head);
    EXPECT_EQ(std::count(got.begin(), got.end(), 8.0), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), 9.0), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), 12.0), static_cast<long>(got.size()) - 2);
    EXPECT_TRUE(boxes().messages().empty());
    free_raw_list(&head);
}

TEST_F(Reader, ShuffledMillionInStableSortOrder) {
    // Many duplicates, zeros of both signs, denormals and values across the
    // whole range, in random order.
    std::mt19937_64 gen(20240611);
    std::uniform_int_distribution<int> kind(0, 5);
    std::uniform_int_distribution<int> small(-400, 400);
    std::uniform_int_distribution<int> exponent(-1070, 1020);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::string text;
    std::vector<double> file_order;
    char line[64];
    for (int i = 0; i < 1000000; ++i) {
        double v = 0.0;
        switch (kind(gen)) {
            case 0:
                v = small(gen) / 4.0;
                break;
            case 1:
                v = (gen() & 1) != 0 ? -0.0 : 0.0;
                break;
            case 2:
                v = std::ldexp(mantissa(gen), -1060);
                break;
            default:
                v = std::ldexp(mantissa(gen), exponent(gen));
                break;
        }
        std::snprintf(line, sizeof line, "%.17g\n", v);
        text += line;
        file_order.push_back(std::strtod(line, nullptr));
    }
    std::vector<double> expected = file_order;
    std::stable_sort(expected.begin(), expected.end());

    raw_node* head = nullptr;
    ASSERT_EQ(parse(text, &head), 255);
    EXPECT_EQ(raw_count(head), 1000000);
    EXPECT_TRUE(bit_list(list_values(head)) == bit_list(expected));
    EXPECT_TRUE(boxes().messages().empty());
    free_raw_list(&head);
}

TEST_F(Reader, MemoryRunningOutLeavesNoList) {
    // A file long enough to need several node blocks and several growths of
    // the value store, with a bad line so that a box is shown too.
    std::string text = "x\n";
    for (int i = 150000; i > 0; --i) text += std::to_string(i % 977) + "\n";
    const int32_t before = alloc_count;
    int failures = 0;
    for (long successes = 0; successes < 40; ++successes) {
        SCOPED_TRACE(successes);
        boxes().clear();
        const uint64_t bells = machine::console_bell_count();
        machine::mem_fail_after(successes);
        raw_node* head = nullptr;
        const int16_t result = parse(text, &head);
        machine::mem_fail_after(-1);
        if (result == 0) {
            ++failures;
            EXPECT_EQ(head, nullptr);
            EXPECT_GE(machine::console_bell_count(), bells + 1);
            for (const std::string& m : boxes().messages()) EXPECT_NE(m, NO_VALID_DATA);
        } else {
            EXPECT_EQ(raw_count(head), 150000);
        }
        free_raw_list(&head);
        EXPECT_EQ(alloc_count, before);
    }
    EXPECT_GT(failures, 0);
}

TEST_F(Reader, InsertionOrderEqualsStableSort) {
    // Nodes allocated one by one and linked in with the ordering rule, as
    // Estimate... builds its list; equal values are told apart by node.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> value(0, 9);
    std::uniform_int_distribution<int> length(0, 60);
    const std::vector<std::vector<int>> fixed = {
        {5, 3, 4, 3}, {1, 2, 3}, {3, 2, 1}, {2, 1, 2, 1, 3}, {}};
    std::vector<std::vector<int>> sequences = fixed;
    for (int i = 0; i < 200; ++i) {
        std::vector<int> s(static_cast<size_t>(length(gen)));
        for (int& v : s) v = value(gen);
        sequences.push_back(s);
    }
    const int32_t before = alloc_count;
    for (const std::vector<int>& s : sequences) {
        raw_node* head = nullptr;
        raw_node* cursor = nullptr;
        std::vector<raw_node*> nodes;
        for (int v : s) {
            auto* n = static_cast<raw_node*>(sys_alloc(sizeof(raw_node)));
            ASSERT_NE(n, nullptr);
            n->value = v;
            n->next = nullptr;
            raw_list_insert(&head, &cursor, n);
            nodes.push_back(n);
        }
        std::vector<size_t> order(s.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return s[a] < s[b]; });
        std::vector<raw_node*> expected;
        for (size_t i : order) expected.push_back(nodes[i]);
        std::vector<raw_node*> got;
        for (raw_node* n = head; n != nullptr; n = n->next) got.push_back(n);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(free_raw_list(&head), 255);
        EXPECT_EQ(head, nullptr);
    }
    EXPECT_EQ(alloc_count, before);
}

TEST_F(Reader, ReadListTakesSingleNodesToo) {
    // A list read from a file, extended with nodes allocated one by one, is
    // released whole either way.
    const int32_t before = alloc_count;
    raw_node* head = nullptr;
    ASSERT_EQ(parse("1\n3\n5\n", &head), 255);
    raw_node* cursor = nullptr;
    for (double v : {4.0, 0.0, 2.0, 6.0}) {
        auto* n = static_cast<raw_node*>(sys_alloc(sizeof(raw_node)));
        ASSERT_NE(n, nullptr);
        n->value = v;
        n->next = nullptr;
        raw_list_insert(&head, &cursor, n);
    }
    EXPECT_EQ(list_values(head), (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
    // The passes over the list follow the new links too.
    EXPECT_EQ(raw_count(head), 7);
    double mean = 0.0;
    ASSERT_EQ(raw_mean(head, &mean), 255);
    EXPECT_EQ(mean, 3.0);
    EXPECT_EQ(free_raw_list(&head), 255);
    EXPECT_EQ(alloc_count, before);
}

TEST_F(Reader, ListsAfterAMachineReset) {
    // A test may reset the machine while a list of the last run is still
    // held; the reset reclaims its memory.  Lists built and released
    // afterwards must not touch what was reclaimed.
    raw_node* abandoned = nullptr;
    ASSERT_EQ(parse("4\n2\n", &abandoned), 255);
    for (int round = 0; round < 3; ++round) {
        start_answering();
        const int32_t before = alloc_count;
        raw_node* head = nullptr;
        ASSERT_EQ(parse("3\n1\n2\n", &head), 255);
        EXPECT_EQ(list_values(head), (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(free_raw_list(&head), 255);
        EXPECT_EQ(alloc_count, before);
    }
}

TEST_F(Reader, DamagedHeapAfterReleaseRingsTheBell) {
    raw_node* head = nullptr;
    ASSERT_EQ(parse("1\n2\n", &head), 255);
    const uint64_t bells = machine::console_bell_count();
    machine::mem_set_heap_damaged(true);
    EXPECT_EQ(free_raw_list(&head), 0);
    machine::mem_set_heap_damaged(false);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(machine::console_bell_count(), bells + 1);
    EXPECT_EQ(free_raw_list(&head), 255);
}

struct TokenCase {
    const char* text;
    int start;  // where the cursor ends up
    int stop;   // the separator after the token; -1 for none
};

class NextToken : public vtest::Context {};

TEST_F(NextToken, FindsTheFirstToken) {
    const std::vector<TokenCase> cases = {
        {"  ab c", 2, 4}, {"ab", 0, 2},  {"\t\nab\tc", 2, 4}, {"", 0, -1},
        {"   ", 3, -1},   {"x\n", 0, 1}, {"\r5 ", 1, 2},      {"5\r6", 0, 1},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.text);
        const char* begin = c.text;
        const char* end = c.text + std::strlen(c.text);
        const char* cursor = begin;
        const char* stop = next_token(&cursor, end);
        EXPECT_EQ(cursor - begin, c.start);
        EXPECT_EQ(stop == nullptr ? -1 : stop - begin, c.stop);
    }
}

TEST_F(Reader, FileNameCommandReplacesTheList) {
    const int32_t base = alloc_count;
    raw_node* old = nullptr;
    ASSERT_EQ(parse("10\n20\n", &old), 255);
    raw_list = old;
    last_numbins = 7;

    // A name that does not exist, and a directory, which exists but cannot
    // be opened: the data stay, and so does the bin count.
    const std::string missing = temp_path("missing.dat");
    const std::string directory = ::testing::TempDir();
    for (const std::string& name : {missing, directory}) {
        boxes().clear();
        set_field_text(file_name, name.c_str());
        read_data_file();
        EXPECT_EQ(raw_list, old);
        EXPECT_EQ(list_values(raw_list), (std::vector<double>{10, 20}));
        EXPECT_EQ(last_numbins, 7);
        const std::string expected =
            name == missing ? "File " + name + " not found." : "Can't open file " + name + ".";
        EXPECT_EQ(boxes().messages(), std::vector<std::string>{expected});
    }

    // A readable file replaces the list and forgets the bin count; the
    // status box is gone afterwards and the screen is as it was.
    const std::string good = temp_path("good.dat");
    write_file(good, "3\r\n1\r\n2");
    set_field_text(file_name, good.c_str());
    const std::vector<uint8_t> screen = vtest::screen_snapshot();
    boxes().clear();
    read_data_file();
    EXPECT_EQ(list_values(raw_list), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(last_numbins, 0);
    EXPECT_TRUE(boxes().messages().empty());
    EXPECT_EQ(save_stack, graph_window);
    EXPECT_EQ(save_stack->next, nullptr);
    EXPECT_EQ(vtest::count_differences(screen, vtest::screen_snapshot()), 0);

    // A file without a value empties the list and still forgets the count.
    const std::string empty = temp_path("empty.dat");
    write_file(empty, "\nno data here\n");
    set_field_text(file_name, empty.c_str());
    last_numbins = 5;
    boxes().clear();
    read_data_file();
    EXPECT_EQ(raw_list, nullptr);
    EXPECT_EQ(last_numbins, 0);
    EXPECT_EQ(boxes().messages(),
              (std::vector<std::string>{bad_line(1), bad_line(2), NO_VALID_DATA}));
    EXPECT_EQ(alloc_count, base);
    std::remove(good.c_str());
    std::remove(empty.c_str());
}

}  // namespace

namespace {

// The C library's conversion is correctly rounded; the reader's must give
// the same double for every decimal number, whatever path it takes.
class ReadDecimal : public vtest::Context {};

TEST_F(ReadDecimal, AgreesWithTheCLibrary) {
    std::vector<std::string> texts = {
        "9007199254740992",
        "9007199254740993",
        "9007199254740995",
        "123456789012345678",
        "1234567890123456789",
        "12345678901234567890",
        "0.1",
        "0.30000000000000004",
        "1e22",
        "1e23",
        "1e-22",
        "1e-23",
        "4.35e22",
        "8.5e-23",
        "000000000000000000000000001.5",
        "0.000000000000000000001234",
        "2.2250738585072011e-308",
        "2.2250738585072014e-308",
        "179769313486231570000000000000000000000e270",
        "5e-324",
        "1.5e-323",
    };
    std::mt19937_64 gen(99);
    std::uniform_int_distribution<int> length(1, 24);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> exponent(-40, 40);
    std::uniform_int_distribution<int> shape(0, 3);
    for (int i = 0; i < 200000; ++i) {
        std::string t;
        if (gen() % 4 == 0) t += "-";
        const int n = length(gen);
        const int point = static_cast<int>(gen() % static_cast<unsigned>(n + 1));
        for (int k = 0; k < n; ++k) {
            if (k == point && shape(gen) != 0) t += ".";
            t += static_cast<char>('0' + digit(gen));
        }
        if (shape(gen) == 0) t += 'e' + std::to_string(exponent(gen));
        texts.push_back(t);
    }
    int mismatches = 0;
    for (const std::string& t : texts) {
        double got = -1;
        const int16_t result = read_decimal(t.data(), t.data() + t.size(), &got);
        const double expected = std::strtod(t.c_str(), nullptr);
        if (result != 255 || bits_of(got) != bits_of(expected)) {
            if (++mismatches <= 5) ADD_FAILURE() << t << " read as " << got << ", not " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
