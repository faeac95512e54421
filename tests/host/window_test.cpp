// The window host under a real (virtual) X display: what the window shows,
// the pointer over it, keys and mouse events, the host's own keys, the end
// of the program when the window closes.  Skipped where there is no display.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/common/screen_png.h"
#include "host/headless/script.h"
#include "host/sdl/window_host.h"
#include "machine/machine.h"
#include "support/context.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;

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

    void open_window() {
        std::string error;
        window = vhost::WindowHost::create(&error);
        ASSERT_TRUE(window) << error;
        machine::install_host(window.get());
    }

    // The window as presented, scaled back to screen pixels by taking the
    // window pixel at the centre of each screen pixel's area; colours
    // outside the palette read as 255.
    std::vector<uint8_t> window_picture() {
        std::vector<vhost::Rgb> pixels;
        int w = 0;
        int h = 0;
        EXPECT_TRUE(window->read_window(&pixels, &w, &h));
        vhost::Viewport v = vhost::letterbox(w, h);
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

    // Resized to other proportions, the picture is letterboxed and still
    // the same.
    SDL_SetWindowSize(window->sdl_window(), 1000, 800);
    for (int i = 0; i < 200; ++i) {
        SDL_PumpEvents();
        int w = 0;
        int h = 0;
        SDL_GetRendererOutputSize(SDL_GetRenderer(window->sdl_window()), &w, &h);
        if (w == 1000 && h == 800) break;
        SDL_Delay(5);
    }
    EXPECT_EQ(window_picture(), screen());
    std::vector<vhost::Rgb> pixels;
    int w = 0;
    int h = 0;
    ASSERT_TRUE(window->read_window(&pixels, &w, &h));
    if (w == 1000 && h == 800) {
        // 1000 x 547 picture, bars of 126 and 127 rows above and below.
        EXPECT_EQ(pixels[static_cast<size_t>(10) * w + 500], (vhost::Rgb{0, 0, 0}));
        EXPECT_EQ(pixels[static_cast<size_t>(795) * w + 500], (vhost::Rgb{0, 0, 0}));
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

    const bool was_fullscreen = window->fullscreen();
    window->handle_event(key_event(SDLK_RETURN, KMOD_LALT));
    EXPECT_NE(window->fullscreen(), was_fullscreen);
    window->handle_event(key_event(SDLK_KP_ENTER, KMOD_RALT));
    EXPECT_EQ(window->fullscreen(), was_fullscreen);
    EXPECT_EQ(machine::console_buffered(), 0);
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
