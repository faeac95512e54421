// The veldrix program in a web page: the command line comes from the page
// (Module.arguments, the same options as the native program's), and the
// page's events come in through the exports below.

#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "core/state.h"
#include "data/columns.h"
#include "gfx/text.h"
#include "host/common/cli.h"
#include "host/common/ending.h"
#include "host/headless/script.h"
#include "host/web/screen_text.h"
#include "machine/host.h"
#include "picture/screen_png.h"
#include "print/print.h"
#include "web_host.h"

namespace {

// Where the page writes the strings it hands over (a key's names, a file's
// name): exports called straight, not through ccall, which hands back a
// Promise while the program sleeps.
char g_page_strings[1024];

std::string g_screen_text;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* veldrix_strings() {
    return g_page_strings;
}

EMSCRIPTEN_KEEPALIVE int veldrix_strings_size() {
    return static_cast<int>(sizeof g_page_strings);
}

// A keydown event: 0 when the key is not the program's (the page lets the
// browser have it), 1 for a console key, 2 for Alt+Enter, 3 for F12.
EMSCRIPTEN_KEEPALIVE int veldrix_key(const char* key, const char* code, int modifiers) {
    vhost::WebHost* host = vhost::WebHost::current();
    if (host == nullptr) return 0;
    return static_cast<int>(host->key_down(key, code, modifiers));
}

EMSCRIPTEN_KEEPALIVE void veldrix_pointer(int x, int y) {
    if (vhost::WebHost* host = vhost::WebHost::current()) host->pointer_move(x, y);
}

EMSCRIPTEN_KEEPALIVE void veldrix_button(int down) {
    if (vhost::WebHost* host = vhost::WebHost::current()) host->pointer_button(down != 0);
}

// Reads the file the page has written into the working directory, as File
// Name... would, once the main loop waits.
EMSCRIPTEN_KEEPALIVE void veldrix_load(const char* name) {
    if (vhost::WebHost* host = vhost::WebHost::current()) host->request_load(name);
}

// 1 while the main loop waits for the user (no menu down, no dialog, no
// box, no command running).
EMSCRIPTEN_KEEPALIVE int veldrix_at_main_loop() {
    return main_loop_waiting() != 0 ? 1 : 0;
}

// The column the next files are read from, as --column and --delimiter
// give it (number 0 and an empty name: every line's first token).
EMSCRIPTEN_KEEPALIVE void veldrix_column(int number, const char* name, int delimiter) {
    set_data_column(number, name, static_cast<char>(delimiter));
}

// The printer type chosen (Utilities > Printer type...), empty while none
// is: what the page keeps for the next visit.
EMSCRIPTEN_KEEPALIVE const char* veldrix_printer() {
    return printer_type != 0 ? printer_text : "";
}

// Chooses the printer type as the dialog does, at the main loop only; 1
// when it is one of the printers (hplasjet, epson).
EMSCRIPTEN_KEEPALIVE int veldrix_set_printer(const char* name) {
    if (main_loop_waiting() == 0) return 0;
    const std::string wanted(name);
    if (wanted != "hplasjet" && wanted != "epson") return 0;
    set_field_text(printer_text, name);
    printer_type = lookup_printer();
    return printer_type != 0 ? 1 : 0;
}

// The text on the screen, a line of text a line (see screen_text.h).
EMSCRIPTEN_KEEPALIVE const char* veldrix_screen_text() {
    std::vector<uint8_t> indices(static_cast<size_t>(machine::kScreenWidth) *
                                 machine::kScreenHeight);
    machine::snapshot(indices.data());
    for (uint8_t& i : indices) i &= 0x0F;
    g_screen_text = vhost::screen_text_lines(vhost::read_screen_text(
        indices.data(), machine::kScreenWidth, machine::kScreenHeight, font8x8));
    return g_screen_text.c_str();
}

// Writes the screen (without the pointer) as a PNG; 1 when written.
EMSCRIPTEN_KEEPALIVE int veldrix_screenshot(const char* path) {
    return vhost::write_screen_png(path) ? 1 : 0;
}

// The program's font (256 glyphs of 8 bytes, bit 7 leftmost), for pages
// and tests that read text off the canvas.
EMSCRIPTEN_KEEPALIVE const uint8_t* veldrix_font() {
    return font8x8;
}

}  // extern "C"

int main(int argc, char** argv) {
    // The page's working directory: the bundled samples are in samples/,
    // dropped files go beside them, screenshots of a script land here.
    if (chdir("/veldrix") != 0) std::perror("veldrix: /veldrix");
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    vhost::Options options;
    std::string error;
    if (!vhost::parse_command_line(args, &options, &error)) {
        std::fprintf(stderr, "veldrix: %s\n", error.c_str());
        vhost::tell_page_ended(vhost::kExitUsage);
        return vhost::kExitUsage;
    }
    if (options.help || options.version) {
        std::fputs(options.help ? vhost::help_text().c_str() : vhost::version_text().c_str(),
                   stdout);
        vhost::tell_page_ended(0);
        return 0;
    }
    std::vector<vhost::Command> script;
    if (!options.script.empty()) {
        vhost::ScriptError bad;
        if (!vhost::load_script(options.script, &script, &bad)) {
            std::fprintf(stderr, "veldrix: %s:%d: %s\n", options.script.c_str(), bad.line,
                         bad.message.c_str());
            vhost::tell_page_ended(vhost::kExitUsage);
            return vhost::kExitUsage;
        }
    }
    if (!options.column.empty()) {
        const int number = vhost::column_number(options.column);
        set_data_column(number, options.column.c_str(), options.delimiter);
    }
    machine::mouse_install(!options.no_mouse);
    // The host lives until the page is closed: the machine may call it up to
    // its last moment.
    auto* host = new vhost::WebHost(std::move(script), options.headless);
    machine::install_host(host);

    std::string program = "veldrix";
    std::vector<char*> system_argv;
    system_argv.push_back(program.data());
    if (options.has_data_file) system_argv.push_back(options.data_file.data());
    system_argv.push_back(nullptr);
    veldrix_main(static_cast<int>(system_argv.size()) - 1, system_argv.data());
}
