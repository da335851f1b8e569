// The application's highlight rules over a private highlights.toml: launch, broken files, the
// preset switches that rewrite the file, and a FIFO in the file's place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/settings/AppActions.h"
#include "app/settings/AppHighlights.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindowPanes.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;
using OmbryLibrary::HighlightPreset;
namespace fs = std::filesystem;

namespace {

// Reads the bytes unchanged, so that comparisons are exact. A file that cannot be opened gives an
// empty string.
std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the file and dates it secondsAhead in the future. Callers raise the number with each
// rewrite of a file they wrote before. The stream is a temporary that closes at the end of its
// statement, so its last write cannot replace the date set afterwards.
void write(const fs::path& file, const std::string& text, int secondsAhead) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    // A new date even within one clock tick.
    fs::last_write_time(file,
                        fs::file_time_type::clock::now() + std::chrono::seconds(secondsAhead));
}

// What python's tomllib reads of the file ("" when it refuses it).
std::string tomllibPresets(const fs::path& file) {
    // An independent TOML parser proves that the rewritten file is still valid, which a search in
    // its text could not. The path goes in as an argument and not as part of the Python program.
    const std::string command =
        "python3 -c 'import sys,tomllib; print(tomllib.load(open(sys.argv[1], \"rb\"))"
        "[\"presets\"])' '" +
        file.string() + "' 2>/dev/null";
    // The newline added by print stays in the output, so expected values end in one, as in
    // "['network']\n".
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 256> buffer;
    while (const auto got = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), got);
    ::pclose(pipe);
    return output;
}

// Gives each test its own rules object over a path in a temporary folder and collects its messages
// in place of showing them. The object is declared last but for the two lists, so it is destroyed
// before the panes and the folder it was given.
struct AppHighlightsTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        highlights = std::make_unique<AppHighlights>(folder / "highlights.toml", openPanes);
        highlights->toast = [this](const QString& message) { toasts << message; };
        highlights->alert = [this](const QString& message, const QString& information) {
            alerts << message + " / " + information;
        };
    }
    // Reloading can go on after reload returns. Tests wait here before they look at the
    // configuration or the matcher, and a false result means that 20 seconds were not enough.
    bool settled() {
        return spinUntil([&] { return !highlights->isReloading(); }, std::chrono::seconds(20));
    }
    QTemporaryDir root;
    // Neither of these two levels is created here. Tests that write the file themselves create
    // them first, the others start with no folder at all.
    fs::path folder = fs::path(root.path().toStdString()) / "config" / "ombry";
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    std::unique_ptr<AppHighlights> highlights;
    QStringList toasts;
    QStringList alerts;
};

}  // namespace

