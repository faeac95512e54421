// The observations read through a view of the raw list's runs: the list
// built in many blocks, nodes of their own scattered in memory, and a
// built list with nodes linked into it afterwards.  The view must give the
// values in list order, and every figure of fit, goodness of fit and shape
// taken through it must have the digits of the same values in an array, on
// any number of workers.

#include "stats/observations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/state.h"
#include "data/blocks.h"
#include "machine/cpu.h"
#include "stats/catalogue.h"
#include "stats/figures.h"
#include "stats/gof.h"
#include "support/context.h"

namespace {

// Four blocks of the builder's 65536 nodes and a part of a fifth: the
// pieces of the passes (65536 values) and the runs do not line up once a
// node is linked in.
constexpr size_t MANY = 4 * 65536 + 4321;

// Ascending values, positive from place `negatives` on, in steps of a
// quarter (exact sums): many ties, so the statistics over the ranks meet
// equal values across the pieces.
std::vector<double> quarters(size_t n, size_t negatives) {
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = i < negatives ? -1.0 - static_cast<double>(negatives - i) / 4096
                             : static_cast<double>(i / 5000) + 0.25;
    }
    return v;
}

// A list of the values laid out three ways, with its view.
enum class Layout { Built, Scattered, Spliced };

struct ListOf {
    raw_node* head = nullptr;
    std::vector<raw_node> own;   // the scattered nodes, in no block
    std::vector<double> values;  // what the list holds, in list order
    std::vector<obs_run> runs;
    obs_view view = {nullptr, 0, 0};

    ListOf(Layout layout, const std::vector<double>& v) {
        if (layout == Layout::Scattered) {
            // Node k of the list lies at place size-1-k: every link runs
            // backwards in memory.
            own.resize(v.size());
            for (size_t k = 0; k < v.size(); ++k) {
                own[v.size() - 1 - k] = {v[k], k + 1 < v.size() ? &own[v.size() - 2 - k] : nullptr};
            }
            head = own.empty() ? nullptr : &own[v.size() - 1];
            values = v;
        } else {
            std::vector<double> built = v;
            std::vector<double> extra;
            if (layout == Layout::Spliced) {
                // Three values leave the builder and come back as nodes of
                // their own: one at the head, one inside the second block,
                // one at the end.
                extra = {built[0], built[70000], built.back()};
                built.erase(built.begin() + 70000);
                built.erase(built.begin());
                built.pop_back();
            }
            EXPECT_EQ(raw_list_build(built.data(), built.size(), &head), 255);
            raw_node* cursor = nullptr;
            for (double x : extra) {
                auto* node = static_cast<raw_node*>(sys_alloc(sizeof(raw_node)));
                node->value = x;
                node->next = nullptr;
                raw_list_insert(&head, &cursor, node);
                cursor = nullptr;
            }
            for (const raw_node* p = head; p != nullptr; p = p->next) values.push_back(p->value);
        }
        const size_t count = obs_list_runs(head, nullptr, 0);
        runs.resize(count);
        EXPECT_EQ(obs_list_runs(head, runs.data(), count), count);
        view = {runs.data(), count, count > 0 ? runs.back().start + runs.back().count : 0};
    }
    ~ListOf() {
        if (own.empty()) free_raw_list(&head);
    }
    ListOf(const ListOf&) = delete;
    ListOf& operator=(const ListOf&) = delete;
};

const char* name_of(Layout layout) {
    return layout == Layout::Built       ? "built"
           : layout == Layout::Scattered ? "scattered"
                                         : "spliced";
}

class Observations : public vtest::Context {
  protected:
    void TearDown() override { machine::cpu_set_workers(0); }
};

