// Memory that runs out anywhere, in both programs.  Each allocation of a
// command fails in turn (the machine's allocation hook, in process), and
// each run must end in one of three ways: the command completes as it does
// with memory enough; or the box says "Not enough memory ..." and the
// command leaves everything as it found it; or the program ends with its
// out-of-memory message.  Never a command that quietly does nothing.  The
// real programs are then run under limits on their address space, where
// the C++ library runs out too.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "abuse/live_run.h"
#include "app/plot.h"
#include "app/program.h"
#include "core/state.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "gfx/window.h"
#include "machine/console.h"
#include "machine/memory.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/hostile.h"
#include "support/screen.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;
// A key of a dialog's answer above 255 is an extended key: its scan code.
constexpr int kExtended = 0x100;
constexpr int kDown = kExtended | machine::SC_DOWN;
constexpr int kDelete = kExtended | machine::SC_DEL;
// More allocations than any command here makes.
constexpr long kMostAllocations = 5000;

const char* const kNoMemory = "Not enough memory";
const char* const kOldPicture = "the picture of an earlier run";

bool says_no_memory(const std::string& message) {
    return message.rfind(kNoMemory, 0) == 0;
}

// Positive values of a skewed shape, so that every fit of the table has
// something to estimate.
std::string data_text(int count, int step) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += std::to_string((i * step) % (count + 1) + 0.5) + "\n";
    return text;
}

// The working directory of the test while it lives, so that File Name...
// is given a short name.
class Workdir {
  public:
    Workdir() : old_(fs::current_path()) { fs::current_path(dir_.path()); }
    ~Workdir() { fs::current_path(old_); }
    Workdir(const Workdir&) = delete;
    Workdir& operator=(const Workdir&) = delete;
    const vtest::TempDir& dir() const { return dir_; }

  private:
    vtest::TempDir dir_{"veldrix-memory"};
    fs::path old_;
};

// Everything a command may change that a person sees or the next command
// uses.
struct Look {
    std::vector<uint8_t> screen;
    std::vector<double> values;
    std::vector<double> histogram;   // its figures and counts; empty when none
    std::vector<double> fits;        // the fit table
    std::vector<std::string> texts;  // the field texts and the Current File name
    std::vector<int> settings;       // scale mode, seed, printer, bin count of the fits
    std::vector<int> marks;          // of Analyze's scale items and every Fit item
    int windows_open = 0;            // beyond the graph window, in the save-under chain
};

Look look() {
    Look l;
    l.screen = vtest::screen_snapshot();
    for (const raw_node* n = raw_list; n != nullptr; n = n->next) l.values.push_back(n->value);
    if (freq_dist != nullptr) {
        l.histogram = {freq_dist->xmin,     freq_dist->xmax,  freq_dist->mean,
                       freq_dist->variance, freq_dist->total, freq_dist->bin_width};
        for (const freq_bin* b = freq_dist->bins; b != nullptr; b = b->next) {
            l.histogram.push_back(b->count);
        }
    }
    for (int t = 1; t <= NUM_DIST_TYPES; ++t) {
        for (double v : {fit_table.mag[t], fit_table.p1[t], fit_table.p2[t], fit_table.p3[t],
                         fit_table.mse[t], fit_table.fitted[t]}) {
            l.fits.push_back(v);
        }
    }
    // The file name is what the user typed last, also when that file could
    // not be read (the data of the file before stay, and Current File
    // names them); every other text is the program's.
    for (int i = 0; i < NUM_FIELD_TEXTS; ++i) {
        if (i != FT_FILE_NAME) l.texts.emplace_back(field_text[i]);
    }
    l.texts.emplace_back(current_file);
    l.settings = {auto_scale, random_seed, printer_type, last_numbins};
    l.marks = {vtest::mark_of(Analyze::AutoScale), vtest::mark_of(Analyze::ManualScale)};
    for (int16_t item = Fit::Rectangular; item <= Fit::Geometric; ++item) {
        const menu_item* it = vtest::item_named(Fit::number, item);
        l.marks.push_back(it == nullptr ? -1 : it->checked);
    }
    for (const window* w = save_stack; w != nullptr && w->next != nullptr; w = w->next) {
        ++l.windows_open;
    }
    return l;
}

