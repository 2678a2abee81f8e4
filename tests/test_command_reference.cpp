// The command reference COMMANDS.md against the program: its table lists every code that
// has a handler, once, and no other; and a code answers in engine.out exactly when its
// row gives an answer.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command_fixtures.h"
#include "core/engine_state.h"
#include "show/command_file/command_file.h"
#include "support/test_support.h"

namespace {

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The cells of a table line "| a | b |", trimmed; none for a line that is no table line.
std::vector<std::string> cells_of(const std::string& line) {
    std::vector<std::string> cells;
    if (line.empty() || line[0] != '|') return cells;
    size_t at = 1;
    for (size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1)
        cells.push_back(trimmed(line.substr(at, bar - at)));
    return cells;
}

struct reference_row {
    std::string code;  // without its backquotes
    std::string answer;
};

// The rows of the table whose header begins with "Code", up to the first line that is no
// table line; the separator line under the header is skipped.
std::vector<reference_row> reference_rows() {
    std::istringstream text(file_read(std::string(ENGINE_SOURCE_DIR) + "/COMMANDS.md"));
    std::vector<reference_row> rows;
    bool in_table = false;
    for (std::string line; std::getline(text, line);) {
        const std::vector<std::string> cells = cells_of(line);
        if (!in_table) {
            in_table = !cells.empty() && cells[0] == "Code";
            continue;
        }
        if (cells.empty()) break;
        if (cells[0].find_first_not_of("-: ") == std::string::npos) continue;
        std::string code = cells[0];
        if (code.size() >= 2 && code.front() == '`' && code.back() == '`') code = code.substr(1, code.size() - 2);
        rows.push_back({code, cells.back()});
    }
    return rows;
}

std::set<std::string> codes_with_a_handler() {
    std::set<std::string> codes;
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char b = 'A'; b <= 'Z'; ++b) {
            const char code[3] = {a, b, 0};
            if (command_handler_find(code)) codes.insert(code);
        }
    return codes;
}

}  // namespace

TEST(CommandReference, TableListsEveryCodeOfTheProgramOnce) {
    const std::vector<reference_row> rows = reference_rows();
    ASSERT_FALSE(rows.empty()) << "COMMANDS.md has no table whose first column is \"Code\"";
    std::set<std::string> documented;
    for (const reference_row& row : rows) EXPECT_TRUE(documented.insert(row.code).second) << row.code << " listed twice";
    const std::set<std::string> known = codes_with_a_handler();
    for (const std::string& code : known)
        EXPECT_EQ(documented.count(code), 1u) << code << " has a handler but no row in COMMANDS.md";
    for (const std::string& code : documented)
        EXPECT_EQ(known.count(code), 1u) << code << " is in COMMANDS.md but the program has no such command";
}

TEST(CommandReference, AnswerColumnNamesTheCommandsThatAnswer) {
    // Each command runs with no values: every number reads 0 and every name is empty, so
    // nothing is loaded and the queries answer, refused or not. LA would end the test
    // program, and the sound is off so that DA opens no audio device.
    const uint8_t had_sound = sound_on;
    sound_on = 0;
    for (const reference_row& row : reference_rows()) {
        if (row.code.size() != 2 || !command_handler_find(row.code.c_str()) ||
            command_handler_find(row.code.c_str()) == &command_quit)
            continue;
        const request_outcome outcome = request_outcome_of(row.code + "\n");
        EXPECT_EQ(outcome.answered, row.answer != "none") << row.code << ", answer column: " << row.answer;
    }
    sound_on = had_sound;
}
