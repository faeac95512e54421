// Parser of the script language; see script.h for the commands.

#include "host/headless/script.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "machine/host.h"

namespace vhost {

namespace {

// How long one look at a pipe that sends nothing lasts, at most.
constexpr int kScriptWaitSliceMs = 100;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Only ASCII letters change; other bytes, such as those of UTF-8 text, come back as they are,
// whatever the locale.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The sizes are compared first, so the loop may index b with a's positions.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

struct NamedKey {
    const char* name;
    KeyStroke key;
};

// Codes marked true are scan codes of extended keys, the others plain bytes. Names here need at
// least two characters, because parse_key_name settles one-character names before it looks at the
// table.
constexpr std::array<NamedKey, 25> kNamedKeys = {{
    {"Enter", {false, 13}},
    {"Esc", {false, 27}},
    {"Backspace", {false, 8}},
    {"Tab", {false, 9}},
    {"Space", {false, 32}},
    {"Up", {true, machine::SC_UP}},
    {"Down", {true, machine::SC_DOWN}},
    {"Left", {true, machine::SC_LEFT}},
    {"Right", {true, machine::SC_RIGHT}},
    {"Home", {true, machine::SC_HOME}},
    {"End", {true, machine::SC_END}},
    {"PgUp", {true, machine::SC_PGUP}},
    {"PgDn", {true, machine::SC_PGDN}},
    {"Ins", {true, machine::SC_INS}},
    {"Del", {true, machine::SC_DEL}},
    {"F1", {true, 0x3B}},
    {"F2", {true, 0x3C}},
    {"F3", {true, 0x3D}},
    {"F4", {true, 0x3E}},
    {"F5", {true, 0x3F}},
    {"F6", {true, 0x40}},
    {"F7", {true, 0x41}},
    {"F8", {true, 0x42}},
    {"F9", {true, 0x43}},
    {"F10", {true, 0x44}},
}};

// The letter of "Alt+X" or "Ctrl+X" (prefix matched without regard to
// case), or 0.
char combo_letter(std::string_view name, std::string_view prefix) {
    // The exact length rules out a bare prefix and longer names: with "Alt+" only five characters
    // pass, so "Alt+F1" gives 0. It also guarantees that back() is the character right after the
    // prefix.
    if (name.size() != prefix.size() + 1) return 0;
    if (!same_name(name.substr(0, prefix.size()), prefix)) return 0;
    char c = lower(name.back());
    return (c >= 'a' && c <= 'z') ? c : 0;
}

// Parses a decimal number of digits only, at most `limit`.
bool parse_number(std::string_view word, uint64_t limit, uint64_t* value) {
    // Nineteen digits are at most 9999999999999999999, which is below 2^64, so v cannot overflow
    // in the loop. Leading zeros count towards the nineteen.
    if (word.empty() || word.size() > 19) return false;
    uint64_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    // The limit itself is accepted. *value is written only on success, so a caller's default
    // survives a bad word.
    if (v > limit) return false;
    *value = v;
    return true;
}

// Splits the arguments of a command into words, up to a word that starts a
// comment.
std::vector<std::string_view> split_words(std::string_view rest) {
    // The words are views into the caller's text and are valid only as long as that text is.
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && is_blank(rest[i])) ++i;
        if (i >= rest.size()) break;
        // A '#' counts only at the start of a word: "a #b" gives the one word a, while "a#b" stays
        // whole.
        if (rest[i] == '#') break;
        size_t start = i;
        while (i < rest.size() && !is_blank(rest[i])) ++i;
        words.push_back(rest.substr(start, i - start));
    }
    return words;
}

// Always returns false, so that a caller can record the error and leave in one statement.
// error->stopped is not touched; load_script sets it itself before calling.
bool fail(ScriptError* error, int line, std::string message) {
    error->line = line;
    error->message = std::move(message);
    return false;
}

bool parse_point(const std::vector<std::string_view>& args, int line, Command* cmd,
                 ScriptError* error) {
    if (args.size() != 2) return fail(error, line, "expects X and Y");
    uint64_t x = 0;
    uint64_t y = 0;
    // The limits are the last column and row of the 640 x 350 screen, counted from 0. Both numbers
    // must pass before cmd gets either.
    if (!parse_number(args[0], 639, &x)) {
        return fail(error, line, "X must be a whole number from 0 to 639");
    }
    if (!parse_number(args[1], 349, &y)) {
        return fail(error, line, "Y must be a whole number from 0 to 349");
    }
    cmd->x = static_cast<int>(x);
    cmd->y = static_cast<int>(y);
    return true;
}

