// The command line of the veldrix program.

#include "host/common/cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/context.h"

namespace {

// Drives vhost::parse_command_line with lists of arguments that leave out the program's name, and
// compares the options it fills in or the error it reports. Accepted and refused lines each run
// through a table of cases, and SCOPED_TRACE names the case in a failure. The later tests cover
// the options for the window, where one Options object is used for several parses in a row, and
// the texts for help and version.
class CommandLine : public vtest::Context {};

TEST_F(CommandLine, GoodLines) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool headless, no_mouse, help, version;
        std::string script, printer, data_file;
        // Stands beside data_file so that a line without a file is told by a flag and not by an
        // empty name.
        bool has_data_file;
    };
    // A value may follow its option as the next argument or after an equals sign. The next
    // argument is taken as it stands, so --printer -p.prn gives the printer "-p.prn", and after --
    // even --odd-name is a data file.
    const Case cases[] = {
        {"nothing", {}, false, false, false, false, "", "", "", false},
        {"a data file", {"data.txt"}, false, false, false, false, "", "", "data.txt", true},
        {"headless with a script",
         {"--headless", "--script", "s.vds", "d.txt"},
         true,
         false,
         false,
         false,
         "s.vds",
         "",
         "d.txt",
         true},
        {"values after =",
         {"--script=s.vds", "--printer=out.prn"},
         false,
         false,
         false,
         false,
         "s.vds",
         "out.prn",
         "",
         false},
        {"options after the data file",
         {"d.txt", "--no-mouse", "--printer", "p"},
         false,
         true,
         false,
         false,
         "",
         "p",
         "d.txt",
         true},
        {"help", {"--help"}, false, false, true, false, "", "", "", false},
        {"short help", {"-h"}, false, false, true, false, "", "", "", false},
        {"version", {"--version"}, false, false, false, true, "", "", "", false},
        {"a data file that looks like an option after --",
         {"--headless", "--", "--odd-name"},
         true,
         false,
         false,
         false,
         "",
         "",
         "--odd-name",
         true},
        {"a lone dash is a file name", {"-"}, false, false, false, false, "", "", "-", true},
        {"a value that starts with a dash",
         {"--printer", "-p.prn"},
         false,
         false,
         false,
         false,
         "",
         "-p.prn",
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vhost::Options o;
        std::string error;
        // ASSERT ends the whole test at the first refused line, as the options would then have
        // nothing to compare.
        ASSERT_TRUE(vhost::parse_command_line(c.args, &o, &error)) << error;
        EXPECT_EQ(o.headless, c.headless);
        EXPECT_EQ(o.no_mouse, c.no_mouse);
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.version, c.version);
        EXPECT_EQ(o.script, c.script);
        EXPECT_EQ(o.printer, c.printer);
        EXPECT_EQ(o.data_file, c.data_file);
        EXPECT_EQ(o.has_data_file, c.has_data_file);
    }
}

TEST_F(CommandLine, BadLinesAreRefusedWithAReason) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // Text the error must contain: the option without its value, as --printer for
        // "--printer=", or the second of two data files.
        std::string mentions;
    };
    const Case cases[] = {
        {"an unknown option", {"--fast"}, "--fast"},
        {"an unknown short option", {"-x"}, "-x"},
        {"a script without its file", {"--headless", "--script"}, "--script"},
        {"a printer with an empty value", {"--printer="}, "--printer"},
        {"a flag with a value", {"--headless=yes"}, "--headless"},
        {"two data files", {"a.txt", "b.txt"}, "b.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vhost::Options o;
        // Differs from the empty default, so a parser that cleared the options before finding the
        // error would be noticed.
        o.script = "kept";
        std::string error;
        EXPECT_FALSE(vhost::parse_command_line(c.args, &o, &error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(o.script, "kept") << "a refused line leaves the options alone";
    }
}

TEST_F(CommandLine, TheWindowsOptions) {
    vhost::Options o;
    std::string error;
    ASSERT_TRUE(
        vhost::parse_command_line({"--smooth", "--shots", "demo shots", "d.txt"}, &o, &error))
        << error;
    EXPECT_TRUE(o.smooth);
    EXPECT_EQ(o.shots, "demo shots");
    EXPECT_EQ(o.data_file, "d.txt");
    // The same object still holds the values of the line before; an accepted empty line must put
    // smooth and shots back to their defaults.
    ASSERT_TRUE(vhost::parse_command_line({}, &o, &error));
    EXPECT_FALSE(o.smooth) << "whole-number scaling unless asked";
    EXPECT_EQ(o.shots, "");
    // As the last argument, --shots has no value to take, while --smooth is a flag and refuses
    // one.
    EXPECT_FALSE(vhost::parse_command_line({"--shots"}, &o, &error));
    EXPECT_FALSE(vhost::parse_command_line({"--smooth=yes"}, &o, &error));
}

TEST_F(CommandLine, HelpNamesEveryOptionAndTheHostKeys) {
    const std::string help = vhost::help_text();
    for (const char* word :
         {"--headless", "--script", "--no-mouse", "--printer", "--shots", "--smooth", "--help",
          "--version", "datafile", "F12", "veldrix-shot-N.png", "Alt+Enter", "dropped", "SIGTERM",
          "Exit status: 255", "3 when"}) {
        // A plain search for each piece, so rewording the help, even "3 when", fails here until
        // the list follows.
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
    EXPECT_NE(vhost::version_text().find(VELDRIX_VERSION), std::string::npos);
}

}  // namespace
