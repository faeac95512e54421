// Times the system's own routines on a data file, for bench/run.py.
//
//   veldrix-bench FILE...
//
// For each file it prints one JSON object a line: the seconds taken by
// reading and ordering the file, building the histogram, each estimator
// with its magnitude and mse, the Weibull fit (with the b it reached),
// plotting, and the LaserJet screen dump, plus the resident memory the
// loaded list costs.  The program runs on a machine without a mouse whose
// host answers every wait for the user with Enter at once, so a message box
// (an estimator whose parameters make no sense for the data, say) costs
// only its drawing; the boxes are counted.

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
#include "dist/estimate.h"
#include "dist/fitstat.h"
#include "machine/console.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/printer.h"
#include "print/print.h"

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
    if (argc < 2) {
        std::fprintf(stderr, "usage: veldrix-bench FILE...\n");
        return 2;
    }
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
    for (int i = 1; i < argc; ++i) {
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
