#include "host/sdl/window_host.h"

#include <SDL.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <thread>

#include "host/common/desktop.h"
#include "machine/host.h"

namespace vhost {

namespace {

constexpr int kW = machine::kScreenWidth;
constexpr int kH = machine::kScreenHeight;

uint32_t argb_of(const Rgb& c) {
    return 0xFF000000u | (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) |
           c.b;
}

// The beep: a square wave of kBeepHz for kBeepMs, then a short rest so that
// bells in a row are heard one by one.
constexpr int kAudioRate = 22050;
constexpr int kBeepHz = 880;
constexpr int kBeepMs = 110;
constexpr int kRestMs = 60;
constexpr std::chrono::milliseconds kFlashTime{90};

// No display at all: the window system would have nowhere to show the
// window, and SDL might fall back to a driver that runs it invisibly (the
// console's graphics device, say).  A driver named in SDL_VIDEODRIVER is
// the user's choice and is tried as it is.
bool no_display() {
#if defined(__APPLE__) || defined(_WIN32)
    return false;  // their window systems need no such variables
#else
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] != '\0';
    };
    if (set("SDL_VIDEODRIVER")) return false;
    return !set("DISPLAY") && !set("WAYLAND_DISPLAY");
#endif
}

// The packaged icon, 64 x 64: the bytes of its PNG file.
constexpr unsigned char kIconPng[] = {
#include "window_icon_png.inc"
};

void set_icon(SDL_Window* window) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, kIconPng, sizeof kIconPng) == 0) return;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return;
    }
    const int w = static_cast<int>(image.width);
    const int h = static_cast<int>(image.height);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

// The OpenGL renderer that a new context on this display gets (GL_RENDERER),
// empty when there is none or it cannot be told.  It is asked in a child
// process, so that this one never loads the OpenGL driver: a software
// rasteriser, once loaded, keeps its threads and its memory until the end.
// The child works before SDL is started here, so that it shares none of
// its connections; once SDL has started, nothing is asked.
constexpr unsigned kGlRendererName = 0x1F01;  // GL_RENDERER
constexpr int kProbeWaitMs = 3000;

std::string ask_gl_renderer() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return {};
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (child == 0) {
        close(fds[0]);
        // The window system's complaints have no place on the program's
        // console text.
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
        if (SDL_Init(SDL_INIT_VIDEO) == 0) {
            SDL_Window* probe =
                SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (probe != nullptr && SDL_GL_CreateContext(probe) != nullptr) {
                using GetString = const unsigned char* (*)(unsigned);
                GetString get_string = nullptr;
                void* symbol = SDL_GL_GetProcAddress("glGetString");
                static_assert(sizeof get_string == sizeof symbol);
                if (symbol != nullptr) std::memcpy(&get_string, &symbol, sizeof symbol);
                const unsigned char* name =
                    get_string != nullptr ? get_string(kGlRendererName) : nullptr;
                if (name != nullptr) {
                    const char* text = reinterpret_cast<const char*>(name);
                    const size_t length = std::min<size_t>(std::strlen(text), 255);
                    if (write(fds[1], text, length) < 0) _exit(1);
                }
            }
        }
        _exit(0);
    }
    close(fds[1]);
    std::string name;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kProbeWaitMs);
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p = {fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char chunk[256];
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended = true;
        } else if (name.size() < 256) {
            name.append(chunk, static_cast<size_t>(n));
        }
    }
    close(fds[0]);
    // A child that has not said its piece in time has hung on the display.
    if (!ended) {
        kill(child, SIGKILL);
        name.clear();
    }
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return name;
}

// The answer of the first window, for every later one (tests open many).
std::optional<std::string>& known_gl_renderer() {
    static std::optional<std::string> name;
    return name;
}

