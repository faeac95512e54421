// The real program in a window, treated roughly from outside the way a
// desktop treats it: the window closed while a dialog, a menu, a message
// box, the Weibull iteration or a print is in progress; resized to odd
// sizes and minimised while it works; printing to a disk that fills up.
// Nothing may hang, the exit status is 255 on every way out (3 when a page
// of the printer could not be written), what was sent to a printer device
// before the end reached it, and a printer file only ever holds whole
// pages.
//
// A script brings the program to the state wanted and then holds it there
// with a long wait; the test sees the state reached by the screenshot the
// script takes, and only then acts on the window.  Needs an X display
// (xvfb-run); skipped without one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "abuse/live_run.h"
#include "abuse/x11_peer.h"
#include "host/sdl/keymap.h"
#include "support/context.h"
#include "support/own_display.h"
#include "support/screen.h"

namespace {

namespace fs = std::filesystem;
using abuse::LiveRun;
using abuse::X11Peer;

// Generous limits: the sanitizer build is slow, and a machine may be busy.
// A program that has not ended by then hangs.
constexpr int kStateLimitS = 120;
constexpr int kExitLimitS = 60;

// Holds the program where the script has brought it.
const char* const kHold = "wait 600000\n";

using abuse::choose;
using abuse::kDialogOpen;
using abuse::printer_type;

const char* const kWindowSanitizerOptions =
    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:halt_on_error=1";

vtest::RunRequest window_run(const std::string& script, std::vector<std::string> extra = {}) {
    vtest::RunRequest request;
    request.args = {"--script", "script.txt"};
    request.args.insert(request.args.end(), extra.begin(), extra.end());
    request.script = script;
    // With a real window the program loads the window system's libraries,
    // and the leak checker of the sanitizer build then crashes on their
    // thread-local storage now and then ("Tracer caught signal 11") instead
    // of checking.  Leaks are checked in every headless run of the program;
    // here the address and undefined-behaviour checks stay on.
    request.set_env = {"SDL_AUDIODRIVER=dummy", kWindowSanitizerOptions};
    return request;
}

// The program's window, waited for while the program runs.
unsigned long program_window(X11Peer& peer, LiveRun& run) {
    for (int i = 0; i < 5000 && run.running(); ++i) {
        if (unsigned long w = peer.window_of(run.pid())) return w;
        usleep(2000);
    }
    return 0;
}

class WindowAbuse : public vtest::Context {
  protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
        std::string why;
        if (!peer.connect(&why)) GTEST_SKIP() << why;
    }

    unsigned long window_of(LiveRun& run) { return program_window(peer, run); }

    X11Peer peer;
};

TEST_F(WindowAbuse, ClosingTheWindowInAnyStateEnds255) {
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::pair<std::string, std::string>> files;
        bool minimise_first;
    };
    const std::string plot = "idle\n" + choose(Analyze::Continuous) + "idle\n";
    const Case cases[] = {
        {"in the main loop", "idle\nshot ready.png\n" + std::string(kHold), {}, false},
        {"in a dialog",
         "idle\n" + choose(File::FileName) + "idle\nshot ready.png\n" + kHold,
         {},
         false},
        {"in a menu", "idle\nmove 80 13\nidle\nshot ready.png\n" + std::string(kHold), {}, false},
        {"in a message box",
         "idle\n" + choose(File::FileName) + kDialogOpen +
             "type nothing.dat\nkey Esc\nidle\nshot ready.png\n" + kHold,
         {},
         false},
        // One positive value whose logarithm is 0: b never settles, and the
        // iteration runs until Cancel.  The box before it says that the
        // value 0 is left out.
        {"during the Weibull iteration",
         plot + choose(Fit::Weibull) + "idle\nclick 300 116\nshot ready.png\n" + kHold,
         {{"data.txt", "0\n1\n"}},
         false},
        {"while minimised", "idle\nshot ready.png\n" + std::string(kHold), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtest::RunRequest request = window_run(c.script);
        request.files = c.files;
        if (!c.files.empty()) request.args.push_back(c.files[0].first);
        LiveRun run(request);
        ASSERT_TRUE(run.start());
        ASSERT_TRUE(run.wait_for_file("ready.png", kStateLimitS)) << run.err();
        const unsigned long w = window_of(run);
        ASSERT_NE(w, 0u) << "the program's window";
        if (c.minimise_first) {
            EXPECT_TRUE(peer.minimise(w));
        }
        EXPECT_TRUE(peer.close(w));
        EXPECT_EQ(run.wait_exit(kExitLimitS), 255) << run.err();
        EXPECT_FALSE(run.timed_out()) << "the program hung";
    }
}