// The first reload returns true even with no file and ends in an empty configuration without a
// matcher. The second has nothing new to read and returns false.
TEST_F(AppHighlightsTest, MissingFileMeansNoHighlightsAndNoFile) {
    EXPECT_TRUE(highlights->reload(true));
    EXPECT_TRUE(settled());
    EXPECT_EQ(highlights->configuration(), OmbryLibrary::HighlightConfiguration{});
    EXPECT_EQ(highlights->matcher(), nullptr);
    // Reading the rules must not leave a file behind; only a preset switch or editing creates one.
    EXPECT_FALSE(fs::exists(highlights->url()));
    EXPECT_FALSE(highlights->reload(false));
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(AppHighlightsTest, BrokenFileKeepsThePreviousRulesAndIsReportedOnce) {
    fs::create_directories(folder);
    write(highlights->url(), "presets = [\"logs\"]\n", 1);
    ASSERT_TRUE(highlights->reload(true));
    ASSERT_TRUE(settled());
    ASSERT_NE(highlights->matcher(), nullptr);
    // Kept to compare with later: a failed reload has to leave this very matcher in force.
    const auto good = highlights->matcher();

    // Each text fails at a different stage: a preset name that is not known, a pattern with a
    // repeat inside a repeat, a size over the limit, and a byte that cannot occur in UTF-8. The
    // 70000 characters are above 64 KB (65536) and would otherwise be a valid TOML comment, so the
    // size alone is at fault. The second rule has no name and is reported as “rule”.
    const struct {
        std::string text;
        std::string toast;
    } broken[] = {
        {"presets = [\"log\"]\n",
         "highlights.toml: unknown preset “log” (use logs, network, identifiers) The previous "
         "highlights are kept."},
        {"[[rule]]\npattern = '(a+)+'\ncolor = \"#ff0000\"\n",
         "highlights.toml: rule “rule” repeats a repeated group (catastrophic backtracking); "
         "simplify it The previous highlights are kept."},
        {std::string(70000, '#'),
         "highlights.toml exceeds the 64 KB limit. The previous highlights are kept."},
        {"presets = [\"\xff\"]\n",
         "highlights.toml could not be read. The previous highlights are kept."},
    };
    // The good file was dated 1 second ahead, so the broken ones follow at 2, 3, 4 and 5 and each
    // counts as changed.
    int ahead = 2;
    for (const auto& each : broken) {
        // Emptied so that the comparison below sees the messages of this round alone.
        toasts.clear();
        write(highlights->url(), each.text, ahead++);
        highlights->reload(false);
        ASSERT_TRUE(settled());
        EXPECT_EQ(toasts, QStringList{QString::fromStdString(each.toast)});
        EXPECT_EQ(highlights->errorMessage(), each.toast);
        EXPECT_EQ(highlights->matcher(), good);
        // Not read again until it changes.
        EXPECT_FALSE(highlights->reload(false));
        EXPECT_EQ(toasts.size(), 1);
    }

    // A removed file is a change but not an error: the old rules go, and so does the last error
    // message. There is no wait here, so the matcher has to be gone when reload returns.
    fs::remove(highlights->url());
    EXPECT_TRUE(highlights->reload(false));
    EXPECT_EQ(highlights->matcher(), nullptr);
    EXPECT_FALSE(highlights->errorMessage());
}

TEST_F(AppHighlightsTest, PresetSwitchesRewriteTheFileKeepingComments) {
    highlights->reload(true);
    ASSERT_TRUE(settled());
    // Neither the folder nor the file exists yet, so this switch has to create both, each open to
    // the owner alone.
    highlights->togglePreset(HighlightPreset::network);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join("\n").toStdString();
    struct stat status {};
    ASSERT_EQ(::stat(highlights->url().c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    std::string text = contentsOf(highlights->url());
    // Only the array changes; the comment after it on the same line stays.
    EXPECT_NE(text.find("presets = [\"network\"]  # \"logs\", \"network\", \"identifiers\"\n"),
              std::string::npos);
    EXPECT_NE(text.find("# Ombry highlights: background tints"), std::string::npos);
    EXPECT_EQ(tomllibPresets(highlights->url()), "['network']\n");
    EXPECT_EQ(highlights->configuration().presets, std::vector{HighlightPreset::network});
    ASSERT_NE(highlights->matcher(), nullptr);

    highlights->togglePreset(HighlightPreset::logs);
    ASSERT_TRUE(settled());
    // A preset that is switched on goes to the end of the array, not into the order of the
    // comment.
    EXPECT_EQ(tomllibPresets(highlights->url()), "['network', 'logs']\n");
    // The second call does not switch network back on: ['network', 'logs'] is ['logs'] after this
    // pair, and switching logs off then leaves the [] expected below.
    highlights->togglePreset(HighlightPreset::network);
    highlights->togglePreset(HighlightPreset::network);  // before the first reload finished
    ASSERT_TRUE(settled());
    highlights->togglePreset(HighlightPreset::logs);
    ASSERT_TRUE(settled());
    text = contentsOf(highlights->url());
    EXPECT_EQ(tomllibPresets(highlights->url()), "[]\n");
    EXPECT_NE(text.find("presets = []  # \"logs\""), std::string::npos);
    // The commented sample rule has come through every rewrite.
    EXPECT_NE(text.find("# name = \"production hosts\""), std::string::npos);

    // A presets array over several lines is left for the user to edit.
    write(highlights->url(), "presets = [\n  \"logs\",\n]\n", 5);
    highlights->reload(false);
    ASSERT_TRUE(settled());
    highlights->togglePreset(HighlightPreset::identifiers);
    // Exactly one alert in the whole test, so the earlier switches raised none.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.front().toStdString(),
              "Highlights not changed / highlights.toml: presets is written in a form the menu "
              "cannot edit; edit the file directly");
    EXPECT_EQ(contentsOf(highlights->url()), "presets = [\n  \"logs\",\n]\n");
}

// Opening a FIFO to read normally waits until something opens it to write, and here nothing does.
// A reload that waited would hang the test before the time is compared.
TEST_F(AppHighlightsTest, AFifoInTheFilesPlaceDoesNotBlock) {
    fs::create_directories(folder);
    ASSERT_EQ(::mkfifo(highlights->url().c_str(), 0600), 0);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(highlights->reload(true));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // Read without waiting, so the failure has to be reported before reload returns.
    EXPECT_EQ(toasts,
              QStringList{"highlights.toml could not be read. The previous highlights are kept."});
}

TEST_F(AppHighlightsTest, EditingCreatesTheTemplateAndOpensIt) {
    std::vector<fs::path> opened;
    // Stands in for the opening of an editor and reports success.
    highlights->openTextFile = [&](const fs::path& path) {
        opened.push_back(path);
        return true;
    };
    // The folder does not exist at this point either, so editing creates it along with the file.
    highlights->editRules();
    ASSERT_EQ(opened, std::vector{highlights->url()});
    EXPECT_EQ(contentsOf(highlights->url()), OmbryLibrary::HighlightConfiguration::templateText);
}