// Parses one line that is neither blank nor a comment.
bool parse_line(std::string_view text, int line, Command* cmd, ScriptError* error) {
    // parse_script passes only rows with a non-blank character that is not '#', so the command
    // word found here is never empty. Unlike key names, command words must match in case.
    size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    size_t word_end = i;
    while (word_end < text.size() && !is_blank(text[word_end])) ++word_end;
    std::string_view word = text.substr(i, word_end - i);
    std::string_view rest = text.substr(word_end);
    cmd->line = line;

    // This comes before split_words, which would drop repeated blanks and cut the text at a '#'.
    if (word == "type") {
        // The text is everything after the one blank that ends the command.
        if (rest.size() < 2) return fail(error, line, "type needs a text");
        cmd->kind = CommandKind::Keys;
        // Each byte becomes one plain key, with no check of its range; a character of several
        // UTF-8 bytes becomes as many keys.
        for (char c : rest.substr(1)) {
            cmd->keys.push_back({false, static_cast<uint8_t>(c)});
        }
        return true;
    }

    std::vector<std::string_view> args = split_words(rest);
    // Comments are already gone from args, so "press # now" passes and "press now" is refused.
    auto no_args = [&](CommandKind kind) {
        if (!args.empty()) return fail(error, line, std::string(word) + " takes no arguments");
        cmd->kind = kind;
        return true;
    };

    if (word == "key") {
        if (args.empty()) return fail(error, line, "key needs at least one key name");
        cmd->kind = CommandKind::Keys;
        // One bad name refuses the whole line. The keys collected so far go no further, since
        // parse_script drops cmd when this returns false.
        for (std::string_view name : args) {
            KeyStroke key;
            if (!parse_key_name(name, &key)) {
                return fail(error, line, "unknown key name '" + std::string(name) + "'");
            }
            cmd->keys.push_back(key);
        }
        return true;
    }
    if (word == "move") {
        cmd->kind = CommandKind::Move;
        return parse_point(args, line, cmd, error);
    }
    if (word == "click") {
        cmd->kind = CommandKind::Click;
        return parse_point(args, line, cmd, error);
    }
    if (word == "press") return no_args(CommandKind::Press);
    if (word == "release") return no_args(CommandKind::Release);
    if (word == "idle") return no_args(CommandKind::Idle);
    if (word == "wait") {
        cmd->kind = CommandKind::Wait;
        if (args.size() != 1) return fail(error, line, "wait expects one number of milliseconds");
        // The figure in the message is written out by hand: kMaxWaitMs is 24 * 60 * 60 * 1000 =
        // 86400000, and both must change together.
        if (!parse_number(args[0], kMaxWaitMs, &cmd->ms)) {
            return fail(error, line, "wait expects a whole number of milliseconds up to 86400000");
        }
        return true;
    }
    if (word == "shot") {
        cmd->kind = CommandKind::Shot;
        if (args.size() != 1) return fail(error, line, "shot expects one file name");
        // The name is a single word, so it cannot contain blanks. It is copied because the command
        // outlives the script text that args points into.
        cmd->file = std::string(args[0]);
        return true;
    }
    return fail(error, line, "unknown command '" + std::string(word) + "'");
}

}  // namespace

// Tries a single character, then the table, then Alt and Ctrl with a letter. *key is written only
// when a name matches.
bool parse_key_name(std::string_view name, KeyStroke* key) {
    if (name.size() == 1) {
        auto c = static_cast<unsigned char>(name[0]);
        // Blank is 32 and falls outside the range; it has the name Space instead.
        if (c < 33 || c > 126) return false;
        *key = {false, c};
        return true;
    }
    for (const NamedKey& named : kNamedKeys) {
        if (same_name(name, named.name)) {
            *key = named.key;
            return true;
        }
    }
    if (char c = combo_letter(name, "Alt+"); c != 0) {
        *key = {true, machine::alt_letter_scan_code(c)};
        return true;
    }
    // Control letters are numbered from 1: for "Ctrl+C", 'c' - 'a' + 1 gives 3. Some equal named
    // keys, as Ctrl+M gives 13, the same as Enter.
    if (char c = combo_letter(name, "Ctrl+"); c != 0) {
        *key = {false, static_cast<uint8_t>(c - 'a' + 1)};
        return true;
    }
    return false;
}