TEST_F(WindowAbuse, ASignalEndsTheProgramAsQuitDoes) {
    struct Case {
        const char* what;
        int signal;
        std::string script;
        const char* main_loop;  // as the state report gives it
    };
    const Case cases[] = {
        {"SIGTERM in the main loop", SIGTERM, "idle\nshot ready.png\n" + std::string(kHold),
         "main_loop 1\n"},
        {"SIGINT in a dialog", SIGINT,
         "idle\n" + choose(File::FileName) + "idle\nshot ready.png\n" + kHold, "main_loop 0\n"},
        {"SIGHUP in a message box", SIGHUP,
         "idle\n" + choose(File::FileName) + kDialogOpen +
             "type nothing.dat\nkey Esc\nidle\nshot ready.png\n" + kHold,
         "main_loop 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiveRun run(window_run(c.script, {"--state-report", "state.txt"}));
        ASSERT_TRUE(run.start());
        ASSERT_TRUE(run.wait_for_file("ready.png", kStateLimitS)) << run.err();
        ASSERT_NE(window_of(run), 0u) << "the program's window";
        kill(run.pid(), c.signal);
        EXPECT_EQ(run.wait_exit(kExitLimitS), 255) << run.err();
        EXPECT_FALSE(run.timed_out()) << "the program hung";
        const std::string state = run.file("state.txt");
        EXPECT_NE(state.find(c.main_loop), std::string::npos) << state;
    }
}

TEST_F(WindowAbuse, ClosingTheWindowDuringAPrintFlushesWhatWasSent) {
    // The printer file is a pipe that the test reads only once the window
    // has been asked to close: the print fills the pipe and waits on it,
    // so the close surely comes in the middle of the page.
    const std::string script = "idle\n" + printer_type("epson") + choose(File::Print) + kHold;
    vtest::RunRequest request = window_run(script, {"--printer", "printer.fifo"});
    LiveRun run(request);
    const std::string fifo = (run.dir() / "printer.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const int capacity = fcntl(fd, F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, 0) << std::strerror(errno);
    ASSERT_TRUE(run.start());

    // Wait until the pipe is full.
    int held = 0;
    for (int i = 0; i < kStateLimitS * 500 && held < capacity && run.running(); ++i) {
        ioctl(fd, FIONREAD, &held);
        if (held < capacity) usleep(2000);
    }
    ASSERT_EQ(held, capacity) << "the print filled the pipe";
    const unsigned long w = window_of(run);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(peer.close(w));

    // Everything the program sends until its end.
    std::string stream;
    for (;;) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, kExitLimitS * 1000) <= 0) break;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        stream.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    EXPECT_EQ(run.wait_exit(kExitLimitS), 255) << run.err();
    EXPECT_FALSE(run.timed_out()) << "the program hung";

    // The set-up, then whole bands of 350 columns, and no end of page: the
    // page was cut short, and not a band of it lost in a buffer.
    constexpr size_t kBand = 4 + 350 + 2;
    constexpr size_t kBands = 80;
    ASSERT_GE(stream.size(), 3u);
    EXPECT_EQ(stream.substr(0, 3), std::string("\x1b\x33\x18", 3));
    EXPECT_EQ((stream.size() - 3) % kBand, 0u) << stream.size() << " bytes";
    const size_t bands = (stream.size() - 3) / kBand;
    EXPECT_GE(bands * kBand + 3, static_cast<size_t>(capacity)) << "all that filled the pipe";
    EXPECT_LT(bands, kBands) << "the window closed before the page was done";
    for (size_t b = 0; b < bands; ++b) {
        const std::string band = stream.substr(3 + b * kBand, kBand);
        EXPECT_EQ(band.substr(0, 4), std::string("\x1bK\x5e\x01", 4)) << "band " << b;
        EXPECT_EQ(band.substr(kBand - 2), "\n\r") << "band " << b;
    }
}