void expect_same(const Look& got, const Look& want, bool screen_and_state) {
    EXPECT_EQ(got.values, want.values) << "the data";
    if (!screen_and_state) return;
    EXPECT_EQ(vtest::count_differences(got.screen, want.screen), 0) << "the screen";
    EXPECT_EQ(got.histogram, want.histogram) << "the histogram";
    EXPECT_EQ(got.fits, want.fits) << "the fit table";
    EXPECT_EQ(got.texts, want.texts) << "the field texts";
    EXPECT_EQ(got.settings, want.settings) << "the settings";
    EXPECT_EQ(got.marks, want.marks) << "the menus' marks";
    EXPECT_EQ(got.windows_open, want.windows_open) << "the windows left open";
}

class MemoryAbuse : public vtest::Context {};

// What one run of a command did.
struct Outcome {
    bool ended = false;  // the program's out-of-memory end (std::bad_alloc)
    bool failure_came = false;
    std::vector<std::string> messages;
    Look after;
};

TEST_F(MemoryAbuse, EachAllocationOfACommandThatFailsIsToldOrTheCommandCompletes) {
    struct Case {
        const char* what;
        int16_t menu;
        int16_t item;
        std::vector<int> answers;  // typed into the dialogs, one key at each of their waits
        bool manual_scale_first;
        // A command that gives up for want of memory leaves all it found;
        // Estimate... took the plot and the fits off the screen before it
        // asked anything, and leaves the data.
        bool keeps_everything;
    };
    const std::vector<int> estimates = {'0',     kEnter, '4',    kEscape, '2',
                                        kEscape, '1',    kEnter, '3',     kEscape};
    const std::vector<int> new_file = {kDelete, kDelete, kDelete, kDelete, kDelete, 'b',
                                       '.',     't',     'x',     't',     kEscape};
    const Case cases[] = {
        {"Analyze > Continuous", Analyze::number, Analyze::Continuous, {}, false, true},
        {"Analyze > Discrete", Analyze::number, Analyze::Discrete, {}, false, true},
        {"Analyze > Compare", Analyze::number, Analyze::Compare, {}, false, true},
        {"Analyze > Auto Scale", Analyze::number, Analyze::AutoScale, {}, true, true},
        {"Analyze > Manual Scale... with a new bin count",
         Analyze::number,
         Analyze::ManualScale,
         {kDown, kDown, kDown, kDown, kDelete, kDelete, '8', kEscape},
         false,
         true},
        {"Analyze > Constants...",
         Analyze::number,
         Analyze::Constants,
         {'7', kEscape},
         false,
         true},
        {"Fit > Gamma", Fit::number, Fit::Gamma, {}, false, true},
        {"Fit > Lognormal", Fit::number, Fit::Lognormal, {}, false, true},
        {"Fit > Weibull", Fit::number, Fit::Weibull, {}, false, true},
        {"Build > Estimate...", Build::number, Build::Estimate, estimates, false, false},
        {"Display > Titles...", Display::number, Display::Titles, {'T', kEscape}, false, true},
        {"Utilities > Printer type...",
         Utilities::number,
         Utilities::PrinterType,
         {'e', 'p', 's', 'o', 'n', kEscape},
         false,
         true},
        {"Utilities > Info", Utilities::number, Utilities::Info, {}, false, true},
        {"File > File Name...", File::number, File::FileName, new_file, false, true},
    };
    Workdir work;
    vtest::put_contents(work.dir().path() / "a.txt", data_text(60, 37));
    vtest::put_contents(work.dir().path() / "b.txt", data_text(300, 101));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The program with the data plotted and two fits made; then the
        // command, its allocation `fail_at` failing (-1: none).
        auto run = [&](long fail_at, Look* before) {
            vtest::release_data();
            vtest::boot("", /*mouse=*/false);
            vtest::start("a.txt");
            {
                vtest::Watch setup(vtest::Watch::User::Enter);
                vtest::choose(Analyze::Continuous);
                vtest::choose(Fit::Normal);
                vtest::choose(Fit::Exponential);
                if (c.manual_scale_first) {
                    // The dialog left as it stands.
                    setup.on_wait([] {
                        std::string text;
                        if (!vtest::message_box_up(&text)) machine::console_push_key(kEscape);
                    });
                    vtest::choose(Analyze::ManualScale);
                }
            }
            *before = look();
            Outcome o;
            vtest::Watch watch(vtest::Watch::User::Enter);
            size_t next = 0;
            // A message box is acknowledged by the watch; a dialog takes
            // the next key of the answers.
            watch.on_wait([&] {
                std::string text;
                if (machine::console_buffered() != 0 || vtest::message_box_up(&text)) return;
                if (next >= c.answers.size()) return;
                const int key = c.answers[next++];
                if (key & kExtended) {
                    machine::console_push_extended(static_cast<uint8_t>(key & 0xFF));
                } else {
                    machine::console_push_key(static_cast<uint8_t>(key));
                }
            });
            machine::mem_fail_after(fail_at);
            try {
                vtest::choose(c.menu, c.item);
            } catch (const std::bad_alloc&) {
                o.ended = true;
            } catch (const machine::Terminated& t) {
                ADD_FAILURE() << "the program ended with " << t.status << " after " << watch.waits
                              << " waits";
                o.ended = true;
            }
            o.failure_came = fail_at >= 0 && !machine::mem_failure_pending();
            machine::mem_fail_after(-1);
            o.messages = watch.messages();
            if (!o.ended) o.after = look();
            return o;
        };

        Look before;
        const Outcome reference = run(-1, &before);
        ASSERT_FALSE(reference.ended);
        for (const std::string& m : reference.messages) ASSERT_FALSE(says_no_memory(m)) << m;
        int told = 0;
        int ended = 0;
        int completed = 0;
        for (long n = 0; n < kMostAllocations; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
            const Outcome o = run(n, &before);
            if (!o.failure_came) break;
            if (o.ended) {
                ++ended;
                continue;
            }
            const long no_memory =
                std::count_if(o.messages.begin(), o.messages.end(), says_no_memory);
            if (no_memory > 0) {
                ++told;
                EXPECT_EQ(no_memory, 1) << "one message says so";
                expect_same(o.after, before, c.keeps_everything);
            } else {
                ++completed;
                EXPECT_EQ(o.messages, reference.messages);
                expect_same(o.after, reference.after, true);
            }
        }
        EXPECT_GT(told, 0) << "a failure that the box tells of";
        std::printf("[   ROWS   ] %s: %d told, %d completed, %d ended\n", c.what, told, completed,
                    ended);
    }
}

