// The script reader of the headless host on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/headless/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<vhost::Command> commands;
    vhost::ScriptError error;
    bool ok = vhost::parse_script(text, &commands, &error);
    // A refused script leaves the commands as they were and names its line.
    if (!ok && (!commands.empty() || error.line < 1)) __builtin_trap();
    return 0;
}
