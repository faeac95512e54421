// The fitting session against the window's own commands: the same data
// fitted both ways give the results panel's numbers to the last bit and
// the message boxes' texts as the session's messages, while the session
// draws nothing and leaves the program's message table and Weibull watch
// as it found them.

#include "fitting/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/program.h"
#include "core/report.h"
#include "core/state.h"
#include "data/rawlist.h"
#include "data/reader.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "stats/catalogue.h"
#include "stats/weibull.h"
#include "support/context.h"
#include "support/screen.h"

namespace {

using fitting::FitRecord;
using fitting::Session;

class SessionTest : public vtest::Context {};

// Quantiles of a Cauchy distribution about 40: heavy tails and a few
// negative values, so that fits meet data outside their domain, the
// Binomial is refused (its variance is above its mean) and the Weibull
// iteration does not settle.
std::vector<double> heavy_tailed() {
    std::vector<double> v;
    for (int i = 0; i < 300; ++i) {
        const double u = (i + 0.5) / 300.0;
        v.push_back(40.0 + 3.0 * std::tan(3.141592653589793 * (u - 0.5)));
    }
    return v;
}

// Lifetimes-like positive values: every continuous type has a go.
std::vector<double> positive_sample() {
    std::vector<double> v;
    for (int i = 0; i < 200; ++i) {
        const double u = (i + 0.5) / 200.0;
        v.push_back(-std::log1p(-u) * 3.0 + 0.25 * std::sin(i));
    }
    return v;
}

std::string text_of(const std::vector<double>& values) {
    std::string text;
    char line[64];
    for (double v : values) {
        std::snprintf(line, sizeof line, "%.17g\n", v);
        text += line;
    }
    return text;
}

std::vector<FitRecord> fit_all(Session* s) {
    std::vector<FitRecord> fits;
    for (int16_t t = 1; t <= NUM_DIST_TYPES; ++t) fits.push_back(s->fit(t));
    return fits;
}

// What the window showed for one Fit command.
struct Shown {
    bool fitted = false;
    std::vector<panel_item> lines;
    double mse = NO_MSE;
    std::vector<std::string> messages;
    bool cancelled = false;
};

// The program on the screen: the values read, plotted, and every Fit item
// chosen by a user who acknowledges every box and presses Cancel in the
// Weibull's progress box after the session's budget of polls.
std::vector<Shown> fit_on_screen(const std::vector<double>& values, long passes) {
    vtest::boot("", false);
    vtest::start();
    vtest::Watch user(vtest::Watch::User::Enter);
    raw_node* list = nullptr;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(raw_list_build(sorted.data(), sorted.size(), &list), 255);
    raw_list = list;
    long positive = 0;
    for (double v : values) positive += v > 0 ? 1 : 0;
    const long cancel_at = passes * std::max(1L, positive / 101);
    long polls = 0;
    bool cancelled = false;
    user.on_query([&] {
        const window* top = save_stack;
        while (top != nullptr && top->next != nullptr) top = top->next;
        const bool cancel_button_up = top != nullptr && top->max_col == 5 && top->max_row == 0;
        if (cancel_button_up && ++polls == cancel_at) {
            machine::console_push_key(27);
            cancelled = true;
        }
    });
    vtest::choose(Analyze::Continuous);
    std::vector<Shown> shown;
    for (int16_t t = 1; t <= NUM_DIST_TYPES; ++t) {
        user.clear();
        cancelled = false;
        Shown s;
        s.fitted = fit_distribution(t) != 0;
        if (s.fitted) {
            panel_item lines[MAX_PANEL_LINES];
            uint16_t mse_row = 0;
            const int16_t count = fit_panel(t, &fit_table, lines, &mse_row);
            s.lines.assign(lines, lines + count);
            s.mse = fit_table.mse[t];
        }
        s.messages = user.messages();
        s.cancelled = cancelled;
        shown.push_back(s);
    }
    return shown;
}

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(SessionTest, FitsAsTheWindowDoesWithoutDrawingAnything) {
    struct Case {
        const char* what;
        std::vector<double> values;
        // The Weibull iteration's pass budget: the iteration settles well
        // within the session's own, and is cancelled after one pass.
        long passes;
        bool cancelled;
    };
    const Case cases[] = {
        {"heavy tails", heavy_tailed(), fitting::WEIBULL_PASSES, false},
        {"positive values", positive_sample(), fitting::WEIBULL_PASSES, false},
        {"a Weibull cancelled after one pass", positive_sample(), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double>& values = c.values;
        vtest::boot("", false);
        std::vector<FitRecord> fits;
        {
            Session session;
            session.set_weibull_passes(c.passes);
            ASSERT_TRUE(session.take_values(values.data(), values.size()));
            ASSERT_TRUE(session.plot(false, ""));
            fits = fit_all(&session);
        }
        // Nothing reached the display: every pixel is still the colour the
        // machine starts with.
        const std::vector<uint8_t> screen = vtest::screen_snapshot();
        EXPECT_TRUE(
            std::all_of(screen.begin(), screen.end(), [](uint8_t colour) { return colour == 0; }));
        vtest::release_data();

        EXPECT_EQ(fits[DT_WEIBULL - 1].weibull_cancelled, c.cancelled);
        const std::vector<Shown> shown = fit_on_screen(values, c.passes);
        for (int16_t t = 1; t <= NUM_DIST_TYPES; ++t) {
            SCOPED_TRACE(dist_names[t - 1]);
            const FitRecord& r = fits[t - 1];
            const Shown& s = shown[t - 1];
            EXPECT_EQ(r.fitted, s.fitted);
            EXPECT_EQ(r.messages, s.messages);
            EXPECT_EQ(r.weibull_cancelled, s.cancelled);
            ASSERT_EQ(static_cast<size_t>(r.line_count), s.lines.size());
            for (size_t i = 0; i < s.lines.size(); ++i) {
                EXPECT_STREQ(r.lines[i].letter, s.lines[i].letter);
                EXPECT_TRUE(same_bits(r.lines[i].value, s.lines[i].value))
                    << r.lines[i].value << " against " << s.lines[i].value;
            }
            EXPECT_TRUE(same_bits(r.mse, s.mse)) << r.mse << " against " << s.mse;
        }
        vtest::release_program();
        vtest::release_data();
    }
}

TEST_F(SessionTest, RefusalsAndWarningsArriveAsMessages) {
    const std::vector<double> values = heavy_tailed();
    Session session;
    ASSERT_TRUE(session.take_values(values.data(), values.size()));
    ASSERT_TRUE(session.plot(false, ""));
    const FitRecord binomial = session.fit(DT_BINOMIAL);
    EXPECT_FALSE(binomial.fitted);
    EXPECT_EQ(binomial.messages,
              (std::vector<std::string>{"Ignoring data points that are in undefined domains.",
                                        "Can't calculate Binomial if mean <= variance."}));
    const FitRecord lognormal = session.fit(DT_LOGNORMAL);
    EXPECT_TRUE(lognormal.fitted);
    EXPECT_EQ(lognormal.messages,
              std::vector<std::string>{"Ignoring data points that are in undefined domains."});
    EXPECT_GT(lognormal.figures.uncovered, 0u);
    const FitRecord normal = session.fit(DT_NORMAL);
    EXPECT_TRUE(normal.messages.empty());
    EXPECT_EQ(normal.figures.uncovered, 0u);

    // The Lognormal leaves the negative values out: however small its mse,
    // a fit that covers them all is the best.
    const fitting::Ranking r = Session::rank({lognormal, normal});
    EXPECT_EQ(r.best, 1);
    EXPECT_EQ(r.order.size(), 2u);
}

TEST_F(SessionTest, AFileAndTheSameValuesGiveTheSameFits) {
    const std::vector<double> values = positive_sample();
    const std::string path = ::testing::TempDir() + "session_values.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    const std::string text = text_of(values);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);

    std::vector<FitRecord> from_file;
    std::vector<FitRecord> from_values;
    {
        Session session;
        ASSERT_TRUE(session.read_file(path));
        ASSERT_TRUE(session.plot(false, "12"));
        EXPECT_EQ(session.summary().bins, 12);
        EXPECT_EQ(session.summary().observations, 200);
        from_file = fit_all(&session);
        ASSERT_TRUE(session.take_values(values.data(), values.size()));
        ASSERT_TRUE(session.plot(false, "12"));
        from_values = fit_all(&session);
    }
    for (size_t i = 0; i < from_file.size(); ++i) {
        SCOPED_TRACE(from_file[i].name);
        EXPECT_EQ(from_file[i].fitted, from_values[i].fitted);
        EXPECT_TRUE(same_bits(from_file[i].mse, from_values[i].mse));
        EXPECT_TRUE(
            same_bits(from_file[i].figures.log_likelihood, from_values[i].figures.log_likelihood));
    }
    std::remove(path.c_str());
}

TEST_F(SessionTest, PutsBackWhatItFoundAndRefusesWhatItCannotTake) {
    const box_services* boxes = installed_box_services();
    const weib_watch* watch = installed_weib_watch();
    {
        Session session;
        EXPECT_NE(installed_box_services(), boxes);
        EXPECT_NE(installed_weib_watch(), watch);
        const double bad[] = {1.0, std::nan(""), 2.0};
        EXPECT_FALSE(session.take_values(bad, 3));
        EXPECT_FALSE(session.plot(false, ""));
        EXPECT_EQ(session.take_messages(), std::vector<std::string>{"There is no data to plot."});
        EXPECT_FALSE(session.read_file(std::string(FILE_NAME_LEN + 1, 'x')));
        EXPECT_EQ(session.take_messages().size(), 1u);
        EXPECT_FALSE(session.memory_ran_out());
        const FitRecord none = session.fit(0);
        EXPECT_EQ(none.type, 0);
    }
    EXPECT_EQ(installed_box_services(), boxes);
    EXPECT_EQ(installed_weib_watch(), watch);
}

}  // namespace

namespace {

// The values a view of the session gives, in order.
std::vector<double> viewed(const obs_view* view) {
    std::vector<double> got;
    obs_each(view, 0, view->n, [&](size_t, double x) { got.push_back(x); });
    return got;
}

std::vector<double> sorted_copy(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST_F(SessionTest, ItsObservationsAreTheDataOfTheMomentWithoutACopy) {
    // Each step replaces the data: the view of the list and the copy of the
    // values follow, whether the session replaced them or the program did
    // behind its back, and the figures of fit taken through the view are
    // those of the same values in an array.
    std::vector<double> many;
    for (int i = 0; i < 3 * 65536 + 11; ++i) many.push_back(std::fmod(i * 0.618034, 97.0) - 3.0);
    const std::vector<double> heavy = heavy_tailed();
    const std::vector<double> small = {4.5, -1.0, 2.25};
    vtest::start();
    Session session;
    struct Step {
        const char* what;
        const std::vector<double>* values;
        bool behind_its_back;  // the program's replace_data, not the session's
    };
    const Step steps[] = {{"many values", &many, false},
                          {"heavy tails", &heavy, false},
                          {"three values, by the program", &small, true},
                          {"many values again", &many, false},
                          {"heavy tails, by the program", &heavy, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const std::vector<double> want = sorted_copy(*s.values);
        if (s.behind_its_back) {
            raw_node* fresh = nullptr;
            ASSERT_EQ(raw_list_build(want.data(), want.size(), &fresh), 255);
            replace_data(fresh);
        } else {
            ASSERT_TRUE(session.take_values(s.values->data(), s.values->size()));
        }
        const obs_view* view = session.observations();
        ASSERT_EQ(view->n, want.size());
        EXPECT_EQ(viewed(view), want);
        EXPECT_EQ(session.observations(), view) << "kept while the data stand";
        EXPECT_EQ(session.values(), want);
        ASSERT_TRUE(session.plot(false, ""));
        const FitRecord fit = session.fit(DT_NORMAL);
        ASSERT_TRUE(fit.fitted);
        const dist_params p = dist_params_of(DT_NORMAL, &fit_table);
        fit_figures f;
        compute_figures(DT_NORMAL, &p, want.data(), want.size(), &f);
        EXPECT_TRUE(same_bits(fit.figures.log_likelihood, f.log_likelihood));
        EXPECT_TRUE(same_bits(fit.figures.ks, f.ks));
    }
}