TEST_F(WindowAbuse, ResizedAndMinimisedItGoesOn) {
    // The histogram is drawn while the window is minimised; the sizes of
    // the window never reach the picture.
    const std::string script = "idle\nshot before.png\nwait 1500\n" + choose(Analyze::Continuous) +
                               "idle\nshot plotted.png\nwait 1500\n";
    vtest::RunRequest request = window_run(script, {"data.txt"});
    request.files = {{"data.txt", "1\n2\n2\n3\n3\n3\n4\n4\n5\n"}};
    LiveRun run(request);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.wait_for_file("before.png", kStateLimitS)) << run.err();
    const unsigned long w = window_of(run);
    ASSERT_NE(w, 0u);
    const int sizes[][2] = {{300, 200}, {1, 1}, {3000, 40}, {40, 3000}, {1280, 700}};
    for (const auto& size : sizes) EXPECT_TRUE(peer.resize(w, size[0], size[1]));
    EXPECT_TRUE(peer.minimise(w));
    ASSERT_TRUE(run.wait_for_file("plotted.png", kStateLimitS))
        << "the program went on while minimised\n"
        << run.err();
    EXPECT_TRUE(peer.restore(w));
    EXPECT_TRUE(peer.resize(w, 200, 700));
    EXPECT_EQ(run.wait_exit(kExitLimitS), 255) << run.err();
    EXPECT_FALSE(run.timed_out());

    std::vector<uint8_t> before;
    std::vector<uint8_t> plotted;
    ASSERT_TRUE(run.shot("before.png", &before));
    ASSERT_TRUE(run.shot("plotted.png", &plotted));
    auto grey_in_graph = [](const std::vector<uint8_t>& px) {
        long n = 0;
        for (int y = 49; y <= 324; ++y) {
            for (int x = 283; x <= 638; ++x) n += px[static_cast<size_t>(y) * 640 + x] == 8;
        }
        return n;
    };
    EXPECT_EQ(grey_in_graph(before), 0);
    EXPECT_GT(grey_in_graph(plotted), 100) << "the bars of the histogram";
}

TEST_F(WindowAbuse, APrintToAFullDiskIsReportedAndTheProgramGoesOn) {
    const std::string script = "idle\n" + printer_type("epson") + choose(File::Print) +
                               "idle\nshot box.png\nclick 300 110\nidle\nshot after.png\n" +
                               choose(File::Quit) + "idle\nshot never.png\n";
    vtest::RunRequest request = window_run(script, {"--printer", "disk/page.prn"});
    LiveRun run(request);
    const std::string disk = (run.dir() / "disk").string();
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    // A disk of two pages; the Epson page is more than 28 KB.
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=8k") != 0) {
        GTEST_SKIP() << "a small disk cannot be mounted here: " << std::strerror(errno);
    }
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};
    ASSERT_TRUE(run.start());
    // The run went to its end, but the page it asked for is missing.
    EXPECT_EQ(run.wait_exit(kStateLimitS), 3) << run.err();
    EXPECT_FALSE(run.timed_out()) << "the program hung";

    std::vector<uint8_t> box;
    ASSERT_TRUE(run.shot("box.png", &box)) << run.err();
    EXPECT_EQ(vtest::trimmed(vtest::shot_text(box, 116, 105, 50, 14)) + " " +
                  vtest::trimmed(vtest::shot_text(box, 116, 113, 50, 14)),
              "Can't write printer file disk/page.prn: No space left on device.");
    const std::string prompt = vtest::shot_text(box, 116, 121, 50, 15);
    EXPECT_EQ(prompt.substr(prompt.find_first_not_of(' ')), "Click in this window to continue..");
    std::vector<uint8_t> after;
    ASSERT_TRUE(run.shot("after.png", &after));
    EXPECT_EQ(vtest::shot_text(after, 116, 105, 50, 14), "") << "the box is gone";
    EXPECT_FALSE(run.file("never.png").size() > 0) << "Quit ended the program";

    // The page that did not fit left nothing: no half page in the printer
    // file's place, no temporary file on the disk.
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_empty(disk, ec)) << "the disk holds nothing";
}

