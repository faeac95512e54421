// The window host under a real (virtual) X display: what the window shows,
// the pointer over it, keys and mouse events, the host's own keys, the end
// of the program when the window closes.  Skipped where there is no display.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/headless/script.h"
#include "host/sdl/window_host.h"
#include "machine/files.h"
#include "machine/machine.h"
#include "picture/screen_png.h"
#include "support/context.h"
#include "support/harness.h"
#include "support/own_display.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define VTEST_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define VTEST_LEAK_CHECKS 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        had_ = std::getenv(name) != nullptr;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

constexpr int kW = machine::kScreenWidth;
constexpr int kH = machine::kScreenHeight;

class WindowHostTest : public vtest::Context {
  protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
        vtest::boot("", true);
        open_window();
    }
    void TearDown() override {
        machine::install_host(&vtest::host());
        window.reset();
    }

    // Waits for the user end after a short sleep here, so that the tests
    // do not sleep for the host's usual seconds when nothing happens.
    static vhost::WindowOptions quick() {
        vhost::WindowOptions options;
        options.longest_idle = std::chrono::milliseconds(20);
        return options;
    }

    void open_window(const vhost::WindowOptions& options = quick()) {
        std::string error;
        window = vhost::WindowHost::create(&error, options);
        ASSERT_TRUE(window) << error;
        machine::install_host(window.get());
    }

    // Resizes the window and waits until the renderer has the new size.
    void resize(int width, int height) {
        SDL_SetWindowSize(window->sdl_window(), width, height);
        for (int i = 0; i < 200; ++i) {
            SDL_PumpEvents();
            int w = 0;
            int h = 0;
            SDL_GetRendererOutputSize(SDL_GetRenderer(window->sdl_window()), &w, &h);
            if (w == width && h == height) break;
            SDL_Delay(5);
        }
    }

    // The window as presented, scaled back to screen pixels by taking the
    // window pixel at the centre of each screen pixel's area; colours
    // outside the palette read as 255.
    std::vector<uint8_t> window_picture() {
        std::vector<vhost::Rgb> pixels;
        int w = 0;
        int h = 0;
        EXPECT_TRUE(window->read_window(&pixels, &w, &h));
        vhost::Viewport v = window->picture_view(w, h);
        std::vector<uint8_t> picture(static_cast<size_t>(kW) * kH, 255);
        if (pixels.empty()) return picture;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                int wx = v.x + (2 * x + 1) * v.w / (2 * kW);
                int wy = v.y + (2 * y + 1) * v.h / (2 * kH);
                int index = vhost::palette_index(pixels[static_cast<size_t>(wy) * w + wx]);
                picture[static_cast<size_t>(y) * kW + x] =
                    static_cast<uint8_t>(index < 0 ? 255 : index);
            }
        }
        return picture;
    }

    static std::vector<uint8_t> screen() {
        std::vector<uint8_t> s(static_cast<size_t>(kW) * kH);
        machine::snapshot(s.data());
        return s;
    }

    // Every colour, in stripes and diagonals, so that a shifted, scaled or
    // recoloured picture cannot match.
    static void draw_test_pattern() {
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                machine::set_pixel(x, y, static_cast<uint8_t>((x / 3 + y / 5 + (x + y) / 7) % 16));
            }
        }
    }

    static void show_pointer() {
        machine::MouseRegisters regs{1, 0, 0, 0};
        machine::mouse_interrupt(regs);
    }

    static std::vector<uint8_t> console_bytes() {
        std::vector<uint8_t> bytes;
        while (machine::console_buffered() > 0) bytes.push_back(machine::console_read_key());
        return bytes;
    }

    static SDL_Event key_event(SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }

    std::unique_ptr<vhost::WindowHost> window;
};

TEST_F(WindowHostTest, TheWindowShowsExactlyTheHeadlessPicture) {
    draw_test_pattern();
    EXPECT_EQ(window_picture(), screen());

    // Resized to other proportions, the picture is still the same, at
    // the whole-number scale that fits.
    resize(1000, 800);
    EXPECT_EQ(window_picture(), screen());
}

