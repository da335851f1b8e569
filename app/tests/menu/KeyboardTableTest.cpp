#include "app/menu/KeyboardTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The table of the README's "## Keyboard" section: its lines from the first that starts with "|"
// to the last of that run.
std::string readmeKeyboardTable() {
    std::ifstream readme(OMBRY_README);
    std::string line;
    bool inSection = false;
    std::string table;
    while (std::getline(readme, line)) {
        if (line.rfind("## ", 0) == 0) {
            if (inSection) break;
            inSection = line == "## Keyboard";
            continue;
        }
        if (!inSection) continue;
        if (line.rfind("|", 0) == 0)
            table += line + "\n";
        else if (!table.empty())
            break;
    }
    return table;
}

}  // namespace

// The README's table is the program's: regenerate it from Ombry::KeyboardTable::markdown()
// when a key changes.
TEST(KeyboardTableTest, ReadmeShowsTheProgramsKeys) {
    const std::string table = Ombry::KeyboardTable::markdown();
    EXPECT_EQ(readmeKeyboardTable(), table);
    // The keys a newcomer looks for first, as the program has them.
    for (const char* row : {"| Ctrl+Shift+Super+S | screenshot mode",
                            "| Ctrl+Shift+Super+], Ctrl+Page Down | next tab |",
                            "| Ctrl+Shift+Super+[, Ctrl+Page Up | previous tab |"})
        EXPECT_NE(table.find(row), std::string::npos) << row << "\n" << table;
}