// A click from another program: xdotool sends the press and the release at
// once, so both come between two polls of the mouse.  The script opens
// Analyze and rests the pointer on Continuous; the click must plot.
TEST_F(WindowAbuse, AClickSentByAnotherProgramIsSeenAndTheTitleNamesTheFile) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    const vtest::OwnDisplay display;
    ASSERT_FALSE(display.name().empty()) << "a display of the test's own";
    X11Peer own;
    std::string why;
    ASSERT_TRUE(own.connect(&why, display.name().c_str())) << why;
    const std::string script =
        "idle\nmove 80 13\nmove 80 22\nidle\nshot ready.png\n" + std::string(kHold);
    vtest::RunRequest request = window_run(script, {"data.txt"});
    request.files = {{"data.txt", "1\n2\n2\n3\n3\n3\n4\n4\n5\n"}};
    request.set_env.push_back("DISPLAY=" + display.name());
    LiveRun run(request);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.wait_for_file("ready.png", kStateLimitS)) << run.err();
    const unsigned long w = program_window(own, run);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(own.title(w), "data.txt - Veldrix");

    // Grey bars in the graph window, as the window shows them.
    auto bar_pixels = [&] {
        std::vector<uint32_t> rgb;
        int width = 0;
        int height = 0;
        if (!own.pixels(w, &rgb, &width, &height)) return -1L;
        const vhost::Viewport v = vhost::whole_scale(width, height);
        long n = 0;
        for (int y = 49; y <= 324; ++y) {
            for (int x = 283; x <= 638; ++x) {
                const int wx = v.x + (2 * x + 1) * v.w / (2 * 640);
                const int wy = v.y + (2 * y + 1) * v.h / (2 * 350);
                n += rgb[static_cast<size_t>(wy) * static_cast<size_t>(width) + wx] == 0x555555;
            }
        }
        return n;
    };
    EXPECT_EQ(bar_pixels(), 0) << "nothing plotted yet";

    int width = 0;
    int height = 0;
    ASSERT_TRUE(own.size(w, &width, &height));
    const vhost::Viewport v = vhost::whole_scale(width, height);
    const int wx = v.x + (2 * 80 + 1) * v.w / (2 * 640);
    const int wy = v.y + (2 * 22 + 1) * v.h / (2 * 350);
    const std::string click = "DISPLAY=" + display.name() + " xdotool mousemove --window " +
                              std::to_string(w) + " " + std::to_string(wx) + " " +
                              std::to_string(wy) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0) << click;
    long bars = 0;
    for (int i = 0; i < kStateLimitS * 10 && bars <= 100 && run.running(); ++i) {
        bars = bar_pixels();
        if (bars <= 100) usleep(100000);
    }
    EXPECT_GT(bars, 100) << "the click chose Continuous";
    EXPECT_TRUE(own.close(w));
    EXPECT_EQ(run.wait_exit(kExitLimitS), 255) << run.err();
}

