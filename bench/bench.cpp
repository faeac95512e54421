// Times the system's own routines on a data file, for bench/run.py.
//
//   veldrix-bench FILE...
//   veldrix-bench --load FILE...
//
// For each file it prints one JSON object a line.  With --load: the
// seconds taken by reading and ordering the file and by plotting it (the
// histogram built and drawn), the resident memory the loaded list costs and
// the most it cost while loading.  Without: the seconds taken by
// reading and ordering the file, building the histogram, each estimator
// with its magnitude and mse, the Weibull fit (with the b it reached),
// plotting, and the LaserJet screen dump, plus the resident memory the
// loaded list costs.  The program runs on a machine without a mouse whose
// host answers every wait for the user with Enter at once, so a message box
// (an estimator whose parameters make no sense for the data, say) costs
// only its drawing; the boxes are counted.

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/plot.h"
#include "app/program.h"
#include "core/state.h"
#include "data/freq.h"
#include "data/rawlist.h"
#include "data/reader.h"
#include "machine/console.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/printer.h"
#include "print/print.h"
#include "stats/estimate.h"
#include "stats/fitstat.h"

namespace {

class BenchHost final : public machine::Host {
  public:
    void input_query() override {}
    void idle() override {
        if (machine::console_buffered() == 0) {
            machine::console_push_key(13);
            ++boxes;
        }
    }
    void delay_unit() override {}
    uint64_t time_of_day_ms() override {
        using namespace std::chrono;
        return static_cast<uint64_t>(
            duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % 86400000);
    }
    void bell() override {}
    void shutdown() override {}
    long boxes = 0;
};

double now_s() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A figure of /proc/self/status in KB: "VmRSS:" for the resident size now,
// "VmHWM:" for the highest it has been.
long status_kb(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long kb = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, field, length) == 0) kb = std::strtol(line + length, nullptr, 10);
    }
    std::fclose(f);
    return kb;
}

long resident_kb() {
    return status_kb("VmRSS:");
}

// Makes the highest resident size start again from the present one.
void reset_peak() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return;
    std::fputs("5", f);
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    const bool load_only = argc > 1 && std::strcmp(argv[1], "--load") == 0;
    const int first_file = load_only ? 2 : 1;
    if (argc <= first_file) {
        std::fprintf(stderr, "usage: veldrix-bench [--load] FILE...\n");
        return 2;
    }
    // Blocks of a megabyte or more always come from their own mapping and go
    // back to the system when released, so that the resident size after
    // each file counts that file's list alone (the C library would
    // otherwise raise its threshold after the first large release and keep
    // the next lists in its heap).
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    static BenchHost bench_host;
    machine::machine_reset(false);
    machine::install_host(&bench_host);
    machine::printer_set_path("/dev/null");
    char prog[] = "veldrix";
    char* args[] = {prog, nullptr};
    if (start_up(1, args) == 0) {
        std::fprintf(stderr, "veldrix-bench: start-up failed\n");
        return 1;
    }
    for (int i = first_file; i < argc; ++i) {
        free_raw_list(&raw_list);
        free_freq_dist(&freq_dist);
        set_field_text(file_name, argv[i]);
        reset_peak();
        long rss_before = resident_kb();
        double t0 = now_s();
        read_data_file();
        double t_read = now_s() - t0;
        long rss_after = resident_kb();
        long rss_peak = status_kb("VmHWM:");
        long n = raw_count(raw_list);
        const double per_value = n > 0 ? 1024.0 / static_cast<double>(n) : 0.0;
        if (load_only) {
            set_field_text(bins_text, "20");
            t0 = now_s();
            const int16_t shown = plot_data(PLOT_CONTINUOUS);
            const double t_plot = now_s() - t0;
            std::printf(
                "{\"file\":\"%s\",\"n\":%ld,\"read\":%.6f,\"plot\":%.6f,\"plot_ok\":%d,"
                "\"rss_per_value\":%.2f,\"peak_per_value\":%.2f,\"mean\":%.17g,"
                "\"variance\":%.17g,\"boxes\":%ld}\n",
                argv[i], n, t_read, t_plot, shown == 255 ? 1 : 0,
                static_cast<double>(rss_after - rss_before) * per_value,
                static_cast<double>(rss_peak - rss_before) * per_value,
                freq_dist != nullptr ? freq_dist->mean : 0.0,
                freq_dist != nullptr ? freq_dist->variance : 0.0, bench_host.boxes);
            std::fflush(stdout);
            continue;
        }

        set_field_text(bins_text, "20");
        int16_t numbins = 20;
        t0 = now_s();
        makebins(raw_list, &freq_dist, &numbins, 2);
        double t_bins = now_s() - t0;

        std::printf(
            "{\"file\":\"%s\",\"n\":%ld,\"read\":%.6f,\"makebins\":%.6f,"
            "\"rss_per_value\":%.2f,\"peak_per_value\":%.2f",
            argv[i], n, t_read, t_bins,
            n > 0 ? (static_cast<double>(rss_after - rss_before) * 1024.0 / n) : 0.0,
            n > 0 ? (static_cast<double>(rss_peak - rss_before) * 1024.0 / n) : 0.0);
        for (int16_t t = 1; t <= NUM_DIST_TYPES; ++t) {
            if (t == 15) continue;
            void_fits();
            t0 = now_s();
            estimate(t, freq_dist, &fit_table);
            double e = mse(freq_dist->bins, t, &fit_table);
            double dt = now_s() - t0;
            std::printf(",\"fit%d\":%.6f,\"mse%d\":%.10g", t, dt, t, e);
        }
        void_fits();
        t0 = now_s();
        weibcalc(freq_dist, &fit_table);
        double e15 = mse(freq_dist->bins, 15, &fit_table);
        double t_weib = now_s() - t0;
        std::printf(",\"fit15\":%.6f,\"mse15\":%.10g,\"weibull_b\":%.10g,\"weibull_a\":%.10g",
                    t_weib, e15, fit_table.p2[15], fit_table.p1[15]);

        t0 = now_s();
        const int16_t plotted = plot_data(PLOT_CONTINUOUS);
        double t_plot = now_s() - t0;

        printer_type = 1;
        t0 = now_s();
        print_screen();
        double t_print = now_s() - t0;
        std::printf(",\"plot\":%.6f,\"plot_ok\":%d,\"print\":%.6f,\"boxes\":%ld}\n", t_plot,
                    plotted == 255 ? 1 : 0, t_print, bench_host.boxes);
        std::fflush(stdout);
    }
    return 0;
}