RendererKind renderer_for(RendererKind asked) {
    if (asked != RendererKind::Choose) return asked;
    const char* named = std::getenv("SDL_RENDER_DRIVER");
    const std::string_view driver = named != nullptr ? named : "";
    if (!driver.empty()) return choose_renderer(asked, driver, {});
    if (!known_gl_renderer()) known_gl_renderer() = ask_gl_renderer();
    return choose_renderer(asked, driver, *known_gl_renderer());
}

}  // namespace

#ifdef VELDRIX_SANITIZED
// The D-Bus library that SDL uses on Linux keeps a buffer it never frees;
// the leak checker is told so, and checks everything else.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif

std::unique_ptr<WindowHost> WindowHost::create(std::string* error, const WindowOptions& options) {
    if (no_display()) {
        *error = "no display: DISPLAY is not set";
        return nullptr;
    }
    std::unique_ptr<WindowHost> host(new WindowHost());
    host->options_ = options;
    const RendererKind kind = renderer_for(options.renderer);
    // The software renderer draws into the window's own pixels; SDL would
    // otherwise show those through an OpenGL texture, and so load OpenGL
    // after all.
    if (kind == RendererKind::Software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        *error = SDL_GetError();
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, options.smooth ? "1" : "0");
    // The first window takes as much of the display as a whole-number
    // scale allows.  Where the window system counts in points rather than
    // pixels (a high-DPI display with a scale factor), the usable area and
    // the window are both in points, and the picture is scaled by whole
    // numbers of the display's own pixels when it is drawn.
    int scale = 2;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        scale = first_window_scale(usable.w, usable.h);
    }
    host->window_ = SDL_CreateWindow("Veldrix", SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                     SDL_WINDOWPOS_CENTERED_DISPLAY(0), kW * scale, kH * scale,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (host->window_ == nullptr) {
        *error = SDL_GetError();
        return nullptr;
    }
    set_icon(host->window_);
    // Smaller, the picture would lose whole rows and columns of pixels.
    SDL_SetWindowMinimumSize(host->window_, kW, kH);
    if (kind != RendererKind::Software) {
        host->renderer_ = SDL_CreateRenderer(host->window_, -1, SDL_RENDERER_ACCELERATED);
    }
    if (host->renderer_ == nullptr) {
        host->renderer_ = SDL_CreateRenderer(host->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    SDL_RendererInfo info{};
    if (host->renderer_ != nullptr && SDL_GetRendererInfo(host->renderer_, &info) == 0) {
        host->renderer_kind_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0
                                   ? RendererKind::Software
                                   : RendererKind::Accelerated;
    }
    if (host->renderer_ == nullptr) {
        *error = SDL_GetError();
        return nullptr;
    }
    host->texture_ = SDL_CreateTexture(host->renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, kW, kH);
    if (host->texture_ == nullptr) {
        *error = SDL_GetError();
        return nullptr;
    }
    SDL_SetTextureScaleMode(host->texture_,
                            options.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    host->indices_.resize(static_cast<size_t>(kW) * kH);
    host->argb_.resize(static_cast<size_t>(kW) * kH);
    // The system draws its own pointer; the host's would only be in the way.
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    host->present_now();
    return host;
}

WindowHost::~WindowHost() {
    shutdown();
}

void WindowHost::shutdown() {
    if (audio_ != 0) {
        SDL_CloseAudioDevice(audio_);
        audio_ = 0;
    }
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    // SDL itself stays initialised: SDL_Quit would unload the video and
    // sound libraries it opened, and what they keep would then look leaked
    // to a leak checker.  The process ends right after anyway, and a later
    // window (in a test) finds SDL ready.
}

void WindowHost::set_script(std::vector<Command> script) {
    script_.emplace();
    script_->append(std::move(script));
    script_start_ = Clock::now();
}

void WindowHost::run_script() {
    if (!script_) return;
    auto now = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - script_start_);
    if (!script_->input_query(static_cast<uint64_t>(now.count()))) machine::terminate(255);
}

void WindowHost::input_query() {
    pump(false);
    run_script();
    present_if_due();
}

int WindowHost::idle_timeout_ms(bool* longest) const {
    *longest = false;
    // A loop that paces itself with delay units (the field editor's blinking
    // cursor) sleeps in those already, changes of the mouse button still to
    // be read need the system's next polls, and a script is played on while
    // the system waits.
    if (paced_since_idle_ || machine::mouse_changes_waiting()) return 0;
    if (script_) return static_cast<int>(kScriptIdle.count());
    const auto now = Clock::now();
    auto until = now + options_.longest_idle;
    if (flashing_) until = std::min(until, flash_until_);
    if (!note_.empty()) until = std::min(until, note_until_);
    if (dirty_ || picture_changed()) until = std::min(until, last_present_ + kFrameInterval);
    *longest = until == now + options_.longest_idle;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
    // Rounded up, so that a deadline is not met a millisecond early.
    return static_cast<int>(std::max<int64_t>(wait.count() + 1, 0));
}

void WindowHost::waiting_for_data() {
    pump(true);
    present_if_due();
}

void WindowHost::idle() {
    if (window_ != nullptr) {
        bool longest = false;
        const int timeout = idle_timeout_ms(&longest);
        paced_since_idle_ = false;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout) != 0) {
            handle_event(event);
        } else if (longest) {
            ++idle_timeouts_;
        }
    }
    pump(true);
    if (script_) script_->idle_seen();
    run_script();
    present_if_due();
}