TEST_F(Observations, AViewReadsTheListInItsOrderWhateverItsLayout) {
    const std::vector<double> v = quarters(MANY, 1000);
    struct Case {
        Layout layout;
        size_t fewest_runs, most_runs;
    };
    const Case cases[] = {{Layout::Built, 5, 5},
                          {Layout::Scattered, MANY, MANY},
                          // the three own nodes, and the block they split
                          {Layout::Spliced, 8, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(name_of(c.layout));
        ListOf list(c.layout, v);
        ASSERT_EQ(list.values.size(), MANY);
        ASSERT_EQ(list.view.n, MANY);
        EXPECT_GE(list.view.run_count, c.fewest_runs);
        EXPECT_LE(list.view.run_count, c.most_runs);
        // Stretches that start and end inside runs, across their ends, and
        // the whole list.
        const size_t edges[][2] = {
            {0, MANY},        {0, 1},           {65535, 65537},       {69999, 70002},
            {131000, 200000}, {MANY - 1, MANY}, {MANY - 70000, MANY}, {12, 12}};
        for (const auto& e : edges) {
            SCOPED_TRACE(std::to_string(e[0]) + ".." + std::to_string(e[1]));
            size_t expected = e[0];
            size_t wrong = 0;
            obs_each(&list.view, e[0], e[1], [&](size_t i, double x) {
                if (i != expected || x != list.values[i]) ++wrong;
                ++expected;
            });
            EXPECT_EQ(expected, e[1]);
            EXPECT_EQ(wrong, 0u);
        }
        size_t wrong = 0;
        for (size_t i = 0; i < MANY; i += 997) wrong += obs_at(&list.view, i) != list.values[i];
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(obs_at(&list.view, MANY - 1), list.values.back());
        EXPECT_EQ(obs_first_positive(&list.view), 1000u);
    }
    // An empty list has no runs; an array is one run.
    EXPECT_EQ(obs_list_runs(nullptr, nullptr, 0), 0u);
    obs_run run;
    obs_view array;
    obs_of_array(v.data(), v.size(), &run, &array);
    EXPECT_EQ(array.run_count, 1u);
    EXPECT_EQ(obs_first_positive(&array), 1000u);
    obs_of_array(v.data(), 0, &run, &array);
    EXPECT_EQ(array.run_count, 0u);
}

// Every figure the report takes from the observations, by name.
struct Figure {
    const char* name;
    int16_t type;
    std::function<double(const dist_params*, const obs_view*)> of;
};

double figure_field(int16_t type, const dist_params* p, const obs_view* v,
                    double fit_figures::*field, bool fit_figures::*has) {
    fit_figures f;
    compute_figures(type, p, v, &f);
    return f.*has ? f.*field : std::nan("");
}

double gof_field(int16_t type, const dist_params* p, const obs_view* v,
                 double gof_figures::*field) {
    gof_figures g;
    compute_gof(type, p, v, &g);
    return g.*field;
}

const Figure FIGURES[] = {
    {"log-likelihood, Normal", DT_NORMAL,
     [](const dist_params* p, const obs_view* v) {
         return figure_field(DT_NORMAL, p, v, &fit_figures::log_likelihood,
                             &fit_figures::has_log_likelihood);
     }},
    {"AIC, Gamma", DT_GAMMA,
     [](const dist_params* p, const obs_view* v) {
         return figure_field(DT_GAMMA, p, v, &fit_figures::aic, &fit_figures::has_log_likelihood);
     }},
    {"BIC, Normal", DT_NORMAL,
     [](const dist_params* p, const obs_view* v) {
         return figure_field(DT_NORMAL, p, v, &fit_figures::bic, &fit_figures::has_log_likelihood);
     }},
    {"KS, Gamma", DT_GAMMA,
     [](const dist_params* p, const obs_view* v) {
         return figure_field(DT_GAMMA, p, v, &fit_figures::ks, &fit_figures::has_ks);
     }},
    {"values left out, Exponential", DT_EXPONENTIAL,
     [](const dist_params* p, const obs_view* v) {
         fit_figures f;
         compute_figures(DT_EXPONENTIAL, p, v, &f);
         return static_cast<double>(f.uncovered);
     }},
    {"chi-square, Poisson", DT_POISSON,
     [](const dist_params* p, const obs_view* v) {
         return figure_field(DT_POISSON, p, v, &fit_figures::chi_square,
                             &fit_figures::has_chi_square);
     }},
    {"Cramer-von Mises, Normal", DT_NORMAL,
     [](const dist_params* p, const obs_view* v) {
         return gof_field(DT_NORMAL, p, v, &gof_figures::cvm);
     }},
    {"Anderson-Darling, Gamma", DT_GAMMA,
     [](const dist_params* p, const obs_view* v) {
         return gof_field(DT_GAMMA, p, v, &gof_figures::ad);
     }},
    {"KS of the goodness of fit, Normal", DT_NORMAL,
     [](const dist_params* p, const obs_view* v) {
         return gof_field(DT_NORMAL, p, v, &gof_figures::ks);
     }},
    {"chi-square over equal counts, Normal", DT_NORMAL,
     [](const dist_params* p, const obs_view* v) {
         double x = 0;
         double pv = 0;
         int32_t df = 0;
         int32_t cells = 0;
         return continuous_chi_square(DT_NORMAL, p, v, 2, &x, &df, &cells, &pv) != 0
                    ? x + 1000 * cells
                    : std::nan("");
     }},
    {"skewness", 0,
     [](const dist_params*, const obs_view* v) {
         sample_shape s;
         describe_sample(v, &s);
         return s.skewness;
     }},
    {"kurtosis", 0,
     [](const dist_params*, const obs_view* v) {
         sample_shape s;
         describe_sample(v, &s);
         return s.kurtosis;
     }},
};

// Parameters near the data (mean about 26.4, spread about 15.4).
dist_params params_for(int16_t type) {
    switch (type) {
        case DT_NORMAL:
            return {26.4, 15.4, 0};
        case DT_GAMMA:
            return {0.111, 2.94, 0};
        case DT_POISSON:
            return {26.4, 0, 0};
        case DT_EXPONENTIAL:
            return {1.0, 0, 0};
        default:
            return {0, 0, 0};
    }
}

std::string bits(double x) {
    uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return std::to_string(b);
}

TEST_F(Observations, EveryFigureHasTheArraysDigitsOnAnyNumberOfWorkers) {
    for (const size_t negatives : {size_t{0}, size_t{1000}}) {
        const std::vector<double> v = quarters(MANY, negatives);
        obs_run run;
        obs_view array;
        obs_of_array(v.data(), v.size(), &run, &array);
        machine::cpu_set_workers(1);
        std::vector<double> want;
        for (const Figure& f : FIGURES) {
            const dist_params p = params_for(f.type);
            want.push_back(f.of(&p, &array));
        }
        for (const Layout layout : {Layout::Built, Layout::Scattered, Layout::Spliced}) {
            ListOf list(layout, v);
            for (const unsigned threads : {1u, 2u, 8u, 15u}) {
                machine::cpu_set_workers(threads);
                for (size_t k = 0; k < std::size(FIGURES); ++k) {
                    SCOPED_TRACE(std::string(FIGURES[k].name) + ", " + name_of(layout) + ", " +
                                 std::to_string(threads) + " threads, " +
                                 std::to_string(negatives) + " below 0");
                    const dist_params p = params_for(FIGURES[k].type);
                    EXPECT_EQ(bits(FIGURES[k].of(&p, &list.view)), bits(want[k]));
                }
            }
        }
    }
}

TEST_F(Observations, TheFiguresOverAViewAgreeWithTheirClosedForms) {
    // The Exponential of rate 1 has the log-density -x: the log-likelihood
    // of values in quarters is exactly minus their sum, and each value
    // below 0 is one it leaves out.  The Rectangular over [0, 54] has the
    // log-density -ln 54 at every value and F(x) = x / 54.
    const std::vector<double> v = quarters(MANY, 0);
    double sum = 0;
    for (double x : v) sum += x;
    const double top = 54;
    double ks = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const double f = v[i] / top;
        ks = std::max(
            ks, std::max(static_cast<double>(i + 1) / MANY - f, f - static_cast<double>(i) / MANY));
    }
    for (const Layout layout : {Layout::Built, Layout::Spliced}) {
        SCOPED_TRACE(name_of(layout));
        ListOf list(layout, v);
        machine::cpu_set_workers(8);
        fit_figures f;
        const dist_params rate{1.0, 0, 0};
        compute_figures(DT_EXPONENTIAL, &rate, &list.view, &f);
        ASSERT_TRUE(f.has_log_likelihood);
        EXPECT_EQ(f.log_likelihood, -sum);
        const dist_params flat{0, top, 0};
        compute_figures(DT_RECTANGULAR, &flat, &list.view, &f);
        ASSERT_TRUE(f.has_log_likelihood && f.has_ks);
        EXPECT_NEAR(f.log_likelihood, -static_cast<double>(MANY) * std::log(top), 1e-9 * MANY);
        EXPECT_NEAR(f.ks, ks, 1e-15);
    }
    const std::vector<double> shifted = quarters(MANY, 70001);
    ListOf list(Layout::Spliced, shifted);
    fit_figures f;
    const dist_params rate{1.0, 0, 0};
    compute_figures(DT_EXPONENTIAL, &rate, &list.view, &f);
    EXPECT_FALSE(f.has_log_likelihood);
    EXPECT_EQ(f.uncovered, 70001u);
}

}  // namespace
