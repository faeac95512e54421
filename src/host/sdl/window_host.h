// The window host: the machine's screen in an SDL2 window.
//
// The window opens at twice the screen's size, can be resized (the picture
// keeps its proportions, with bars around it) and shows the display memory
// in the EGA palette, with an arrow pointer drawn over it while the mouse
// driver's counter shows it.  It presents at most about 60 times a second,
// only when the system asks for input, waits or pauses, and only when the
// screen or the pointer changed.  Two keys never reach the system:
// Alt+Enter toggles full screen and F12 writes veldrix-shot-N.png into the
// working directory.  Closing the window ends the program with status 255.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/common/pointer.h"
#include "host/common/screen_png.h"
#include "host/headless/script_runner.h"
#include "host/sdl/keymap.h"
#include "machine/host.h"

// SDL's own types stay opaque here: only the SDL host's sources include SDL.
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace vhost {

class WindowHost : public machine::Host {
  public:
    static constexpr int kWindowWidth = 1280;
    static constexpr int kWindowHeight = 700;
    static constexpr std::chrono::milliseconds kFrameInterval{16};
    static constexpr std::chrono::milliseconds kIdleSleep{5};

    // Opens the window; null with the reason in *error when no window can
    // be opened.
    static std::unique_ptr<WindowHost> create(std::string* error);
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

    // Handles one window event as if it had come from the window.
    void handle_event(const SDL_Event& event);
    // Presents the screen now, whatever the frame pacing says.
    void present_now();
    // Renders the window as it would be presented and reads its pixels back.
    bool read_window(std::vector<Rgb>* pixels, int* width, int* height);
    // Writes the screen as the F12 key does; returns the file name, or an
    // empty text when it could not be written.
    std::string take_screenshot();

    SDL_Window* sdl_window() const { return window_; }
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
    void present_if_due();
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
