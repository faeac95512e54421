#include "web_host.h"

#include <emscripten.h>

#include <cmath>
#include <cstring>

#include "app/program.h"
#include "host/common/pointer.h"
#include "machine/host.h"
#include "picture/printer_stream.h"
#include "picture/screen_png.h"

// The page's side of the host.  Each call looks for the page's handlers
// (Module.veldrixPage, see page.js), so that the program also runs where
// there is no page, as in node.  (JavaScript, which clang-format would
// break.)
// clang-format off

// Sleeps for ms milliseconds (0: one turn of the browser's event loop,
// without the clamping of short timers), or until the page reports input
// when wake_on_input is set.  In a hidden tab, where timers fire at most
// once a second, a pause that waits for no input (a delay unit, which
// nobody sees) takes one turn instead.
EM_ASYNC_JS(void, web_sleep, (double ms, int wake_on_input), {
    if (!wake_on_input && typeof document !== 'undefined' && document.hidden) ms = 0;
    await new Promise((resolve) => {
        let timer = 0;
        const done = () => {
            if (timer) clearTimeout(timer);
            timer = 0;
            Module.veldrixWake = null;
            resolve();
        };
        if (wake_on_input) Module.veldrixWake = done;
        if (ms > 0) {
            timer = setTimeout(done, ms);
        } else {
            const channel = new MessageChannel();
            channel.port1.onmessage = done;
            channel.port2.postMessage(0);
        }
    });
});

// Never returns: the program's call stays asleep for good.
EM_ASYNC_JS(void, web_sleep_for_good, (), { await new Promise(() => {}); });

EM_JS(void, web_present, (const uint32_t* rgba, int width, int height), {
    const page = Module.veldrixPage;
    if (page && page.present) page.present(HEAPU8.subarray(rgba, rgba + width * height * 4));
});

EM_JS(void, web_bell, (), {
    const page = Module.veldrixPage;
    if (page && page.bell) page.bell();
});

EM_JS(void, web_printed, (int number, const uint8_t* stream, int stream_length), {
    const page = Module.veldrixPage;
    if (page && page.printed) page.printed(number, HEAPU8.slice(stream, stream + stream_length));
});

EM_JS(void, web_printed_page, (int number, const uint8_t* png, int png_length, const char* error), {
    const page = Module.veldrixPage;
    if (page && page.printedPage) {
        page.printedPage(number, png_length > 0 ? HEAPU8.slice(png, png + png_length) : null,
                         UTF8ToString(error));
    }
});

EM_JS(void, web_loaded, (const char* name), {
    const page = Module.veldrixPage;
    if (page && page.loaded) page.loaded(UTF8ToString(name));
});

EM_JS(void, web_ended, (int status), {
    const page = Module.veldrixPage;
    if (page && page.ended) page.ended(status);
});

EM_JS(double, web_time_of_day_ms, (), {
    const d = new Date();
    return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 +
           d.getMilliseconds();
});
// clang-format on

