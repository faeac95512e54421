// The window host: the machine's screen in an SDL2 window.
//
// The window opens at the largest whole multiple of the screen's size that
// the display has room for, can be resized, and shows the display memory in
// the EGA palette, with an arrow pointer drawn over it while the mouse
// driver's counter shows it.  The picture is scaled by whole numbers, so
// that every screen pixel is a square of window pixels and the 8 x 8 glyphs
// stay even, with bars around it (a window too small for one whole pixel a
// pixel shrinks the picture to fit); on request it is scaled smoothly to
// fill the window instead, keeping its proportions.  It presents at most
// about 60 times a second, only when the system asks for input, waits or
// pauses, and only when the screen or the pointer changed.  While the
// system waits for the user, the host sleeps until the window system has an
// event for it (or until a deferred present or a flash is due).  Two keys
// never reach the system: Alt+Enter toggles full screen and F12 writes
// veldrix-shot-N.png into the user's pictures folder (or the folder named
// on the command line, or the working directory).  A file dropped onto the
// window is handed to the system to read, and the title names the file the
// system works on.  Closing the window ends the program with status 255.
// The window carries the program's icon and cannot be made smaller than
// the screen, 640 x 350.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/common/pointer.h"
#include "host/headless/script_runner.h"
#include "host/sdl/keymap.h"
#include "host/sdl/renderer.h"
#include "machine/host.h"
#include "picture/screen_png.h"

// SDL's own types stay opaque here: only the SDL host's sources include SDL.
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace vhost {

// How the window shows the picture and where its screenshots go.
struct WindowOptions {
    bool smooth = false;      // scale smoothly to the window, not by whole numbers
    std::string shot_folder;  // empty: the pictures folder, else the working directory
    // The longest a wait for the user sleeps before the host looks round
    // once (it has nothing to do then and sleeps again).  The window
    // library's wait goes on through a signal, so this is also how soon a
    // quit signal (SIGTERM, SIGINT, SIGHUP) is acted on while the program
    // waits.  Tests set it shorter or longer.
    std::chrono::milliseconds longest_idle{250};
    // The renderer: chosen from the display's OpenGL (see renderer.h), or
    // the one a test asks for.
    RendererKind renderer = RendererKind::Choose;
};

class WindowHost : public machine::Host {
  public:
    static constexpr std::chrono::milliseconds kFrameInterval{16};
    // A script in a window is a demonstration: it is played on at this pace
    // while the system waits.
    static constexpr std::chrono::milliseconds kScriptIdle{5};
    // How long the title tells where a screenshot went.
    static constexpr std::chrono::milliseconds kNoteTime{4000};

    // Opens the window; null with the reason in *error when no window can
    // be opened (no display at all: DISPLAY and WAYLAND_DISPLAY unset or
    // empty, unless SDL_VIDEODRIVER names a driver).
    static std::unique_ptr<WindowHost> create(std::string* error,
                                              const WindowOptions& options = {});
    ~WindowHost() override;

    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Input from a script as well as from the window; the end of the script
    // ends the program.
    void set_script(std::vector<Command> script);

    void input_query() override;
    void idle() override;
    void delay_unit() override;
    uint64_t time_of_day_ms() override;
    void bell() override;
    void shutdown() override;
    void document_name(const std::string& name) override;
    void waiting_for_data() override;

    // Handles one window event as if it had come from the window.
    void handle_event(const SDL_Event& event);
    // Presents the screen now, whatever the frame pacing says.
    void present_now();
    // Renders the window as it would be presented and reads its pixels back.
    bool read_window(std::vector<Rgb>* pixels, int* width, int* height);
    // Writes the screen as the F12 key does; returns the file name, or an
    // empty text when it could not be written.
    std::string take_screenshot();
    // Where the picture lies in an output of out_w x out_h pixels.
    Viewport picture_view(int out_w, int out_h) const;

    SDL_Window* sdl_window() const { return window_; }
    // The renderer the window draws with (Software also when the
    // accelerated one could not be made).
    RendererKind renderer_kind() const { return renderer_kind_; }
    // The waits for the user that had nothing to wait for but an event and
    // slept the longest wait of the options through without one.
    uint64_t idle_timeouts() const { return idle_timeouts_; }
    uint64_t presents() const { return presents_; }
    // The presents made only because the window system asked for the
    // picture again (an exposure, a resize) or a flash ended, with neither
    // the picture nor the pointer changed.
    uint64_t asked_presents() const { return asked_presents_; }
    uint64_t bells() const { return bells_; }
    bool fullscreen() const;
    // The beep needs an audio device; without one the bell flashes the
    // picture instead.
    bool bell_flashes() const { return audio_failed_; }

  private:
    using Clock = std::chrono::steady_clock;

    WindowHost() = default;
    void pump(bool force);
    void run_script();
    bool picture_changed() const;
    void present_if_due();
    // How long the next wait for the user may sleep; *longest tells
    // whether that is the longest wait (nothing is due before an event).
    int idle_timeout_ms(bool* longest) const;
    void window_to_picture(int wx, int wy, int* sx, int* sy) const;
    void show_title();
    void file_dropped(const char* path);
    void render_frame();
    void compose_picture();
    bool open_audio();
    void toggle_fullscreen();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    uint32_t audio_ = 0;  // an SDL_AudioDeviceID
    bool audio_failed_ = false;

    std::vector<uint8_t> indices_;
    std::vector<uint32_t> argb_;
    WindowOptions options_;
    RendererKind renderer_kind_ = RendererKind::Accelerated;
    std::string document_;
    std::string note_;
    Clock::time_point note_until_{};
    bool took_drop_ = false;  // a file of the present drop went to the system
    bool paced_since_idle_ = false;
    uint64_t idle_timeouts_ = 0;

    std::optional<ScriptRunner> script_;
    Clock::time_point script_start_;

    Clock::time_point last_present_{};
    Clock::time_point last_pump_{};
    Clock::time_point delay_deadline_{};
    Clock::time_point flash_until_{};
    bool flashing_ = false;
    bool dirty_ = true;
    uint64_t presented_generation_ = 0;
    int presented_pointer_x_ = -1;
    int presented_pointer_y_ = -1;
    bool presented_pointer_visible_ = false;
    uint64_t presents_ = 0;
    uint64_t asked_presents_ = 0;
    uint64_t bells_ = 0;
};

}  // namespace vhost
