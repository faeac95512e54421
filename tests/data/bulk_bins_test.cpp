// The histogram of large lists, read from files or linked node by node: its
// mean and variance are those of raw_mean and raw_variance to the last bit,
// and every value lies in the bin the edge rule gives it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/state.h"
#include "data/freq.h"
#include "data/messages.h"
#include "data/rawlist.h"
#include "data/reader.h"
#include "machine/files.h"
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
    void TearDown() override { stop_answering(); }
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
    const std::vector<BulkCase> cases = {
        {"300 000 values in 20 bins", wide, {}, CONTINUOUS, 20},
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

}  // namespace