// The packaged icon's pixels, 0xAARRGGBB, read with libpng.
std::vector<uint32_t> packaged_icon(int* width, int* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const std::string path = std::string(VELDRIX_SOURCE_DIR) + "/desktop/icons/veldrix-64.png";
    std::vector<uint32_t> argb;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return argb;
    image.format = PNG_FORMAT_ARGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) return argb;
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        argb.push_back(static_cast<uint32_t>(bytes[i]) << 24 |
                       static_cast<uint32_t>(bytes[i + 1]) << 16 |
                       static_cast<uint32_t>(bytes[i + 2]) << 8 | bytes[i + 3]);
    }
    return argb;
}

// The lines of the process's memory map that name a file holding `part`.
std::vector<std::string> mapped(pid_t pid, const std::string& part) {
    std::vector<std::string> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
}

TEST_F(WindowAbuse, TheDesktopSeesTheIconAndTheLeastSizeAndNoOpenGLOnTheProcessor) {
    LiveRun run(window_run("idle\nshot ready.png\n" + std::string(kHold)));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.wait_for_file("ready.png", kStateLimitS)) << run.err();
    const unsigned long w = window_of(run);
    ASSERT_NE(w, 0u) << "the program's window";

    int icon_w = 0;
    int icon_h = 0;
    std::vector<uint32_t> icon;
    ASSERT_TRUE(peer.icon(w, &icon, &icon_w, &icon_h)) << "the window has an icon";
    int packaged_w = 0;
    int packaged_h = 0;
    const std::vector<uint32_t> packaged = packaged_icon(&packaged_w, &packaged_h);
    ASSERT_FALSE(packaged.empty());
    EXPECT_EQ(icon_w, packaged_w);
    EXPECT_EQ(icon_h, packaged_h);
    EXPECT_TRUE(icon == packaged) << "the icon is the packaged one";

    int least_w = 0;
    int least_h = 0;
    ASSERT_TRUE(peer.minimum_size(w, &least_w, &least_h)) << "the window asks for a least size";
    EXPECT_EQ(least_w, 640);
    EXPECT_EQ(least_h, 350);

    // The virtual display has no graphics card: its OpenGL would be a
    // software rasteriser, which the window does without.
    EXPECT_EQ(mapped(run.pid(), "libLLVM"), std::vector<std::string>{});
    EXPECT_EQ(mapped(run.pid(), "_dri.so"), std::vector<std::string>{});
    const auto tasks =
        std::distance(fs::directory_iterator("/proc/" + std::to_string(run.pid()) + "/task"),
                      fs::directory_iterator());
    EXPECT_LE(tasks, 4) << "threads of the program";

    EXPECT_TRUE(peer.close(w));
    EXPECT_EQ(run.wait_exit(kExitLimitS), 255) << run.err();
}

TEST_F(WindowAbuse, AReadThatWaitsOnAnIdlePipeLeavesTheWindowAlive) {
    // The data file is a pipe whose writer sent a few lines and then falls
    // silent without closing it: the window can still be closed, and a
    // signal still ends the program, while the read waits for more.
    struct Case {
        const char* what;
        int signal;  // 0: the window is closed instead
    };
    const Case cases[] = {{"closing the window", 0}, {"SIGTERM", SIGTERM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiveRun run(window_run(kHold, {"feed"}));
        const int feed = abuse::held_pipe(run.dir() / "feed");
        ASSERT_GE(feed, 0);
        ASSERT_TRUE(run.start());
        ASSERT_EQ(write(feed, "1\n2\n3\n", 6), 6);
        ASSERT_TRUE(abuse::wait_until_drained(run, feed, kStateLimitS))
            << "the program took the lines";
        usleep(300000);
        // The window as it stands once the program reads, past its start.
        const unsigned long w = window_of(run);
        ASSERT_NE(w, 0u) << "the program's window";
        if (c.signal != 0) {
            kill(run.pid(), c.signal);
        } else {
            EXPECT_TRUE(peer.close(w));
        }
        EXPECT_EQ(run.wait_exit(kExitLimitS), 255) << run.err();
        EXPECT_FALSE(run.timed_out()) << "the program waited for the pipe";
        close(feed);
    }
}

}  // namespace
