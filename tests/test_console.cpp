// Console forms, encodings and the error report file.
#include <gtest/gtest.h>

#include <string>

#include "core/console.h"
#include "support/test_support.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Runs `write` with stdout captured by gtest and returns exactly the bytes it printed; a plain
// function pointer, so the lambdas passed in must capture nothing.
std::string captured(void (*write)()) {
    CaptureStdout();
    write();
    return GetCapturedStdout();
}

}  // namespace

// Only codes 1 to 7 print an escape: 0, 8 and negative codes print nothing, and 4 and 5 share one
// escape.
TEST(ConsoleColour, CodesGiveTheirEscapesAndOthersNothing) {
    const struct {
        int code;
        const char* bytes;
    } cases[] = {
        {0, ""}, {1, "\033[32m"}, {2, "\033[1m\033[39m"}, {3, "\033[0m\033[39m"}, {4, "\033[31m"},
        {5, "\033[31m"}, {6, "\033[32m"}, {7, "\033[34m"}, {8, ""}, {-1, ""},
    };
    for (const auto& c : cases) {
        // Each code is captured on its own, so one code's bytes never mix with the next.
        CaptureStdout();
        console_colour(c.code);
        EXPECT_EQ(GetCapturedStdout(), c.bytes) << "code " << c.code;
    }
}

TEST(ConsoleText, HungarianLettersInBothEncodings) {
    // Every accented letter of the language, small and capital.
    const char* letters = "áéíóöőúüű ÁÉÍÓÖŐÚÜŰ";
    EXPECT_EQ(text_to_latin2(letters),
              "\xE1\xE9\xED\xF3\xF6\xF5\xFA\xFC\xFB \xC1\xC9\xCD\xD3\xD6\xD5\xDA\xDC\xDB");
    EXPECT_EQ(text_to_cp852(letters),
              "\xA0\x82\xA1\xA2\x94\x8B\xA3\x81\xFB \xB5\x90\xD6\xE0\x99\x8A\xE9\x9A\xEB");
    // ASCII bytes, control codes included, pass through unchanged.
    EXPECT_EQ(text_to_latin2("plain ASCII\n\a"), "plain ASCII\n\a");
    // A character with no form in the target encoding becomes a single "?".
    EXPECT_EQ(text_to_latin2("€"), "?");
    // A lead byte with no continuation byte after it also becomes "?" and is not read past.
    EXPECT_EQ(text_to_latin2("\xC3"), "?");  // cut-off sequence
}

TEST(ConsoleForms, LineAndResultBytes) {
    EXPECT_EQ(captured([] { engine_line("Program lezárása..."); }),
              "\033[1m\033[39me_Int: \033[0m\033[39mProgram lez\xE1r\xE1sa...\n");
    EXPECT_EQ(captured([] { graphics_line("x"); }), "\033[1m\033[39mg_Int: \033[0m\033[39mx\n");
    EXPECT_EQ(captured([] { console_result_ok(" ["); }),
              "\033[1m\033[39m [\033[32mOK\033[1m\033[39m]\n");
    // Unlike the OK and N/A forms, the error form ends without a newline.
    EXPECT_EQ(captured(console_result_error), "\033[1m\033[39m[\033[31mHIBA\033[1m\033[39m]");
    EXPECT_EQ(captured(console_result_na), "\033[1m\033[39m [\033[0m\033[39mN/A\033[1m\033[39m]");
    EXPECT_EQ(captured(console_failure), "\033[31m SIKERTELEN\a\n\033[1m\033[39m");
    EXPECT_EQ(captured(console_memory_failure), "\033[31mMEMORIAFOGLALAS SIKERTELEN\a\n\033[1m\033[39m");
}

// The file is emptied by the first write of the run and appended to afterwards; its text is
// converted to single-byte letters like the console's.
TEST(ErrorFile, EmptiedOnFirstMessageThenAppended) {
    temp_tree tree;
    tree.write("INFO/hibakezel.txt", "old contents of an earlier run\n");
    // The path the program uses is relative to bin/, so working there makes ../INFO the tree's
    // INFO folder.
    working_directory here(tree.bin());
    error_file_write("\nMEMÓRIAFOGLALÁS SIKERTELEN! 11200000\n");
    EXPECT_EQ(file_read(tree.path("INFO/hibakezel.txt")), "\nMEM\xD3RIAFOGLAL\xC1S SIKERTELEN! 11200000\n");
    error_file_write("second\n");
    EXPECT_EQ(file_read(tree.path("INFO/hibakezel.txt")),
              "\nMEM\xD3RIAFOGLAL\xC1S SIKERTELEN! 11200000\nsecond\n");
}

TEST(EngineShutdown, BeforeGlutExitsZeroWithClosingLines) {
    // No GLUT yet: the shutdown must not touch it (freeglut would end with status 1).
    temp_tree tree;
    tree.write("bin/ostavin.log", "log");
    working_directory here(tree.bin());
    // EXPECT_EXIT runs the shutdown in a child process; the log file it deletes is shared, so the
    // parent can check it afterwards.
    EXPECT_EXIT(
        {
            engine_shutdown();
        },
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(tree.exists("bin/ostavin.log"));
}

// The Windows program switches colours through the console text attribute and writes
// its texts in code page 852; the tables behind both are checked here in both forms.
TEST(ConsoleForms, WindowsAttributesAndTextBytes) {
    const struct {
        int code;
        int attribute;
    } cases[] = {
        {0, -1}, {1, 0x74}, {2, 0x0F}, {3, 0x07}, {4, 0x08}, {5, 0x0C}, {6, 0x02}, {7, 0x01}, {8, -1}, {-3, -1},
    };
    // A code has an attribute exactly when it has an escape, so the -1 codes here match the codes
    // with no escape above.
    for (const auto& c : cases) {
        EXPECT_EQ(console_colour_attribute(c.code), c.attribute) << "code " << c.code;
        // Each code has its form in both programs, or in neither.
        EXPECT_EQ(std::string(console_colour_escape(c.code)).empty(), c.attribute < 0) << c.code;
    }
    // The same text gives code page 852 bytes on Windows and Latin-2 bytes on Linux.
    EXPECT_EQ(text_to_console(platform_windows, "Tárolók felszabadítása...\n"),
              "T\xA0rol\xA2k felszabad\xA1t\xA0sa...\n");
    EXPECT_EQ(text_to_console(platform_linux, "Tárolók felszabadítása...\n"),
              "T\xE1rol\xF3k felszabad\xEDt\xE1sa...\n");
    EXPECT_STREQ(error_file_path_of(platform_windows), "..\\INFO\\hibakezel.txt");
    EXPECT_STREQ(error_file_path_of(platform_linux), "../INFO/hibakezel.txt");
}