TEST_F(WindowHostTest, TheSoftwareRendererShowsTheSamePixelsAsTheAcceleratedOne) {
    // Every window pixel, at the first window's size and at one that
    // leaves bars, with the pointer over the picture.
    auto pixels_with = [&](vhost::RendererKind kind, int width, int height) {
        window.reset();
        vhost::WindowOptions options = quick();
        options.renderer = kind;
        open_window(options);
        EXPECT_EQ(window->renderer_kind(), kind);
        draw_test_pattern();
        show_pointer();
        machine::mouse_host_move(300, 170);
        resize(width, height);
        std::vector<vhost::Rgb> pixels;
        int w = 0;
        int h = 0;
        EXPECT_TRUE(window->read_window(&pixels, &w, &h));
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        return pixels;
    };
    for (const auto& [width, height] : {std::pair{1280, 700}, std::pair{1000, 800}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const std::vector<vhost::Rgb> accelerated =
            pixels_with(vhost::RendererKind::Accelerated, width, height);
        const std::vector<vhost::Rgb> software =
            pixels_with(vhost::RendererKind::Software, width, height);
        ASSERT_EQ(accelerated.size(), software.size());
        size_t differ = 0;
        for (size_t i = 0; i < accelerated.size(); ++i) differ += accelerated[i] != software[i];
        EXPECT_EQ(differ, 0u) << "window pixels that differ";
    }
}

TEST_F(WindowHostTest, WhereOpenGLRunsOnTheProcessorTheWindowDrawsWithoutIt) {
    // What this display's OpenGL is, asked of an accelerated window's own
    // context.
    window.reset();
    vhost::WindowOptions options = quick();
    options.renderer = vhost::RendererKind::Accelerated;
    open_window(options);
    std::string gl_renderer;
    if (SDL_GL_GetCurrentContext() != nullptr) {
        using GetString = const unsigned char* (*)(unsigned);
        GetString get_string = nullptr;
        void* symbol = SDL_GL_GetProcAddress("glGetString");
        if (symbol != nullptr) std::memcpy(&get_string, &symbol, sizeof symbol);
        const unsigned char* name = get_string != nullptr ? get_string(0x1F01) : nullptr;
        if (name != nullptr) gl_renderer = reinterpret_cast<const char*>(name);
    }
    const bool on_processor = gl_renderer.find("llvmpipe") != std::string::npos ||
                              gl_renderer.find("softpipe") != std::string::npos ||
                              gl_renderer.find("swrast") != std::string::npos;
    window.reset();
    open_window();
    EXPECT_EQ(window->renderer_kind(),
              on_processor ? vhost::RendererKind::Software : vhost::RendererKind::Accelerated)
        << "OpenGL here: " << gl_renderer;
}

TEST_F(WindowHostTest, ThePictureIsScaledByWholeNumbersUnlessSmoothIsAsked) {
    // Window size, and where the picture lies in it, by whole numbers and
    // smoothly.
    struct Case {
        int w, h;
        vhost::Viewport whole, smooth;
    };
    const Case cases[] = {
        {1280, 700, {0, 0, 1280, 700}, {0, 0, 1280, 700}},
        {1000, 800, {180, 225, 640, 350}, {0, 127, 1000, 546}},
        {2000, 1100, {40, 25, 1920, 1050}, {0, 3, 2000, 1093}},
        {600, 400, {0, 36, 600, 328}, {0, 36, 600, 328}},
    };
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "whole numbers");
        window.reset();
        vhost::WindowOptions options = quick();
        options.smooth = smooth;
        open_window(options);
        // A window manager may make the window smaller than the least size
        // the program asks for.
        SDL_SetWindowMinimumSize(window->sdl_window(), 1, 1);
        machine::set_colour(15);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) machine::set_pixel(x, y, 15);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
            resize(c.w, c.h);
            std::vector<vhost::Rgb> pixels;
            int w = 0;
            int h = 0;
            ASSERT_TRUE(window->read_window(&pixels, &w, &h));
            if (w != c.w || h != c.h) continue;  // the window manager would not
            const vhost::Viewport v = window->picture_view(w, h);
            const vhost::Viewport& expected = smooth ? c.smooth : c.whole;
            EXPECT_EQ(std::vector<int>({v.x, v.y, v.w, v.h}),
                      std::vector<int>({expected.x, expected.y, expected.w, expected.h}));
            // White inside, black bars outside.
            auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * w + x]; };
            EXPECT_EQ(at(v.x + 1, v.y + 1), (vhost::Rgb{255, 255, 255}));
            EXPECT_EQ(at(v.x + v.w - 2, v.y + v.h - 2), (vhost::Rgb{255, 255, 255}));
            if (v.x > 0) {
                EXPECT_EQ(at(v.x - 1, h / 2), (vhost::Rgb{0, 0, 0}));
            }
            if (v.y > 0) {
                EXPECT_EQ(at(w / 2, v.y - 1), (vhost::Rgb{0, 0, 0}));
            }
        }
    }
}

