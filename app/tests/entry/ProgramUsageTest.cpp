// The command line as a person types it: --help, --version and an unknown switch run the real
// program without a display and with a broken settings file; the check itself over a table of
// command lines; the manual page built from the same table, rendered by groff.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/entry/ProgramUsage.h"
#include "app/tests/support/QtApp.h"

using namespace Ombry;

namespace {

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

// The program in an environment with no display at all and a settings file that does not parse:
// whatever needs either would fail or hang here.
Finished runWithoutDisplay(const QStringList& arguments) {
    Ombry::Testing::qtApp();
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config/ombry"));
    std::filesystem::create_directories(config.toStdString());
    std::ofstream(config.toStdString() + "/ombry.toml") << "[font\nsize = = \"\n\x01\xff";
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QString::fromUtf8(OMBRY_PROGRAM), arguments);
    Finished run;
    if (!program.waitForFinished(60'000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.out = program.readAllStandardOutput().toStdString();
    run.err = program.readAllStandardError().toStdString();
    return run;
}

}  // namespace

TEST(ProgramUsageTest, HelpAndVersionPrintWithoutAWindow) {
    const Finished help = runWithoutDisplay({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out, ProgramUsage::usage());
    EXPECT_EQ(help.err, "");
    // The modes a person would look for, and their options.
    for (const char* shown : {"Usage: Ombry", "--bench-pty FILE", "--bench-memory",
                              "--snapshot FILE", "--cols N", "--version", "Exit status:"})
        EXPECT_NE(help.out.find(shown), std::string::npos) << shown;
    EXPECT_EQ(runWithoutDisplay({QStringLiteral("-h")}).out, help.out);
    // It reads in a terminal of 80 columns.
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;

    const Finished version = runWithoutDisplay({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out.rfind("Ombry " OMBRY_TEST_VERSION " (commit ", 0), 0u) << version.out;
    EXPECT_EQ(version.out.back(), '\n');
    EXPECT_EQ(version.err, "");
}

TEST(ProgramUsageTest, AnUnknownSwitchIsRefusedWithTheUsage) {
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--frobnicate")},
          QStringList{QStringLiteral("--bench-render"), QStringLiteral("--frmaes"),
                      QStringLiteral("10")},
          QStringList{QStringLiteral("-x")}}) {
        const Finished run = runWithoutDisplay(arguments);
        const std::string named = arguments.filter(QStringLiteral("-")).last().toStdString();
        EXPECT_EQ(run.status, ProgramUsage::unknownSwitchStatus) << named;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Ombry: unknown option \u201C" + named +
                               "\u201D; the options are these.\n\n" + ProgramUsage::usage());
    }
}

TEST(ProgramUsageTest, TheCheckKnowsValuesQtAndTheSnapshotCommand) {
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> unknown;
        bool help;
    } cases[] = {
        {{"Ombry"}, std::nullopt, false},
        {{"Ombry", "ombry://run?command=ls"}, std::nullopt, false},
        {{"Ombry", "--isolated-validation"}, std::nullopt, false},
        // A value is taken whole, whatever it looks like.
        {{"Ombry", "--bench-engine", "--weird-name", "--runs", "2"}, std::nullopt, false},
        {{"Ombry", "--bench-engine", "--help"}, std::nullopt, false},
        // After "--" comes the snapshot's command and its own options.
        {{"Ombry", "--snapshot", "a.png", "--", "ls", "--color=always", "--help"},
         std::nullopt,
         false},
        // Qt's own, with one dash or two, a value apart or after "=".
        {{"Ombry", "-platform", "offscreen", "--style=Fusion", "-reverse"}, std::nullopt, false},
        {{"Ombry", "--cols", "80", "--colz", "80"}, "--colz", false},
        {{"Ombry", "--style=Fusion", "-reverse=1"}, "-reverse=1", false},
        {{"Ombry", "--help", "--frobnicate"}, "--frobnicate", true},
        {{"Ombry", "-"}, std::nullopt, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(::testing::PrintToString(each.arguments));
        EXPECT_EQ(ProgramUsage::unknownSwitch(each.arguments), each.unknown);
        EXPECT_EQ(ProgramUsage::asksForHelp(each.arguments), each.help);
    }
}

// The installed page says what --help says: every switch, the exit statuses, and groff reads it
// without a warning.
TEST(ProgramUsageTest, TheManualPageIsWrittenFromTheSameTable) {
    ASSERT_TRUE(std::filesystem::exists(OMBRY_MANUAL_PAGE)) << OMBRY_MANUAL_PAGE;
    QProcess groff;
    groff.start(QStringLiteral("groff"),
                {QStringLiteral("-man"), QStringLiteral("-Tascii"), QStringLiteral("-ww"),
                 QStringLiteral("-P-cbou"), QString::fromUtf8(OMBRY_MANUAL_PAGE)});
    ASSERT_TRUE(groff.waitForFinished(30'000));
    EXPECT_EQ(groff.exitCode(), 0);
    EXPECT_EQ(groff.readAllStandardError().toStdString(), "");
    const std::string page = groff.readAllStandardOutput().toStdString();
    EXPECT_NE(page.find("Ombry - a GPU-drawn terminal for Linux"), std::string::npos) << page;
    for (const auto& section : ProgramUsage::sections()) {
        EXPECT_NE(page.find(section.title), std::string::npos) << section.title;
        for (const auto& each : section.switches)
            EXPECT_NE(page.find(std::string(each.name)), std::string::npos) << each.name;
    }
    for (const auto& each : ProgramUsage::exitStatuses())
        EXPECT_NE(page.find(std::string(each.when.substr(0, 20))), std::string::npos) << each.when;
}