void WindowHost::delay_unit() {
    // Delay units come in runs (an opening animation, a blink); chaining
    // the deadlines keeps a run as long as its units add up to.
    auto now = Clock::now();
    auto unit = std::chrono::microseconds(machine::kDelayUnitMicros);
    if (delay_deadline_ + 2 * unit < now) delay_deadline_ = now;
    delay_deadline_ += unit;
    paced_since_idle_ = true;
    pump(true);
    present_if_due();
    std::this_thread::sleep_until(delay_deadline_);
}

uint64_t WindowHost::time_of_day_ms() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    return (static_cast<uint64_t>(local.tm_hour) * 3600 + static_cast<uint64_t>(local.tm_min) * 60 +
            static_cast<uint64_t>(local.tm_sec)) *
               1000 +
           static_cast<uint64_t>(ms.count());
}

bool WindowHost::open_audio() {
    if (audio_ != 0) return true;
    if (audio_failed_) return false;
    // Sound libraries complain on standard error when they find no device;
    // that stream carries the system's console text, so they speak into
    // the void while the device is looked for.
    std::fflush(stderr);
    int saved_stderr = dup(2);
    int null_fd = open("/dev/null", O_WRONLY);
    if (saved_stderr >= 0 && null_fd >= 0) dup2(null_fd, 2);
    if (null_fd >= 0) close(null_fd);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        SDL_AudioSpec have{};
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (saved_stderr >= 0) {
        dup2(saved_stderr, 2);
        close(saved_stderr);
    }
    if (audio_ == 0) {
        audio_failed_ = true;
        return false;
    }
    SDL_PauseAudioDevice(audio_, 0);
    return true;
}

void WindowHost::bell() {
    ++bells_;
    if (open_audio()) {
        // Bells that come faster than they sound are not piled up for ever.
        if (SDL_GetQueuedAudioSize(audio_) > static_cast<Uint32>(kAudioRate * 2)) return;
        std::vector<int16_t> wave(static_cast<size_t>(kAudioRate * (kBeepMs + kRestMs) / 1000));
        size_t beep = static_cast<size_t>(kAudioRate * kBeepMs / 1000);
        size_t half_period = static_cast<size_t>(kAudioRate / (2 * kBeepHz));
        for (size_t i = 0; i < beep; ++i) {
            wave[i] = ((i / half_period) % 2 == 0) ? 6000 : -6000;
        }
        SDL_QueueAudio(audio_, wave.data(), static_cast<Uint32>(wave.size() * sizeof(int16_t)));
        return;
    }
    flash_until_ = Clock::now() + kFlashTime;
    flashing_ = true;
    dirty_ = true;
    present_now();
}