TEST_F(MemoryAbuse, AProgramThatCannotStartForWantOfMemoryEndsWithItsMessage) {
    // The start with a data file, each of its allocations failing in turn:
    // the program starts as with memory enough; or its file could not be
    // read, which the box says, and it starts without data; or it cannot
    // start at all and ends (std::bad_alloc, which each program turns into
    // its "out of memory" and status 1).  It never ends quietly with its
    // normal status, as a program that ran and was quit.
    Workdir work;
    vtest::put_contents(work.dir().path() / "a.txt", data_text(60, 37));
    struct Start {
        bool ended = false;
        int16_t result = 0;
        std::vector<std::string> messages;
        Look after;
    };
    auto start = [](long fail_at, bool* failure_came) {
        vtest::release_data();
        vtest::boot("", /*mouse=*/false);
        Start s;
        vtest::Watch watch(vtest::Watch::User::Enter);
        static char program[] = "veldrix";
        static char file[] = "a.txt";
        char* argv[] = {program, file, nullptr};
        machine::mem_fail_after(fail_at);
        try {
            s.result = start_up(2, argv);
        } catch (const std::bad_alloc&) {
            s.ended = true;
        }
        *failure_came = fail_at >= 0 && !machine::mem_failure_pending();
        machine::mem_fail_after(-1);
        s.messages = watch.messages();
        if (!s.ended) s.after = look();
        return s;
    };
    bool came = false;
    const Start reference = start(-1, &came);
    ASSERT_EQ(reference.result, 255);
    ASSERT_TRUE(reference.messages.empty());
    ASSERT_FALSE(reference.after.values.empty());
    int ended = 0;
    int told = 0;
    int started = 0;
    for (long n = 0; n < kMostAllocations; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        const Start s = start(n, &came);
        if (!came) break;
        if (s.ended) {
            ++ended;
            continue;
        }
        EXPECT_EQ(s.result, 255) << "a start that fails without saying why";
        if (s.messages == std::vector<std::string>{"Not enough memory to read file a.txt."}) {
            ++told;
            EXPECT_TRUE(s.after.values.empty());
            continue;
        }
        ++started;
        EXPECT_EQ(s.messages, reference.messages);
        expect_same(s.after, reference.after, true);
    }
    std::printf("[   ROWS   ] %d ended, %d told, %d started\n", ended, told, started);
    EXPECT_GT(ended, 0);
    EXPECT_GT(told, 0);
}