bool parse_script(std::string_view text, std::vector<Command>* commands, ScriptError* error,
                  int first_line) {
    // Commands gather here first, so that an error on a late line leaves the caller's list
    // unchanged.
    std::vector<Command> parsed;
    int line = first_line;
    size_t pos = 0;
    // Editors on some systems put a byte order mark before the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last row without a newline ends at the end of the text; pos then becomes size + 1,
        // which ends the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view row = text.substr(pos, end - pos);
        // Lines ending in CR LF would otherwise keep the CR, and `type` would queue it as a key.
        if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
        pos = end + 1;

        size_t first = 0;
        while (first < row.size() && is_blank(row[first])) ++first;
        if (first < row.size() && row[first] != '#') {
            Command cmd;
            if (!parse_line(row, line, &cmd, error)) return false;
            parsed.push_back(std::move(cmd));
        }
        // Skipped rows count too, so that the numbers in messages match the lines of the text.
        ++line;
    }
    // The new commands go behind those already in the list; nothing is replaced.
    commands->insert(commands->end(), std::make_move_iterator(parsed.begin()),
                     std::make_move_iterator(parsed.end()));
    return true;
}

bool load_script(const std::string& path, std::vector<Command>* commands, ScriptError* error) {
    // Not blocking: a pipe that no program writes must not hold the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return fail(error, 0, std::string("cannot read the script: ") + std::strerror(errno));
    }
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // Asks about the open descriptor, not the path, so the answer concerns the very file that is
    // read.
    if (::fstat(fd, &info) != 0) {
        return fail(error, 0, std::string("cannot read the script: ") + std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) return fail(error, 0, "the script is a folder, not a file");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return fail(error, 0, "the script is a device, not a file");
    }
    const std::string too_long =
        "the script is longer than " + std::to_string(kMaxScriptBytes >> 20) + " MB";
    // Refuses a long regular file before reading it. The check in the read loop is still needed,
    // for pipes and for a file that grows meanwhile.
    if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > kMaxScriptBytes) {
        return fail(error, 0, too_long);
    }
    const bool pipe = !S_ISREG(info.st_mode);
    std::string text;
    // Off the stack, whose size the user may have made small.
    std::vector<char> chunk(size_t{1} << 16);
    for (;;) {
        // The poll must come before the read: reading a pipe that no writer has opened yet returns
        // 0, which would pass for the end of an empty script.
        if (pipe) {
            // A pipe is read as its writer sends; one that sends nothing
            // for a while (or never finds a writer) ends the wait.  The
            // wait is cut into slices, so that a quit requested just
            // before a slice began (a signal that came between the look
            // at the flag and the poll) is seen within one slice.
            int ready = 0;
            // At most 5000 / 100 = 50 slices. The count starts again after each read, so the limit
            // is on silence, not on the time the whole script takes.
            for (int waited = 0; waited < kScriptWaitMs && ready == 0;
                 waited += kScriptWaitSliceMs) {
                if (machine::quit_requested()) {
                    error->stopped = true;
                    return fail(error, 0, "the program was asked to end");
                }
                pollfd p = {fd, POLLIN, 0};
                ready = ::poll(&p, 1, std::min(kScriptWaitSliceMs, kScriptWaitMs - waited));
                // An interrupted poll counts as an empty slice, not as an error; the next slice
                // begins with a look at the quit flag.
                if (ready < 0 && errno == EINTR) ready = 0;
                if (ready < 0) break;
            }
            if (ready == 0) {
                return fail(error, 0,
                            text.empty() ? "no program writes the script (waited " +
                                               std::to_string(kScriptWaitMs / 1000) + " seconds)"
                                         : "the script stopped coming (waited " +
                                               std::to_string(kScriptWaitMs / 1000) + " seconds)");
            }
        }
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        // The descriptor does not block, so a read can find nothing even after the poll; that is a
        // reason to try again, not a failure.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            if (machine::quit_requested()) {
                error->stopped = true;
                return fail(error, 0, "the program was asked to end");
            }
            continue;
        }
        if (n < 0) {
            return fail(error, 0, std::string("cannot read the script: ") + std::strerror(errno));
        }
        if (n == 0) break;
        // Checked before the append, so text never grows past the limit; exactly kMaxScriptBytes
        // is still accepted.
        if (text.size() + static_cast<size_t>(n) > kMaxScriptBytes) return fail(error, 0, too_long);
        text.append(chunk.data(), static_cast<size_t>(n));
    }
    return parse_script(text, commands, error);
}

}  // namespace vhost
