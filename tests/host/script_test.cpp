// The script language: which lines are commands, what they mean, and which
// lines are refused with their line number.

#include "host/headless/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/console.h"
#include "support/context.h"

namespace {

using vhost::CommandKind;
using vhost::KeyStroke;

// A key the console reads as one byte: a character, or a control code such as 13 for Enter.
KeyStroke plain(uint8_t c) {
    return {false, c};
}
// A key without a character code, such as an arrow, F1 or Alt+M. The flag keeps it apart from a
// plain key with the same number: ext(0x48) is Up, while plain(0x48) is the letter H.
KeyStroke ext(uint8_t scan) {
    return {true, scan};
}

// One stroke for each byte, blanks included, which is what a "type" line should produce. The cast
// keeps bytes above 127 from passing through as negative values where char is signed.
std::vector<KeyStroke> plain_text(const std::string& text) {
    std::vector<KeyStroke> keys;
    for (char c : text) keys.push_back(plain(static_cast<uint8_t>(c)));
    return keys;
}

class ScriptKeys : public vtest::Context {};

TEST_F(ScriptKeys, EveryNameGivesItsConsoleKey) {
    struct Case {
        const char* name;
        KeyStroke key;
    };
    // A single character stands for itself, so its case counts, but the names of keys are matched
    // in either case ("Enter", "enter"). Alt with a letter gives an extended scan code, the same
    // for M and m. Ctrl with a letter gives its place in the alphabet: A is 1, z is 26, and Ctrl+M
    // is 13, the same stroke as Enter.
    const Case cases[] = {
        {"a", plain('a')},       {"Z", plain('Z')},     {"7", plain('7')},    {"!", plain('!')},
        {"~", plain('~')},       {"#", plain('#')},     {"Enter", plain(13)}, {"Esc", plain(27)},
        {"Backspace", plain(8)}, {"Tab", plain(9)},     {"Space", plain(32)}, {"enter", plain(13)},
        {"ESC", plain(27)},      {"Up", ext(0x48)},     {"Down", ext(0x50)},  {"Left", ext(0x4B)},
        {"Right", ext(0x4D)},    {"Home", ext(0x47)},   {"End", ext(0x4F)},   {"PgUp", ext(0x49)},
        {"PgDn", ext(0x51)},     {"Ins", ext(0x52)},    {"Del", ext(0x53)},   {"F1", ext(0x3B)},
        {"F5", ext(0x3F)},       {"F10", ext(0x44)},    {"Alt+M", ext(0x32)}, {"Alt+m", ext(0x32)},
        {"Alt+Q", ext(0x10)},    {"Alt+A", ext(0x1E)},  {"Alt+Z", ext(0x2C)}, {"Ctrl+A", plain(1)},
        {"Ctrl+z", plain(26)},   {"Ctrl+M", plain(13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyStroke key;
        // A refused name ends the test here, so the comparisons below never look at a key that was
        // not filled in.
        ASSERT_TRUE(vhost::parse_key_name(c.name, &key));
        EXPECT_EQ(key.extended, c.key.extended);
        EXPECT_EQ(key.code, c.key.code);
    }
}

TEST_F(ScriptKeys, NamesThatAreNoKeys) {
    // These are near misses of valid names: function keys outside F1 to F10, Alt or Ctrl without
    // exactly one letter after it, control characters, and other spellings such as PageUp for
    // PgUp. A blank is no name either; the key is written Space.
    const char* const names[] = {"",       "F0",    "F11",    "F12",     "Alt+",  "Alt+1",
                                 "Alt+AB", "Ctrl+", "Ctrl+1", "Shift+A", "ab",    "Enterr",
                                 "\x7f",   "\x01",  "Up+",    "PageUp",  "Alt-M", " "};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The 99 is a marker that shows whether the parser wrote to the key before it refused the
        // name.
        KeyStroke key{false, 99};
        EXPECT_FALSE(vhost::parse_key_name(name, &key));
        EXPECT_EQ(key.code, 99) << "a refused name leaves the key alone";
    }
}

class ScriptParse : public vtest::Context {};

TEST_F(ScriptParse, GoodLines) {
    // What one line should parse to. Fields the command does not use are expected to be zero or
    // empty, so a value that strays into the wrong field fails too.
    struct Case {
        const char* what;
        std::string line;
        CommandKind kind;
        std::vector<KeyStroke> keys;
        int x, y;
        uint64_t ms;
        std::string file;
    };
    // The "type" command has its own rules: exactly one blank separates it from its text and the
    // rest is taken as it stands, # included. So "type   two", with three blanks, types two blanks
    // and the word. The numeric cases sit on the limits: 639 and 349 are the last column and row,
    // and 86400000 is 24 * 60 * 60 * 1000 milliseconds.
    const Case cases[] = {
        {"keys in order",
         "key a Enter Alt+M",
         CommandKind::Keys,
         {plain('a'), plain(13), ext(0x32)},
         0,
         0,
         0,
         ""},
        {"blanks around keys",
         "  key\tDown   Down  ",
         CommandKind::Keys,
         {ext(0x50), ext(0x50)},
         0,
         0,
         0,
         ""},
        {"a comment after the keys",
         "key Esc # leave the dialog",
         CommandKind::Keys,
         {plain(27)},
         0,
         0,
         0,
         ""},
        {"type keeps blanks", "type Shaft diameters, lathe 3", CommandKind::Keys,
         plain_text("Shaft diameters, lathe 3"), 0, 0, 0, ""},
        {"type takes only one blank", "type   two", CommandKind::Keys, plain_text("  two"), 0, 0, 0,
         ""},
        {"type keeps a # and trailing blanks", "type a # b ", CommandKind::Keys,
         plain_text("a # b "), 0, 0, 0, ""},
        {"type of one blank", "type  ", CommandKind::Keys, plain_text(" "), 0, 0, 0, ""},
        {"move", "move 80 13", CommandKind::Move, {}, 80, 13, 0, ""},
        {"move to the far corner", "move 639 349", CommandKind::Move, {}, 639, 349, 0, ""},
        {"click at the origin", "click 0 0", CommandKind::Click, {}, 0, 0, 0, ""},
        {"press", "press", CommandKind::Press, {}, 0, 0, 0, ""},
        {"release with a comment", "release # up", CommandKind::Release, {}, 0, 0, 0, ""},
        {"wait", "wait 100", CommandKind::Wait, {}, 0, 0, 100, ""},
        {"wait nothing", "wait 0", CommandKind::Wait, {}, 0, 0, 0, ""},
        {"wait a day", "wait 86400000", CommandKind::Wait, {}, 0, 0, 86400000, ""},
        {"idle", "idle", CommandKind::Idle, {}, 0, 0, 0, ""},
        {"shot", "shot 01-start.png", CommandKind::Shot, {}, 0, 0, 0, "01-start.png"},
        {"a line ending in CR", "key Enter\r", CommandKind::Keys, {plain(13)}, 0, 0, 0, ""},
        {"type before a CR", "type ab\r", CommandKind::Keys, plain_text("ab"), 0, 0, 0, ""},
        {"after a byte order mark", "\xEF\xBB\xBFidle", CommandKind::Idle, {}, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<vhost::Command> commands;
        vhost::ScriptError error;
        ASSERT_TRUE(vhost::parse_script(c.line, &commands, &error)) << error.message;
        // Must stop the test on failure, since the next line takes the first element.
        ASSERT_EQ(commands.size(), 1u);
        const vhost::Command& cmd = commands[0];
        EXPECT_EQ(cmd.kind, c.kind);
        EXPECT_EQ(cmd.keys, c.keys);
        EXPECT_EQ(cmd.x, c.x);
        EXPECT_EQ(cmd.y, c.y);
        EXPECT_EQ(cmd.ms, c.ms);
        EXPECT_EQ(cmd.file, c.file);
        // Lines count from 1 when the caller gives no first line.
        EXPECT_EQ(cmd.line, 1);
    }
}

TEST_F(ScriptParse, BadLinesAreRefusedWithTheirNumber) {
    struct Case {
        const char* what;
        std::string script;
        int line;
    };
    // Several cases lie one step past a limit that GoodLines accepts: 640, 350 and 86400001. The
    // very long number does not fit in 64 bits and must be refused, not wrapped round to a small
    // wait. Where the bad line is not the first, the expected number shows that good lines,
    // comments and blank lines before it are counted, and that CR LF ends one line, not two.
    const Case cases[] = {
        {"an unknown command", "idle\njump 3\n", 2},
        {"a command in capitals", "IDLE\n", 1},
        {"key without keys", "key\n", 1},
        {"key with only a comment", "key # nothing\n", 1},
        {"an unknown key", "# start\n\nkey a Enter Return\n", 3},
        {"type without text", "type\n", 1},
        {"type glued to its text", "typeabc\n", 1},
        {"move with one number", "move 10\n", 1},
        {"move with three numbers", "move 1 2 3\n", 1},
        {"move past the right edge", "move 640 0\n", 1},
        {"move past the bottom", "move 0 350\n", 1},
        {"move with a sign", "move -1 5\n", 1},
        {"move with a fraction", "move 1.5 5\n", 1},
        {"click without numbers", "idle\nidle\nclick\n", 3},
        {"press with an argument", "press 1\n", 1},
        {"idle with an argument", "idle now\n", 1},
        {"wait without a number", "wait\n", 1},
        {"wait with a word", "wait long\n", 1},
        {"wait with a sign", "wait -5\n", 1},
        {"wait beyond a day", "wait 86400001\n", 1},
        {"wait beyond any number", "wait 99999999999999999999999\n", 1},
        {"shot without a file", "shot\n", 1},
        {"shot with two files", "shot a.png b.png\n", 1},
        {"a CR line count", "idle\r\nidle\r\nbogus\r\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting with one element reveals both kinds of damage: a cleared list would have size
        // 0, and in the first case a kept "idle" ahead of the bad line would make it 2.
        std::vector<vhost::Command> commands(1);  // a refused script leaves these alone
        vhost::ScriptError error;
        EXPECT_FALSE(vhost::parse_script(c.script, &commands, &error));
        EXPECT_EQ(error.line, c.line);
        EXPECT_FALSE(error.message.empty());
        EXPECT_EQ(commands.size(), 1u);
    }
}

TEST_F(ScriptParse, CommentsAndBlankLinesAreSkippedButCounted) {
    const std::string script =
        "# a demo\n"
        "\n"
        "   # indented comment\n"
        "\t\n"
        "idle\n"
        "key a\n"
        "# last";
    std::vector<vhost::Command> commands;
    vhost::ScriptError error;
    ASSERT_TRUE(vhost::parse_script(script, &commands, &error));
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].kind, CommandKind::Idle);
    EXPECT_EQ(commands[0].line, 5);
    EXPECT_EQ(commands[1].kind, CommandKind::Keys);
    EXPECT_EQ(commands[1].line, 6);
}

TEST_F(ScriptParse, AppendsAfterWhatIsThereAndNumbersFromTheGivenLine) {
    std::vector<vhost::Command> commands;
    vhost::ScriptError error;
    ASSERT_TRUE(vhost::parse_script("idle\n", &commands, &error));
    // The last argument is the number of the script's first line, so "press" is 10 and "release"
    // is 11, whatever the list already holds.
    ASSERT_TRUE(vhost::parse_script("press\nrelease\n", &commands, &error, 10));
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[1].kind, CommandKind::Press);
    EXPECT_EQ(commands[1].line, 10);
    EXPECT_EQ(commands[2].line, 11);
    EXPECT_FALSE(vhost::parse_script("idle\nbad\n", &commands, &error, 20));
    EXPECT_EQ(error.line, 21);
    EXPECT_EQ(commands.size(), 3u);
}

TEST_F(ScriptParse, EmptyScriptsHaveNoCommands) {
    // A script without commands is a success, not an error. The last text checks that a line of
    // blanks before a CR still counts as blank.
    for (const char* text : {"", "\n\n", "# only a comment\n", "   \r\n"}) {
        SCOPED_TRACE(text);
        std::vector<vhost::Command> commands;
        vhost::ScriptError error;
        EXPECT_TRUE(vhost::parse_script(text, &commands, &error));
        EXPECT_TRUE(commands.empty());
    }
}

class ScriptLoad : public vtest::Context {};

TEST_F(ScriptLoad, AMissingFileIsAnErrorOfLineZero) {
    std::vector<vhost::Command> commands;
    vhost::ScriptError error;
    EXPECT_FALSE(vhost::load_script("/nonexistent/dir/script.txt", &commands, &error));
    EXPECT_EQ(error.line, 0);
    EXPECT_FALSE(error.message.empty());
}

}  // namespace