// ---- the real programs under a limit on their address space ------------------

constexpr long long kMegabyte = 1ll << 20;
// The lowest limit tried, and the highest, under which the runs must fit.
constexpr long long kLowest = 16 * kMegabyte;
constexpr long long kHighest = 2048 * kMegabyte;
// How finely the smallest limit that fits is found, and the limits below
// it that are tried: memory runs out at every step of the run there, from
// the reading of the file to the picture.
constexpr long long kStep = 2 * kMegabyte;
constexpr long long kBelow[] = {1, 2, 3, 4, 6, 8, 12, 16, 32, 64};

// Two million observations of a skewed shape: enough that the copies the
// program makes of them (the reader's, the report's) each take megabytes.
const std::string& many_values() {
    static const std::string text = [] {
        std::string t;
        uint32_t state = 12345;
        for (int i = 0; i < 2000000; ++i) {
            state = state * 1103515245u + 12345u;
            const double u = ((state >> 8) & 0xFFFF) / 65536.0 + 1.0 / 131072.0;
            t += std::to_string(-3.0 * std::log(u)) + "\n";
        }
        return t;
    }();
    return text;
}

// The smallest limit, to kStep, under which `fits` holds of a run; 0 when
// not even kHighest is enough.
long long smallest_fitting_limit(const std::function<bool(long long)>& fits) {
    if (!fits(kHighest)) return 0;
    long long low = kLowest;  // does not fit (checked by the rows below)
    long long high = kHighest;
    while (high - low > kStep) {
        const long long middle = low + (high - low) / 2 / kStep * kStep;
        if (fits(middle)) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return high;
}

// The limits a table tries: the smallest that fits, the lowest, and the
// steps of kBelow under the one that fits.
std::vector<long long> limits_to_try(long long fitting) {
    std::vector<long long> limits = {fitting, kLowest};
    for (long long steps : kBelow) {
        if (fitting - steps * kStep > kLowest) limits.push_back(fitting - steps * kStep);
    }
    return limits;
}

// A run under a limit so low that the system's loader could not even map
// the program's libraries: the program itself never ran.
bool never_ran(const vtest::BinaryRun& run) {
    return run.status == 127 &&
           run.err.find("error while loading shared libraries") != std::string::npos;
}

// The last line of a text.
std::string last_line(const std::string& text) {
    const size_t end = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
    const size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1));
}