void WindowHost::pump(bool force) {
    if (window_ == nullptr) return;
    // Polls for Cancel come by the thousand in long work; the window's
    // queue need not be emptied more often than every millisecond.
    auto now = Clock::now();
    if (!force && now - last_pump_ < std::chrono::milliseconds(1)) return;
    last_pump_ = now;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle_event(event);
}

void WindowHost::handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            machine::terminate(255);
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    machine::terminate(255);
                // Only what can spoil the picture asks for it again; focus
                // and pointer crossings change nothing on the screen.
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_RESTORED:
                    dirty_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN: {
            KeyStroke key;
            switch (map_key(event.key.keysym.sym, event.key.keysym.mod, &key)) {
                case KeyAction::Console:
                    if (key.extended) {
                        machine::console_push_extended(key.code);
                    } else {
                        machine::console_push_key(key.code);
                    }
                    break;
                case KeyAction::ToggleFullscreen:
                    if (event.key.repeat == 0) toggle_fullscreen();
                    break;
                case KeyAction::Screenshot:
                    if (event.key.repeat == 0) take_screenshot();
                    break;
                case KeyAction::None:
                    break;
            }
            break;
        }
        case SDL_TEXTINPUT: {
            // Alt and Ctrl combinations were taken as keys already; AltGr
            // (the mode key) still types its characters.
            SDL_Keymod mod = SDL_GetModState();
            if ((mod & (KMOD_ALT | KMOD_CTRL)) != 0 && (mod & KMOD_MODE) == 0) break;
            for (uint8_t byte : text_bytes(event.text.text)) machine::console_push_key(byte);
            break;
        }
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int wx = event.type == SDL_MOUSEMOTION ? event.motion.x : event.button.x;
            int wy = event.type == SDL_MOUSEMOTION ? event.motion.y : event.button.y;
            int sx = 0;
            int sy = 0;
            window_to_picture(wx, wy, &sx, &sy);
            machine::mouse_host_move(sx, sy);
            if (event.type != SDL_MOUSEMOTION && event.button.button == SDL_BUTTON_LEFT) {
                machine::mouse_host_button(event.type == SDL_MOUSEBUTTONDOWN);
            }
            break;
        }
        case SDL_DROPBEGIN:
            took_drop_ = false;
            break;
        case SDL_DROPFILE:
            file_dropped(event.drop.file);
            SDL_free(event.drop.file);
            break;
        default:
            break;
    }
}

void WindowHost::file_dropped(const char* path) {
    // Several files dropped at once: the first is read, as the system
    // works on one file at a time.
    if (path == nullptr || took_drop_) return;
    took_drop_ = true;
    machine::file_dropped(path);
}

void WindowHost::window_to_picture(int wx, int wy, int* sx, int* sy) const {
    // Window events come in the window's units, which on a high-DPI display
    // may be points; the picture is placed in the renderer's pixels.
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    int ow = ww;
    int oh = wh;
    if (renderer_ != nullptr) SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const int64_t px = ww > 0 ? static_cast<int64_t>(wx) * ow / ww : wx;
    const int64_t py = wh > 0 ? static_cast<int64_t>(wy) * oh / wh : wy;
    window_to_screen(picture_view(ow, oh), static_cast<int>(px), static_cast<int>(py), sx, sy);
}

Viewport WindowHost::picture_view(int out_w, int out_h) const {
    return options_.smooth ? letterbox(out_w, out_h) : whole_scale(out_w, out_h);
}

void WindowHost::document_name(const std::string& name) {
    document_ = name;
    show_title();
}

void WindowHost::show_title() {
    if (window_ == nullptr) return;
    std::string title = "Veldrix";
    if (!note_.empty()) {
        title += " - " + note_;
    } else if (!document_.empty()) {
        title = document_ + " - Veldrix";
    }
    SDL_SetWindowTitle(window_, title.c_str());
}