TEST_F(WindowHostTest, ThePointerIsDrawnOverThePictureNotIntoIt) {
    machine::set_colour(1);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) machine::set_pixel(x, y, 1);
    }
    const std::vector<uint8_t> blue = screen();
    machine::mouse_host_move(100, 100);

    // Hidden after the driver's reset: the window shows the picture alone.
    EXPECT_EQ(window_picture(), blue);

    show_pointer();
    std::vector<uint8_t> shown = window_picture();
    auto at = [&](int x, int y) { return shown[static_cast<size_t>(y) * kW + x]; };
    EXPECT_EQ(at(100, 100), 0) << "the tip is black";
    EXPECT_EQ(at(101, 102), 15) << "the body is white";
    EXPECT_EQ(at(99, 100), 1) << "left of the tip is the picture";
    EXPECT_EQ(at(300, 300), 1);
    EXPECT_EQ(screen(), blue) << "display memory never holds the pointer";

    // The pointer follows the mouse, and clipped at the screen's edge it
    // is still drawn.
    machine::mouse_host_move(639, 349);
    shown = window_picture();
    EXPECT_EQ(at(100, 100), 1);
    EXPECT_EQ(at(639, 349), 0);
}

TEST_F(WindowHostTest, KeysAndTextReachTheConsole) {
    struct Case {
        const char* what;
        SDL_Event event;
        std::vector<uint8_t> bytes;
    };
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "x 1", sizeof text.text.text);
    const Case cases[] = {
        {"text", text, {'x', ' ', '1'}},
        {"Enter", key_event(SDLK_RETURN), {13}},
        {"Escape", key_event(SDLK_ESCAPE), {27}},
        {"Up", key_event(SDLK_UP), {0, 0x48}},
        {"F1", key_event(SDLK_F1), {0, 0x3B}},
        {"Alt+M", key_event(SDLK_m, KMOD_LALT), {0, 0x32}},
        {"Ctrl+C", key_event(SDLK_c, KMOD_LCTRL), {3}},
        {"a letter key alone waits for its text", key_event(SDLK_q), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->handle_event(c.event);
        EXPECT_EQ(console_bytes(), c.bytes);
    }
}

TEST_F(WindowHostTest, TheHostsOwnKeysNeverReachTheSystem) {
    fs::path dir =
        fs::temp_directory_path() / ("veldrix-window-shots-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // No pictures folder: the shots go into the working directory.
    const ScopedEnv config("XDG_CONFIG_HOME", dir.string());
    fs::path before = fs::current_path();
    fs::current_path(dir);
    draw_test_pattern();
    window->handle_event(key_event(SDLK_F12));
    window->handle_event(key_event(SDLK_F12));
    fs::current_path(before);
    EXPECT_EQ(machine::console_buffered(), 0);
    std::vector<uint8_t> shot;
    int w = 0;
    int h = 0;
    ASSERT_TRUE(vhost::read_indexed_png((dir / "veldrix-shot-1.png").string(), &shot, &w, &h));
    EXPECT_EQ(shot, screen());
    EXPECT_TRUE(fs::exists(dir / "veldrix-shot-2.png")) << "a second shot does not overwrite";
}

// Full screen on a display of the test's own: without a window manager the
// window system places the pointer in the middle of a window that goes full
// screen, which on a shared display is also the middle of the windows that
// other tests' scripts are steering.
class FullScreenTest : public WindowHostTest {
  protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
        if (display_.name().empty()) GTEST_SKIP() << "no Xvfb to start";
        env_.emplace("DISPLAY", display_.name());
#ifdef VTEST_LEAK_CHECKS
        // Leaving SDL's video unloads the window system's libraries, and
        // what they keep then looks leaked to the leak checker; what they
        // allocate for this window is not the program's.
        __lsan_disable();
#endif
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        vtest::boot("", true);
        open_window();
    }
    void TearDown() override {
        WindowHostTest::TearDown();
        // The next window of this process opens on the shared display again.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
#ifdef VTEST_LEAK_CHECKS
        __lsan_enable();
#endif
        env_.reset();
    }

  private:
    vtest::OwnDisplay display_;
    std::optional<ScopedEnv> env_;
};

