// The histogram of large lists, read from files or linked node by node: its
// mean and variance are those of raw_mean and raw_variance to the last bit,
// every value lies in the bin the edge rule gives it, and one thread and
// many give the same figures, estimates and boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/state.h"
#include "data/freq.h"
#include "data/messages.h"
#include "data/rawlist.h"
#include "data/reader.h"
#include "machine/cpu.h"
#include "machine/files.h"
#include "stats/estimate.h"
#include "stats/fval.h"
#include "stats/weibull.h"
#include "support/context.h"

namespace {

constexpr int16_t CONTINUOUS = 2;
constexpr int16_t DISCRETE = 1;

uint64_t bits_of(double v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

class BulkBins : public vtest::Context {
  protected:
    void SetUp() override { start_answering(); }
    void TearDown() override {
        machine::cpu_set_workers(0);
        stop_answering();
    }
};

raw_node* read_list(const std::vector<double>& values) {
    std::string text;
    char line[40];
    for (double v : values) {
        std::snprintf(line, sizeof line, "%.17g\n", v);
        text += line;
    }
    machine::File* f = machine::file_open_memory(text.data(), text.size());
    raw_node* head = nullptr;
    parse_data_stream(f, &head);
    machine::file_close(f);
    return head;
}

// Links nodes allocated one by one into the list by the ordering rule, as
// Estimate... does, so that the list mixes nodes from blocks with others.
void insert_single(raw_node** head, const std::vector<double>& values) {
    raw_node* cursor = nullptr;
    for (double v : values) {
        auto* n = static_cast<raw_node*>(sys_alloc(sizeof(raw_node)));
        n->value = v;
        n->next = nullptr;
        raw_list_insert(head, &cursor, n);
    }
}

// The count of every bin by the edge rule: a value belongs to the first bin
// whose upper edge it does not exceed, the last bin takes all the rest.
std::vector<double> counts_by_rule(const raw_node* head, const struct freq_dist* fd, int bins) {
    std::vector<double> counts(static_cast<size_t>(bins), 0.0);
    for (const raw_node* p = head; p != nullptr; p = p->next) {
        double v = p->value;
        if (fd->discrete != 0) v = std::trunc(v + 0.5);
        int k = 0;
        while (k + 1 < bins) {
            const double lo = fd->discrete != 0 ? fd->xmin + k : fd->bin_width * k + fd->xmin;
            if (v <= lo + fd->bin_width) break;
            ++k;
        }
        counts[static_cast<size_t>(k)] += 1;
    }
    return counts;
}

struct BulkCase {
    const char* name;
    std::vector<double> read;    // read from a file
    std::vector<double> single;  // then linked in node by node
    int16_t kind;
    int16_t bins;
};

TEST_F(BulkBins, FiguresOfLargeLists) {
    std::mt19937_64 gen(3);
    std::weibull_distribution<double> weibull(1.5, 100.0);
    std::normal_distribution<double> normal(0.0, 20.0);
    std::vector<double> wide;
    for (int i = 0; i < 300000; ++i) wide.push_back(std::round(weibull(gen) * 1e4) / 1e4);
    std::vector<double> counts;
    for (int i = 0; i < 200000; ++i) counts.push_back(std::round(normal(gen) * 2) / 2);
    std::vector<double> few;
    for (int i = 0; i < 3000; ++i) few.push_back(std::round(weibull(gen)));
    // As many values again, in order, each greater: read straight into the
    // nodes of a list where the one before may well have lain, whose sums
    // its reading kept.
    std::vector<double> rising = wide;
    std::sort(rising.begin(), rising.end());
    for (double& v : rising) v += 0.5;
    // In order again, 32 768 lines of eight bytes (one piece of the text, as
    // many values as a piece of the list) and then lines of sixteen: the
    // pieces of the text begin at the list's pieces, then inside them.
    std::vector<double> steps;
    for (int i = 0; i < 32768; ++i) steps.push_back(1000000.0 + 7.0 * i);
    for (int i = 0; i < 100000; ++i) steps.push_back(1e14 + 12345.0 * i);
    const std::vector<BulkCase> cases = {
        {"300 000 values in 20 bins", wide, {}, CONTINUOUS, 20},
        {"lines of eight bytes, then of sixteen, in order", steps, {}, CONTINUOUS, 20},
        {"300 000 other values, in order", rising, {}, CONTINUOUS, 20},
        {"300 000 values in 7 bins with nodes linked in", wide, few, CONTINUOUS, 7},
        {"discrete halves round up", counts, {}, DISCRETE, 1},
        {"minus zeros and one value", std::vector<double>(70000, -0.0), {1.0}, CONTINUOUS, 4},
        {"a minus zero first", {-0.0, 0.0, -0.0, 2.0, 4.0}, {}, CONTINUOUS, 2},
    };
    for (const BulkCase& c : cases) {
        SCOPED_TRACE(c.name);
        boxes().clear();
        raw_node* head = read_list(c.read);
        ASSERT_NE(head, nullptr);
        insert_single(&head, c.single);

        double mean = 0;
        double variance = 0;
        ASSERT_EQ(raw_mean(head, &mean), 255);
        ASSERT_EQ(raw_variance(head, mean, &variance), 255);
        struct freq_dist* fd = nullptr;
        int16_t numbins = c.bins;
        ASSERT_EQ(makebins(head, &fd, &numbins, c.kind), 255);
        EXPECT_EQ(bits_of(fd->mean), bits_of(mean));
        EXPECT_EQ(bits_of(fd->variance), bits_of(variance));

        std::vector<double> got;
        for (const freq_bin* b = fd->bins; b != nullptr; b = b->next) got.push_back(b->count);
        const std::vector<double> expected = counts_by_rule(head, fd, static_cast<int>(got.size()));
        EXPECT_EQ(got, expected);
        EXPECT_EQ(fd->total, static_cast<double>(raw_count(head)));
        EXPECT_TRUE(boxes().messages().empty());
        free_freq_dist(&fd);
        free_raw_list(&head);
    }
}

// Everything the histogram, the two figures and the estimators that read
// the raw values give for a list, as bits, with the boxes they showed.
struct Figures {
    std::vector<uint64_t> bits;
    std::vector<std::string> messages;
};

void add_bits(Figures* f, double v) {
    f->bits.push_back(bits_of(v));
}

Figures figures_of(raw_node* head, vtest::Watch* boxes) {
    Figures f;
    boxes->clear();
    double mean = 0;
    double variance = 0;
    raw_mean(head, &mean);
    raw_variance(head, mean, &variance);
    add_bits(&f, mean);
    add_bits(&f, variance);
    for (const int16_t kind : {CONTINUOUS, DISCRETE}) {
        struct freq_dist* fd = nullptr;
        int16_t numbins = 20;
        if (makebins(head, &fd, &numbins, kind) == 0) {
            f.bits.push_back(0);
            continue;
        }
        for (double v : {fd->xmin, fd->xmax, fd->ymin, fd->ymax, fd->bin_width, fd->total, fd->mean,
                         fd->variance}) {
            add_bits(&f, v);
        }
        for (const freq_bin* b = fd->bins; b != nullptr; b = b->next) {
            add_bits(&f, b->lo);
            add_bits(&f, b->count);
        }
        if (kind == CONTINUOUS) {
            raw_list = head;
            void_fits();
            // Started near the shape of the data, the iteration takes few
            // passes.
            set_field_text(weibull_b_text, "1.5");
            EXPECT_EQ(logncalc(fd, &fit_table), 255);
            EXPECT_EQ(weibcalc(fd, &fit_table), 255);
            raw_list = nullptr;
            for (const int t : {DT_LOGNORMAL, DT_WEIBULL}) {
                add_bits(&f, fit_table.p1[t]);
                add_bits(&f, fit_table.p2[t]);
                add_bits(&f, fit_table.mag[t]);
            }
        }
        free_freq_dist(&fd);
    }
    f.messages = boxes->messages();
    return f;
}

TEST_F(BulkBins, OneThreadAndManyGiveTheSameFigures) {
    // More than one batch of pieces, in one block (read from a file), in
    // blocks of their own (built), with nodes linked in between, and out of
    // order with the negative values that the Lognormal and the Weibull
    // leave out.
    std::mt19937_64 gen(7);
    std::weibull_distribution<double> weibull(1.5, 100.0);
    std::vector<double> values;
    const size_t n = RAW_BATCH * RAW_PIECE + 70000;
    for (size_t i = 0; i < n; ++i) values.push_back(std::round(weibull(gen) * 1e4) / 1e4);
    std::sort(values.begin(), values.end());
    std::vector<double> between;
    for (int i = 0; i < 3000; ++i) between.push_back(std::round(weibull(gen) * 1e4) / 1e4);
    // Every tenth value: a sample of the same distribution.
    std::vector<double> tenth;
    for (size_t i = 0; i < values.size(); i += 10) tenth.push_back(values[i]);
    std::vector<double> disordered = tenth;
    for (size_t i = 0; i < disordered.size(); i += 25000) disordered[i] = -disordered[i] - 1;

    struct ListCase {
        const char* name;
        std::function<raw_node*()> make;
    };
    const std::vector<ListCase> cases = {
        {"read", [&] { return read_list(values); }},
        {"built in blocks",
         [&] {
             raw_node* head = nullptr;
             raw_list_build(values.data(), values.size(), &head);
             return head;
         }},
        {"read with nodes linked in",
         [&] {
             raw_node* head = read_list(tenth);
             insert_single(&head, between);
             return head;
         }},
        {"out of order",
         [&] {
             raw_node* head = nullptr;
             raw_list_build(disordered.data(), disordered.size(), &head);
             return head;
         }},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        raw_node* head = c.make();
        ASSERT_NE(head, nullptr);
        Figures one;
        for (const unsigned threads : {1u, 4u, 8u}) {
            SCOPED_TRACE(threads);
            machine::cpu_set_workers(threads);
            const Figures got = figures_of(head, &boxes());
            if (threads == 1) {
                one = got;
            } else {
                EXPECT_TRUE(got.bits == one.bits);
                EXPECT_EQ(got.messages, one.messages);
            }
        }
        EXPECT_GT(one.bits.size(), 40u);
        free_raw_list(&head);
    }
}

}  // namespace