TEST_F(MemoryAbuse, TheFitReportUnderALimitOnItsMemoryEndsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker needs more address space than the limits leave";
#endif
    // The report of the program's estimators walks the list the reader
    // built and needs little memory after the reading; maximum likelihood
    // takes a copy of the observations after it, so there memory may run
    // out once the file is read.
    struct Row {
        const char* what;
        std::vector<std::string> method;
        bool runs_out_after_the_read;
    };
    const Row rows[] = {{"the program's estimators", {}, false},
                        {"maximum likelihood", {"--method", "mle"}, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto request = [&](long long limit) {
            vtest::RunRequest r;
            r.binary = VELDRIX_FIT_BINARY;
            r.args = row.method;
            for (const char* a : {"--dist", "normal,gamma,weibull", "--png", "fit.png", "d.txt"})
                r.args.push_back(a);
            r.files = {{"d.txt", many_values()}, {"fit.png", kOldPicture}};
            r.unset_env = {"VELDRIX_MEMORY"};
            r.address_space_limit = limit;
            return r;
        };
        const vtest::BinaryRun reference = vtest::run_binary(request(-1));
        ASSERT_EQ(reference.status, 0) << reference.err;
        const long long fitting = smallest_fitting_limit(
            [&](long long limit) { return vtest::run_binary(request(limit)).status == 0; });
        ASSERT_GT(fitting, 0) << "the report never fits";
        int after_the_read = 0;
        int reading = 0;
        for (long long limit : limits_to_try(fitting)) {
            SCOPED_TRACE("a limit of " + std::to_string(limit / kMegabyte) + " MB");
            const vtest::BinaryRun run = vtest::run_binary(request(limit));
            if (never_ran(run)) continue;
            EXPECT_EQ(vtest::names_in(run.dir), (std::vector<std::string>{"d.txt", "fit.png"}))
                << "no temporary file is left";
            if (run.status == 0) {
                EXPECT_EQ(run.out, reference.out);
                EXPECT_EQ(run.file("fit.png"), reference.file("fit.png"));
                continue;
            }
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_EQ(last_line(run.err), "veldrix-fit: out of memory") << run.err;
            EXPECT_EQ(run.out, "") << "no report of a run cut short";
            EXPECT_EQ(run.file("fit.png"), kOldPicture) << "the picture of before stays";
            if (run.err.find("Not enough memory to read file d.txt.") != std::string::npos) {
                ++reading;
            } else {
                EXPECT_EQ(run.err, "veldrix-fit: out of memory\n");
                ++after_the_read;
            }
        }
        std::printf("[   ROWS   ] %s, fitting at %lld MB: %d ran out reading, %d after\n", row.what,
                    fitting / kMegabyte, reading, after_the_read);
        EXPECT_GT(reading, 0) << "a limit under which the file cannot be read";
        if (row.runs_out_after_the_read) {
            EXPECT_GT(after_the_read, 0) << "a limit under which memory runs out after the reading";
        }
    }
}

TEST_F(MemoryAbuse, TheProgramUnderALimitOnItsMemoryTellsOrEndsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker needs more address space than the limits leave";
#endif
    // The file named at start-up plotted and fitted, and the state of the
    // run reported at its end.
    auto request = [](long long limit) {
        vtest::RunRequest r;
        r.args = {"--headless", "--script", "script.txt", "--state-report", "state.txt", "d.txt"};
        r.script = "idle\n" + abuse::choose(Analyze::Continuous) + "idle\n" +
                   abuse::choose(Fit::Weibull) + "idle\n";
        r.files = {{"d.txt", many_values()}};
        r.unset_env = {"VELDRIX_MEMORY"};
        r.address_space_limit = limit;
        return r;
    };
    auto fitted = [](const vtest::BinaryRun& run) {
        return run.status == 255 && run.file("state.txt").find("fit15_mse") != std::string::npos;
    };
    const vtest::BinaryRun reference = vtest::run_binary(request(-1));
    ASSERT_TRUE(fitted(reference)) << reference.err << reference.file("state.txt");
    const long long fitting = smallest_fitting_limit(
        [&](long long limit) { return fitted(vtest::run_binary(request(limit))); });
    ASSERT_GT(fitting, 0) << "the run never fits";
    int told = 0;
    int ended = 0;
    for (long long limit : limits_to_try(fitting)) {
        SCOPED_TRACE("a limit of " + std::to_string(limit / kMegabyte) + " MB");
        const vtest::BinaryRun run = vtest::run_binary(request(limit));
        if (never_ran(run)) continue;
        EXPECT_EQ(vtest::names_in(run.dir),
                  (std::vector<std::string>{"d.txt", "script.txt", "state.txt"}));
        if (fitted(run)) {
            EXPECT_EQ(run.file("state.txt"), reference.file("state.txt"));
            continue;
        }
        if (run.status == 1) {
            ++ended;
            EXPECT_EQ(last_line(run.err), "veldrix: out of memory") << run.err;
            continue;
        }
        // Each command that found no memory said so; the run went on to
        // the end of its script.
        EXPECT_EQ(run.status, 255) << run.err;
        EXPECT_NE(run.err.find("veldrix: Not enough memory to "), std::string::npos)
            << "a command that did not complete says why: " << run.err;
        ++told;
    }
    std::printf("[   ROWS   ] fitting at %lld MB: %d told, %d ended\n", fitting / kMegabyte, told,
                ended);
    EXPECT_GT(told + ended, 0) << "a limit under which memory runs out";
}

}  // namespace