namespace vhost {

namespace {

constexpr int kW = machine::kScreenWidth;
constexpr int kH = machine::kScreenHeight;

WebHost* g_current = nullptr;

// The palette as canvas pixels: R, G, B, A bytes, read as a little-endian
// word.
uint32_t rgba_of(const Rgb& c) {
    return 0xFF000000u | (static_cast<uint32_t>(c.b) << 16) | (static_cast<uint32_t>(c.g) << 8) |
           c.r;
}

}  // namespace

WebHost::WebHost(std::vector<Command> script, bool headless)
    : headless_(headless),
      picture_(static_cast<size_t>(kW) * kH),
      indices_(static_cast<size_t>(kW) * kH) {
    if (headless_) {
        replay_.emplace(std::move(script));
    } else if (!script.empty()) {
        script_.emplace();
        script_->append(std::move(script));
        script_start_ms_ = now_ms();
    }
    // Prints go to the page, not into a file of the page's memory.
    machine::printer_capture(true);
    last_yield_ms_ = now_ms();
    g_current = this;
}

WebHost* WebHost::current() {
    return g_current;
}

double WebHost::now_ms() const {
    return emscripten_get_now();
}

void WebHost::input_query() {
    if (replay_) {
        replay_->input_query();
    } else {
        if (queries_since_move_ < kPollsAfterMove) ++queries_since_move_;
        pump();
        run_script();
    }
    after_input();
}

void WebHost::idle() {
    if (replay_) {
        replay_->idle();
        after_input();
        return;
    }
    pump();
    if (script_) script_->idle_seen();
    main_loop_work();
    // Sleep until the page reports input, unless something is waiting to
    // be taken already (keys, events, or presses and releases the mouse
    // driver holds for the system's next polls).  Only the main loop has nothing to do until then;
    // elsewhere (a dialog's blinking cursor) the system also counts time
    // in its waiting loop, so it wakes after a few milliseconds as in the
    // window.  A script's holds and waits need the clock to move on, so a
    // live script sleeps a frame at a time.
    if (machine::console_buffered() == 0 && events_.empty() && !machine::mouse_changes_waiting()) {
        present_if_due(true);
        const double ms = script_                    ? kFrameIntervalMs
                          : main_loop_waiting() != 0 ? kIdleSleepMs
                                                     : kWaitSleepMs;
        web_sleep(ms, 1);
        last_yield_ms_ = now_ms();
        pump();
        main_loop_work();
    }
    run_script();
    after_input();
}

void WebHost::main_loop_work() {
    if (in_host_command_ || main_loop_waiting() == 0) return;
    offer_print();
    if (!pending_load_) return;
    // A file the page hands over during this load waits for the next turn.
    const std::string name = std::move(*pending_load_);
    pending_load_.reset();
    in_host_command_ = true;
    const int16_t loaded = load_at_main_loop(name.c_str());
    in_host_command_ = false;
    if (loaded != 0) {
        web_loaded(name.c_str());
    } else if (!pending_load_) {
        pending_load_ = name;  // a menu is down: at a later turn
    }
}

void WebHost::delay_unit() {
    if (replay_) {
        replay_->delay_unit();
        after_input();
        return;
    }
    // Delay units come in runs (an opening animation, a blink); chaining the
    // deadlines keeps a run as long as its units add up to.
    const double now = now_ms();
    const double unit = machine::kDelayUnitMicros / 1000.0;
    if (delay_deadline_ms_ + 2 * unit < now) delay_deadline_ms_ = now;
    delay_deadline_ms_ += unit;
    pump();
    present_if_due(false);
    const double left = delay_deadline_ms_ - now_ms();
    web_sleep(left > 0 ? left : 0, 0);
    last_yield_ms_ = now_ms();
}

uint64_t WebHost::time_of_day_ms() {
    if (replay_) return replay_->time_of_day_ms();
    return static_cast<uint64_t>(std::max(0.0, web_time_of_day_ms()));
}

void WebHost::bell() {
    if (replay_) replay_->bell();
    web_bell();
}

void WebHost::shutdown() {
    offer_print();
    present_if_due(true);
    tell_page_ended(255);
    // The program ends here, asleep for good, instead of in exit(): an exit
    // from a program that has slept unwinds through the browser's event loop
    // as an uncaught exception.  The page, its files and the last picture
    // stay.
    web_sleep_for_good();
}

void tell_page_ended(int status) {
    web_ended(status);
}

void WebHost::pump() {
    // The page's events go to the machine in the order they came.  A press
    // waits until the keys typed before it have been read, and a release
    // until the system has seen its press, so that neither overtakes what
    // came first; what came after waits behind them.
    while (!events_.empty()) {
        const InputEvent& e = events_.front();
        const int buffered = machine::console_buffered();
        // A press right after a move that went somewhere new (a tap on a
        // touch screen: the finger lands and lifts at once) waits until the
        // system has polled the pointer at its new place, so that a menu
        // sees the pointer on the item before the press, as it does when a
        // mouse moves there first.
        const bool hold = (e.kind == EventKind::Down &&
                           (buffered > 0 || queries_since_move_ < kPollsAfterMove)) ||
                          (e.kind == EventKind::Up && machine::mouse_button_down() &&
                           !machine::mouse_press_seen());
        // Only turns in which the system takes none of the keys count
        // towards the end of a hold: a box that answers only to the mouse
        // leaves typed keys where they are.
        if (hold && buffered != held_buffered_) {
            held_buffered_ = buffered;
            held_queries_ = 0;
        }
        if (hold && held_queries_ < kHoldQueries) {
            ++held_queries_;
            return;
        }
        held_queries_ = 0;
        held_buffered_ = -1;
        switch (e.kind) {
            case EventKind::Key:
                if (e.stroke.extended) {
                    machine::console_push_extended(e.stroke.code);
                } else {
                    machine::console_push_key(e.stroke.code);
                }
                break;
            case EventKind::Move:
                if (e.x != machine::mouse_x() || e.y != machine::mouse_y()) queries_since_move_ = 0;
                machine::mouse_host_move(e.x, e.y);
                break;
            case EventKind::Down:
                machine::mouse_host_button(true);
                break;
            case EventKind::Up:
                machine::mouse_host_button(false);
                break;
        }
        events_.pop_front();
    }
}

void WebHost::run_script() {
    if (!script_) return;
    const double elapsed = now_ms() - script_start_ms_;
    if (!script_->input_query(static_cast<uint64_t>(std::max(0.0, elapsed * 1000.0)))) {
        machine::terminate(255);
    }
}

void WebHost::after_input() {
    // Long work polls for Cancel thousands of times a second, and a script
    // on the virtual clock asks as fast as it runs: the clock (a call into
    // the browser) is read once every kClockTurns turns.
    if (++turns_since_clock_ < kClockTurns) return;
    turns_since_clock_ = 0;
    present_if_due(false);
    // The browser gets a turn now and then: to paint, to deliver the Cancel
    // click.
    if (now_ms() - last_yield_ms_ < kYieldIntervalMs) return;
    present_if_due(true);
    web_sleep(0, 0);
    last_yield_ms_ = now_ms();
    if (!replay_) pump();
}

void WebHost::present_if_due(bool force) {
    const double now = now_ms();
    if (!force && now - last_present_ms_ < kFrameIntervalMs) return;
    const bool visible = machine::pointer_visible();
    const int x = machine::mouse_x();
    const int y = machine::mouse_y();
    const uint64_t generation = machine::vram_generation();
    const bool pointer_changed =
        visible != presented_visible_ || (visible && (x != presented_x_ || y != presented_y_));
    if (!pointer_changed && generation == presented_generation_) return;
    machine::snapshot(indices_.data());
    for (size_t i = 0; i < indices_.size(); ++i)
        picture_[i] = rgba_of(kEgaPalette[indices_[i] & 0x0F]);
    if (visible) draw_pointer(picture_.data(), x, y);
    web_present(picture_.data(), kW, kH);
    last_present_ms_ = now;
    presented_generation_ = generation;
    presented_x_ = x;
    presented_y_ = y;
    presented_visible_ = visible;
}

void WebHost::offer_print() {
    const std::string& stream = machine::printer_captured();
    if (stream.empty()) return;
    const int number = ++prints_;
    web_printed(number, reinterpret_cast<const uint8_t*>(stream.data()),
                static_cast<int>(stream.size()));
    const std::vector<uint8_t> bytes(stream.begin(), stream.end());
    machine::printer_clear_captured();
    // The pages as the printer stream viewer draws them: black dots on
    // white paper, one pixel a dot.
    print2png::Decoder decoder(bytes);
    print2png::Page page;
    while (decoder.next(&page)) {
        std::vector<uint8_t> grey(page.dots.size());
        for (size_t i = 0; i < grey.size(); ++i) grey[i] = page.dots[i] != 0 ? 0 : 255;
        std::vector<uint8_t> png;
        if (!encode_png(grey.data(), page.width, page.height, 1, &png)) {
            web_printed_page(number, nullptr, 0, "out of memory");
            return;
        }
        web_printed_page(number, png.data(), static_cast<int>(png.size()), "");
    }
    if (!decoder.error().empty()) web_printed_page(number, nullptr, 0, decoder.error().c_str());
}

DomKeyAction WebHost::key_down(const char* key, const char* code, int modifiers) {
    InputEvent e{EventKind::Key, {}, 0, 0};
    // A replayed script takes no keys from the page; the browser keeps them.
    if (replay_) return DomKeyAction::None;
    const DomKeyAction action = page_key(key, code, modifiers, &e.stroke);
    if (action == DomKeyAction::Console) events_.push_back(e);
    return action;
}

void WebHost::pointer_move(int x, int y) {
    if (!replay_) events_.push_back({EventKind::Move, {}, x, y});
}

void WebHost::pointer_button(bool down) {
    if (!replay_) events_.push_back({down ? EventKind::Down : EventKind::Up, {}, 0, 0});
}

void WebHost::request_load(const char* name) {
    if (replay_) return;
    pending_load_ = name;
}

}  // namespace vhost
