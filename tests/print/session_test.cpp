// A whole session through the real programs: a distribution built from
// estimates, fitted, printed to each printer kind by the menus, and the
// printer file turned into a picture with veldrix-print2png.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "print/print_support.h"
#include "support/context.h"
#include "support/run_binary.h"

namespace {

// Build > Estimate... with 0, 4, 2, 1, 3; Fit > Normal; Utilities > Printer
// type... with the name; a screenshot; File > Print.
std::string session(const std::string& printer) {
    // Each menu choice first moves to the title in row 13, then down to the item, and clicks
    // there. Enter goes on to the next field and Esc closes a dialog with what was typed. The
    // printer type is set before the first shot, so nothing but the print lies between printed.png
    // and after.png.
    return "idle\n"
           "move 180 13\nmove 180 22\nclick 180 22\nwait 100\n"
           "type 0\nkey Enter\ntype 4\nkey Esc\nwait 100\n"
           "type 2\nkey Esc\nwait 100\n"
           "type 1\nkey Enter\ntype 3\nkey Esc\nidle\n"
           "move 140 13\nmove 140 40\nclick 140 40\nidle\n"
           "move 320 13\nmove 320 22\nclick 320 22\nwait 100\n"
           "type " +
           printer +
           "\nkey Esc\nidle\n"
           "shot printed.png\n"
           "move 20 13\nmove 20 40\nclick 20 40\nidle\n"
           "shot after.png\n";
}

class PrintSession : public vtest::Context {};

TEST_F(PrintSession, ThePrinterFileShowsTheScreenThatWasPrinted) {
    struct Case {
        const char* printer;
        int16_t type;
    };
    // The program is given only the name. The type tells the test which stream to expect, and the
    // capitals of EPSON check that case is ignored in the real program too.
    const Case cases[] = {{"hplasjet", 1}, {"EPSON", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        const vtest::BinaryRun run =
            vtest::run_headless(session(c.printer), {"--printer", "page.prn"});
        // 255 is the exit status of a session that ended normally.
        ASSERT_EQ(run.status, 255) << run.err;
        std::vector<uint8_t> screen;
        ASSERT_TRUE(run.shot("printed.png", &screen));
        std::vector<uint8_t> after;
        ASSERT_TRUE(run.shot("after.png", &after));
        EXPECT_EQ(screen, after) << "the progress box leaves no trace";

        // The screen shows the estimates' histogram and the fitted curve.
        long green = 0;
        // Colour 2 is that of the fitted curve. Without this check an empty screen would print and
        // compare just as well.
        for (uint8_t colour : screen) green += colour == 2 ? 1 : 0;
        EXPECT_GT(green, 100) << "a fitted curve is on the screen";

        const std::string stream = run.file("page.prn");
        print_test::Page from_stream;
        print_test::Page want;
        if (c.type == 1) {
            // The script never cancels, so the whole page of 640 rows or 80 bands must be in the
            // file.
            ASSERT_EQ(print_test::laserjet_rows(stream, &from_stream), 640);
            want = print_test::expected_laserjet_page(screen, 640);
        } else {
            ASSERT_EQ(print_test::epson_bands(stream, &from_stream), 80);
            want = print_test::expected_epson_page(screen, 80);
        }
        EXPECT_EQ(print_test::page_differences(from_stream, want), 0);

        const std::string picture_path = (run.dir / "page.png").string();
        // The quotes keep a directory name with blanks in one piece when the shell splits the
        // command.
        const std::string command = std::string("'") + VELDRIX_PRINT2PNG + "' '" +
                                    (run.dir / "page.prn").string() + "' '" + picture_path + "'";
        const int raw = std::system(command.c_str());
        // system returns a wait status and not the exit code, so it has to be taken apart. A
        // converter killed by a signal fails here as well.
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
        print_test::Page picture;
        std::string error;
        ASSERT_TRUE(print_test::read_picture(picture_path, &picture, &error)) << error;
        // The picture must have one pixel per dot and no margin, 352 x 640 for the LaserJet and
        // 350 x 640 for the Epson, since any other size gives -1.
        EXPECT_EQ(print_test::page_differences(picture, want), 0);
    }
}

}  // namespace