TEST_F(FullScreenTest, AltEnterTogglesFullScreenAndNeverReachesTheSystem) {
    const bool was_fullscreen = window->fullscreen();
    window->handle_event(key_event(SDLK_RETURN, KMOD_LALT));
    EXPECT_NE(window->fullscreen(), was_fullscreen);
    window->handle_event(key_event(SDLK_KP_ENTER, KMOD_RALT));
    EXPECT_EQ(window->fullscreen(), was_fullscreen);
    EXPECT_EQ(machine::console_buffered(), 0);
}

TEST_F(WindowHostTest, ScreenshotsGoToThePicturesFolderOrTheFolderNamed) {
    const fs::path dir =
        fs::temp_directory_path() / ("veldrix-window-pictures-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "home" / "Bilder");
    fs::create_directories(dir / "named");
    {
        std::ofstream dirs(dir / "config" / "user-dirs.dirs");
        dirs << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    }
    const ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    const ScopedEnv home("HOME", (dir / "home").string());
    draw_test_pattern();

    const std::string shot = window->take_screenshot();
    EXPECT_EQ(shot, (dir / "home" / "Bilder" / "veldrix-shot-1.png").string());
    std::vector<uint8_t> read;
    int w = 0;
    int h = 0;
    ASSERT_TRUE(vhost::read_indexed_png(shot, &read, &w, &h));
    EXPECT_EQ(read, screen());
    EXPECT_EQ(std::string(SDL_GetWindowTitle(window->sdl_window())),
              "Veldrix - screen written to " + shot)
        << "the title says where";

    window.reset();
    vhost::WindowOptions options = quick();
    options.shot_folder = (dir / "named").string();
    open_window(options);
    EXPECT_EQ(window->take_screenshot(), (dir / "named" / "veldrix-shot-1.png").string());
    fs::remove_all(dir);
}

TEST_F(WindowHostTest, TheTitleNamesTheFileAndADroppedFileGoesToTheSystem) {
    window->document_name("samples/lifetimes.txt");
    EXPECT_EQ(std::string(SDL_GetWindowTitle(window->sdl_window())),
              "samples/lifetimes.txt - Veldrix");
    window->document_name("");
    EXPECT_EQ(std::string(SDL_GetWindowTitle(window->sdl_window())), "Veldrix");

    // A long name is handed over whole: the File Name field holds a path.
    const std::string deep = "/tmp/" + std::string(300, 'd') + "/data.txt";
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::string handed_over;
    };
    const Case cases[] = {
        {"one file", {"/tmp/one.txt"}, "/tmp/one.txt"},
        {"several at once: the first", {"/tmp/a.txt", "/tmp/b.txt"}, "/tmp/a.txt"},
        {"a long name", {deep}, deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Event begin{};
        begin.type = SDL_DROPBEGIN;
        window->handle_event(begin);
        for (const std::string& file : c.files) {
            SDL_Event drop{};
            drop.type = SDL_DROPFILE;
            drop.drop.file = SDL_strdup(file.c_str());
            window->handle_event(drop);
        }
        SDL_Event complete{};
        complete.type = SDL_DROPCOMPLETE;
        window->handle_event(complete);
        char name[4096];
        ASSERT_TRUE(machine::take_dropped_file(name, sizeof name));
        EXPECT_EQ(std::string(name), c.handed_over);
        EXPECT_FALSE(machine::take_dropped_file(name, sizeof name)) << "taken once";
    }
}

TEST_F(WindowHostTest, WaitingForTheUserSleepsUntilAnEventComes) {
    window.reset();
    vhost::WindowOptions options = quick();
    options.longest_idle = std::chrono::milliseconds(10000);
    open_window(options);
    // The new window's own events (its exposure) are let by first.
    for (int i = 0; i < 20; ++i) {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_Delay(5);
    }
    window->present_now();
    std::thread typist([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SDL_Event key = key_event(SDLK_F1);
        SDL_PushEvent(&key);
    });
    // Other clients of the display (tests beside this one) may send the
    // window events that end a wait early; a wait that ends with none has
    // slept its whole time.
    const uint64_t timeouts = window->idle_timeouts();
    for (int waits = 0; machine::console_buffered() == 0 && waits < 1000; ++waits) {
        window->idle();
    }
    typist.join();
    EXPECT_EQ(console_bytes(), (std::vector<uint8_t>{0, 0x3B}));
    // A host that woke every few milliseconds would have come back dozens
    // of times before the key.
    EXPECT_EQ(window->idle_timeouts(), timeouts) << "the wait ended only for the key";

    // A click the system has not read yet is no reason to sleep: the
    // system's next polls take its press and its release.
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    window->handle_event(press);
    window->handle_event(release);
    ASSERT_TRUE(machine::mouse_changes_waiting());
    window->idle();
    EXPECT_EQ(window->idle_timeouts(), timeouts) << "no sleep with a click unread";
}

TEST_F(WindowHostTest, MouseEventsArriveInScreenPixels) {
    struct Case {
        const char* what;
        Uint32 type;
        Uint8 button;
        int wx, wy;
        int x, y;
        bool down;
    };
    const Case cases[] = {
        {"a move", SDL_MOUSEMOTION, 0, 201, 101, 100, 50, false},
        {"a left press", SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 640, 350, 320, 175, true},
        {"a right press leaves the left button", SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 2, 2, 1, 1,
         true},
        {"a left release", SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1279, 699, 639, 349, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Event e{};
        e.type = c.type;
        if (c.type == SDL_MOUSEMOTION) {
            e.motion.x = c.wx;
            e.motion.y = c.wy;
        } else {
            e.button.button = c.button;
            e.button.x = c.wx;
            e.button.y = c.wy;
        }
        window->handle_event(e);
        EXPECT_EQ(machine::mouse_x(), c.x);
        EXPECT_EQ(machine::mouse_y(), c.y);
        EXPECT_EQ(machine::mouse_button_down(), c.down);
    }
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheProgramWith255) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    for (const SDL_Event& e : {quit, close}) {
        if (!window) open_window();
        EXPECT_EQ(vtest::status_of([&] { window->handle_event(e); }), 255);
        EXPECT_EQ(window->sdl_window(), nullptr) << "the window went with the program";
        machine::install_host(&vtest::host());
        window.reset();
    }
}

TEST_F(WindowHostTest, ItPresentsOnlyWhenSomethingChanged) {
    // The window system may ask for the picture again at any time (a late
    // exposure of the new window on a busy machine); those presents are
    // its own, so the test counts all the others.
    auto own = [&] { return window->presents() - window->asked_presents(); };
    window->present_now();
    const uint64_t presented = own();
    for (int i = 0; i < 50; ++i) window->input_query();
    EXPECT_EQ(own(), presented) << "nothing changed";

    machine::set_pixel(5, 5, 14);
    for (int i = 0; i < 400 && own() == presented; ++i) window->idle();
    EXPECT_EQ(own(), presented + 1) << "the drawing was shown";
    for (int i = 0; i < 10; ++i) window->idle();
    EXPECT_EQ(own(), presented + 1) << "and only once";

    // A visible pointer that moves is a change too.
    show_pointer();
    machine::mouse_host_move(50, 60);
    for (int i = 0; i < 400 && own() == presented + 1; ++i) window->idle();
    EXPECT_EQ(own(), presented + 2);
}

TEST_F(WindowHostTest, TheBellNeverFails) {
    for (int i = 0; i < 3; ++i) window->bell();
    EXPECT_EQ(window->bells(), 3u);
}

TEST_F(WindowHostTest, AScriptFeedsTheWindowAndItsEndEndsTheProgram) {
    std::vector<vhost::Command> script;
    vhost::ScriptError error;
    ASSERT_TRUE(vhost::parse_script("key a\nmove 10 20\n", &script, &error));
    window->set_script(std::move(script));
    EXPECT_TRUE(machine::console_key_waiting());
    EXPECT_EQ(machine::console_read_key(), 'a');
    machine::idle();
    EXPECT_EQ(machine::mouse_x(), 10);
    EXPECT_EQ(machine::mouse_y(), 20);
    EXPECT_EQ(vtest::status_of([] { machine::idle(); }), 255);
}

}  // namespace