bool WindowHost::fullscreen() const {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void WindowHost::toggle_fullscreen() {
    SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    dirty_ = true;
}

std::string WindowHost::take_screenshot() {
    std::string folder = options_.shot_folder;
    if (folder.empty()) folder = pictures_folder();
    std::error_code ec;
    for (int n = 1; n < 100000; ++n) {
        const std::string name =
            path_in_folder(folder, "veldrix-shot-" + std::to_string(n) + ".png");
        if (std::filesystem::exists(name, ec)) continue;
        if (!write_screen_png(name)) break;
        const std::string shown = std::filesystem::absolute(name, ec).string();
        std::fprintf(stderr, "veldrix: screen written to %s\n", shown.c_str());
        note_ = "screen written to " + shown;
        note_until_ = Clock::now() + kNoteTime;
        show_title();
        return name;
    }
    std::fprintf(stderr, "veldrix: cannot write a screenshot in %s\n",
                 folder.empty() ? "the working directory" : folder.c_str());
    return {};
}

void WindowHost::compose_picture() {
    machine::snapshot(indices_.data());
    bool invert = flashing_;
    for (size_t i = 0; i < indices_.size(); ++i) {
        uint8_t c = indices_[i] & 0x0F;
        argb_[i] = argb_of(kEgaPalette[invert ? 15 - c : c]);
    }
    if (machine::pointer_visible())
        draw_pointer(argb_.data(), machine::mouse_x(), machine::mouse_y());
}

void WindowHost::render_frame() {
    compose_picture();
    SDL_UpdateTexture(texture_, nullptr, argb_.data(), kW * static_cast<int>(sizeof(uint32_t)));
    int ow = 0;
    int oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    Viewport v = picture_view(ow, oh);
    SDL_Rect dst{v.x, v.y, v.w, v.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
}

void WindowHost::present_now() {
    if (renderer_ == nullptr) return;
    render_frame();
    SDL_RenderPresent(renderer_);
    ++presents_;
    last_present_ = Clock::now();
    presented_generation_ = machine::vram_generation();
    presented_pointer_x_ = machine::mouse_x();
    presented_pointer_y_ = machine::mouse_y();
    presented_pointer_visible_ = machine::pointer_visible();
    dirty_ = false;
}

bool WindowHost::picture_changed() const {
    bool visible = machine::pointer_visible();
    bool pointer_changed = visible != presented_pointer_visible_ ||
                           (visible && (machine::mouse_x() != presented_pointer_x_ ||
                                        machine::mouse_y() != presented_pointer_y_));
    return pointer_changed || machine::vram_generation() != presented_generation_;
}

void WindowHost::present_if_due() {
    if (renderer_ == nullptr) return;
    auto now = Clock::now();
    if (flashing_ && now >= flash_until_) {
        flashing_ = false;
        dirty_ = true;
    }
    if (!note_.empty() && now >= note_until_) {
        note_.clear();
        show_title();
    }
    if (now - last_present_ < kFrameInterval) return;
    bool content_changed = picture_changed();
    if (!dirty_ && !content_changed) return;
    if (dirty_ && !content_changed) ++asked_presents_;
    present_now();
}

bool WindowHost::read_window(std::vector<Rgb>* pixels, int* width, int* height) {
    if (renderer_ == nullptr) return false;
    render_frame();
    int ow = 0;
    int oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (ow <= 0 || oh <= 0) return false;
    std::vector<uint32_t> raw(static_cast<size_t>(ow) * static_cast<size_t>(oh));
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, raw.data(),
                             ow * static_cast<int>(sizeof(uint32_t))) != 0) {
        return false;
    }
    SDL_RenderPresent(renderer_);
    pixels->resize(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        (*pixels)[i] = {static_cast<uint8_t>(raw[i] >> 16), static_cast<uint8_t>(raw[i] >> 8),
                        static_cast<uint8_t>(raw[i])};
    }
    *width = ow;
    *height = oh;
    return true;
}

}  // namespace vhost
