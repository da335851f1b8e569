// The export snapshot: exact bytes, the limits in their order, redaction, and a 50,000-entry file
// read back by Python's JSON reader.
#include <gtest/gtest.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>

#include "OmbryLibrary/history/HistoryExport.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "privacy/redaction/Redactor.h"

namespace OmbryLibrary {
namespace {

namespace Export = HistoryExport;
using Export::FailureCase;

// 2024-05-01T10:20:30Z, as seconds since 2001.
constexpr double mayFirst = 1'714'558'830.0 - HistoryEntry::unixEpochOffset;

HistoryEntry entryAt(std::string command, double startedAt = mayFirst) {
    HistoryEntry entry;
    entry.command = std::move(command);
    entry.startedAt = startedAt;
    return entry;
}

HistoryEntry fullEntry() {
    HistoryEntry entry = entryAt("echo \"a/b\"\\\t\n\x01\x7f caf\u00e9 \U0001F680");
    entry.startedAt = mayFirst + 0.25;
    entry.cwd = "/Users/me/src";
    entry.repoRoot = "/Users/me";
    entry.gitBranch = "main";
    entry.exitCode = -2;
    entry.duration = 2;
    entry.session = "S-1";
    entry.host = "mac\b\f\r";
    entry.source = HistoryEntry::Source::zsh;
    return entry;
}

Export::Options allOptions() {
    return {true, true, true, true};
}

FailureCase failureOf(const std::vector<HistoryEntry>& entries, const Export::Options& options) {
    try {
        Export::snapshot(entries, options);
    } catch (const Export::Failure& failure) {
        return failure.failureCase();
    }
    ADD_FAILURE() << "exported";
    return FailureCase::invalidEntry;
}

TEST(HistoryExportTest, emptyExportIsTwentyNineBytes) {
    const auto snapshot = Export::snapshot({}, allOptions());
    EXPECT_EQ(snapshot.data, "{\"version\":1,\"entries\":[\n\n]}\n");
    EXPECT_EQ(snapshot.data.size(), 29u);
    EXPECT_EQ(snapshot.count, 0);
}

TEST(HistoryExportTest, exactLayout) {
    const std::vector<HistoryEntry> entries = {fullEntry(), entryAt("ls")};
    const std::string fullCommand = R"("command":"echo \"a\/b\"\\\t\n\u0001)"
                                    "\x7f caf\u00e9 \U0001F680\"";
    const auto bare = Export::snapshot(entries, {});
    EXPECT_EQ(bare.count, 2);
    EXPECT_EQ(
        bare.data,
        "{\"version\":1,\"entries\":[\n"
        "{" +
            fullCommand +
            R"(,"duration":2,"exitCode":-2,"source":"zsh","startedAt":"2024-05-01T10:20:30Z","startedAtEpoch":1714558830.25},)"
            "\n"
            R"({"command":"ls","source":"ombry","startedAt":"2024-05-01T10:20:30Z","startedAtEpoch":1714558830})"
            "\n]}\n");
    const auto full = Export::snapshot({fullEntry()}, allOptions());
    EXPECT_EQ(
        full.data,
        "{\"version\":1,\"entries\":[\n"
        "{" +
            fullCommand +
            R"(,"cwd":"\/Users\/me\/src","duration":2,"exitCode":-2,"gitBranch":"main","host":"mac\b\f\r","repoRoot":"\/Users\/me","session":"S-1","source":"zsh","startedAt":"2024-05-01T10:20:30Z","startedAtEpoch":1714558830.25})"
            "\n]}\n");
    // Each option keeps its own members only.
    struct Case {
        Export::Options options;
        std::vector<const char*> present;
    };
    const Case cases[] = {
        {{true, false, false, false}, {"\"cwd\""}},
        {{false, true, false, false}, {"\"repoRoot\"", "\"gitBranch\""}},
        {{false, false, true, false}, {"\"host\""}},
        {{false, false, false, true}, {"\"session\""}},
    };
    for (const auto& test : cases) {
        const auto data = Export::snapshot({fullEntry()}, test.options).data;
        for (const char* member :
             {"\"cwd\"", "\"repoRoot\"", "\"gitBranch\"", "\"host\"", "\"session\""}) {
            const bool expected =
                std::find_if(test.present.begin(), test.present.end(), [&](const char* kept) {
                    return std::string_view(kept) == member;
                }) != test.present.end();
            EXPECT_EQ(data.find(member) != std::string::npos, expected) << member;
        }
    }
}

TEST(HistoryExportTest, timesBeforeNineteenSeventyAndFractionsRoundDown) {
    HistoryEntry entry = entryAt("x", HistoryEntry::fromUnix(-0.5));
    entry.duration = 0.1;
    const auto data = Export::snapshot({entry}, {}).data;
    EXPECT_NE(data.find(R"("duration":0.1,)"), std::string::npos) << data;
    EXPECT_NE(data.find(R"("startedAt":"1969-12-31T23:59:59Z","startedAtEpoch":-0.5})"),
              std::string::npos)
        << data;
}

TEST(HistoryExportTest, secretsAndLongTextsAreHidden) {
    HistoryEntry entry =
        entryAt("export GITHUB_TOKEN=ghp_abcdefghijklmnopqrstuvwxyz0123 && git push");
    entry.cwd = "/srv/AKIAABCDEFGHIJKLMNOP/data";
    entry.host = std::string(20'000, 'h');
    const auto data =
        Export::snapshot({entry, entryAt(std::string(20'000, 'c'))}, allOptions()).data;
    EXPECT_EQ(data.find("ghp_"), std::string::npos);
    EXPECT_EQ(data.find("AKIA"), std::string::npos);
    EXPECT_NE(data.find(R"("command":"export GITHUB_TOKEN=[REDACTED] && git push")"),
              std::string::npos)
        << data;
    EXPECT_NE(data.find(R"("cwd":"\/srv\/[REDACTED]\/data")"), std::string::npos) << data;
    EXPECT_NE(data.find(R"("host":"[content hidden: preview limit]")"), std::string::npos);
    EXPECT_NE(data.find(R"("command":"[content hidden: preview limit]")"), std::string::npos);
}

TEST(HistoryExportTest, limitsInTheirOrder) {
    std::vector<HistoryEntry> tooMany(Export::maximumEntries + 1, entryAt("ls"));
    tooMany.back().startedAt = std::nan("");  // the count is tested before anything else
    EXPECT_EQ(failureOf(tooMany, {}), FailureCase::tooManyEntries);
    tooMany.pop_back();
    EXPECT_EQ(Export::snapshot(tooMany, {}).count, 50'000);

    // Six text fields over 32 MiB fail even though no option keeps the large ones, and before
    // the invalid time of the same entry is looked at.
    HistoryEntry large = entryAt("x");
    large.session = std::string(Export::maximumSourceBytes / 3, 's');
    std::vector<HistoryEntry> tooLarge(3, large);
    tooLarge.back().startedAt = std::nan("");
    tooLarge.back().session->pop_back();
    tooLarge.back().command = "xy";
    EXPECT_EQ(failureOf(tooLarge, {}), FailureCase::tooLarge);
    tooLarge.back().command = "x";
    EXPECT_EQ(failureOf(tooLarge, {}), FailureCase::invalidEntry);  // exactly 32 MiB is fine

    HistoryEntry infinite = entryAt("x");
    infinite.duration = INFINITY;
    HistoryEntry infiniteStart = entryAt("x", -INFINITY);
    HistoryEntry unwritableYear = entryAt("x", 1e15);
    for (const auto& invalid :
         {entryAt("x", std::nan("")), infinite, infiniteStart, unwritableYear})
        EXPECT_EQ(failureOf({entryAt("ok"), invalid}, {}), FailureCase::invalidEntry);
}

TEST(HistoryExportTest, fileBudgetCountsSeparatorsAndTrailer) {
    // Entry lines of a known overhead, so the whole file ends exactly at the budget.
    constexpr std::size_t length = 16'000;
    const std::size_t overhead =
        Export::snapshot({entryAt(std::string(length, 'a'))}, {}).data.size() - 29 - length;
    std::vector<HistoryEntry> entries;
    std::size_t last = 0;
    for (std::size_t count = 1;; ++count) {
        const std::size_t fixed = Export::header.size() + Export::trailer.size() +
                                  Export::separator.size() * (count - 1) +
                                  (count - 1) * (length + overhead) + overhead;
        ASSERT_LE(fixed, Export::maximumFileBytes);
        const std::size_t rest = Export::maximumFileBytes - fixed;
        if (rest <= static_cast<std::size_t>(TermPrivacy::Redactor::defaultPreviewLimit)) {
            entries.assign(count - 1, entryAt(std::string(length, 'a')));
            last = rest;
            break;
        }
    }
    entries.push_back(entryAt(std::string(last, 'a')));
    const auto exact = Export::snapshot(entries, {});
    EXPECT_EQ(exact.data.size(), Export::maximumFileBytes);
    entries.back().command += 'a';
    EXPECT_EQ(failureOf(entries, {}), FailureCase::tooLarge);
}

// Texts of arbitrary bytes (invalid UTF-8, controls, quotes) still give a file every JSON reader
// takes, one line per entry.
TEST(HistoryExportTest, arbitraryBytesStayValidJSON) {
    std::mt19937 random(7);
    std::vector<HistoryEntry> entries;
    for (int index = 0; index < 500; ++index) {
        std::string bytes;
        for (std::size_t at = random() % 200; at > 0; --at)
            bytes.push_back(static_cast<char>(random() % 256));
        HistoryEntry entry = entryAt(bytes);
        entry.cwd = bytes;
        entry.host = bytes;
        entries.push_back(std::move(entry));
    }
    const auto snapshot = Export::snapshot(entries, allOptions());
    const auto read = nlohmann::json::parse(snapshot.data);
    EXPECT_EQ(read.at("entries").size(), entries.size());
    EXPECT_EQ(std::count(snapshot.data.begin(), snapshot.data.end(), '\n'), 502);
}

TEST(HistoryExportTest, previewReplacesInvalidBytes) {
    // Each byte that starts no valid sequence becomes one U+FFFD.
    EXPECT_EQ(Export::previewText("ok \xff\xfe caf\xc3\xa9 \xe2\x82"),
              "ok \uFFFD\uFFFD caf\u00e9 \uFFFD\uFFFD");
    EXPECT_EQ(Export::previewText(""), "");
}

// Words and paths like a developer's shell history, the same every run.
std::vector<HistoryEntry> realLookingHistory(std::size_t count) {
    static const char* commands[] = {
        "git status",
        "git commit -m \"fix: handle \\\"quoted\\\" paths\"",
        "ls -la ~/Projects",
        "cd /var/log && tail -f syslog",
        "docker compose up -d",
        "kubectl get pods --all-namespaces",
        "curl -H 'Authorization: Bearer abcdefghijklmnop1234' https://api.example.com/v1",
        "export AWS_SECRET_ACCESS_KEY=wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
        "mysql --password=hunter2 -u root",
        "printf 'a\\tb\\n'",
        "echo caf\u00e9 na\u00efve \u65e5\u672c",
        "python3 -c 'print(1)'\nprint(2)",
        "vim r\u00e9sum\u00e9.txt",
        "grep -rn TODO src/ | wc -l",
        "ssh deploy@prod-01 'sudo systemctl restart nginx'",
        "make -j8 test",
        "\U0001F680 launch",
    };
    static const char* folders[] = {"/home/me", "/home/me/src/ombry", "/tmp",
                                    "/",        "/home/me/caf\u00e9", "/srv/www/html"};
    std::mt19937 random(2024);
    std::vector<HistoryEntry> entries;
    double time = mayFirst - 200'000'000.0;
    for (std::size_t index = 0; index < count; ++index) {
        HistoryEntry entry;
        entry.command =
            std::string(commands[random() % std::size(commands)]) + " #" + std::to_string(index);
        time += (random() % 100'000) / 997.0;
        entry.startedAt = time;
        if (random() % 4) entry.cwd = folders[random() % std::size(folders)];
        if (random() % 3 == 0) {
            entry.repoRoot = "/home/me/src/ombry";
            entry.gitBranch = random() % 2 ? "main" : "feature/\"quoted\"";
        }
        if (random() % 5) entry.exitCode = static_cast<std::int32_t>(random() % 3) - 1;
        if (random() % 5) entry.duration = (random() % 1'000'000) / 1000.0;
        if (random() % 2) entry.session = "session-" + std::to_string(random() % 50);
        if (random() % 2) entry.host = random() % 2 ? "laptop.local" : "prod-01";
        entry.source = static_cast<HistoryEntry::Source>(random() % 4);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string utcText(double unixSeconds) {
    const auto whole = static_cast<time_t>(std::floor(unixSeconds));
    struct tm parts {};
    ::gmtime_r(&whole, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

TEST(HistoryExportTest, fiftyThousandEntriesReadBackByPython) {
    const auto entries = realLookingHistory(Export::maximumEntries);
    const Export::Options options{true, true, false, true};
    const auto snapshot = Export::snapshot(entries, options);
    ASSERT_EQ(snapshot.count, 50'000);
    Testing::TemporaryFolder folder("ombry-history-export");
    const auto file = folder.path / "export.json";
    const auto pretty = folder.path / "pretty.json";
    std::ofstream(file, std::ios::binary) << snapshot.data;
    const std::string command =
        "python3 -m json.tool '" + file.string() + "' '" + pretty.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const auto read = nlohmann::json::parse(Testing::contentsOf(pretty));
    ASSERT_EQ(read.size(), 2u);
    ASSERT_EQ(read.at("version"), 1);
    const auto& exported = read.at("entries");
    ASSERT_EQ(exported.size(), entries.size());
    const auto redacted = [](const std::string& text) {
        return TermPrivacy::Redactor::redactedPreview(text);
    };
    std::size_t hidden = 0;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const HistoryEntry& entry = entries[index];
        const auto& member = exported[index];
        nlohmann::json expected = {{"command", redacted(entry.command)},
                                   {"source", rawValue(entry.source)},
                                   {"startedAt", utcText(entry.startedAtUnix())},
                                   {"startedAtEpoch", entry.startedAtUnix()}};
        if (entry.cwd) expected["cwd"] = redacted(*entry.cwd);
        if (entry.repoRoot) expected["repoRoot"] = redacted(*entry.repoRoot);
        if (entry.gitBranch) expected["gitBranch"] = redacted(*entry.gitBranch);
        if (entry.session) expected["session"] = redacted(*entry.session);
        if (entry.exitCode) expected["exitCode"] = *entry.exitCode;
        if (entry.duration) expected["duration"] = *entry.duration;
        ASSERT_EQ(member, expected) << index;
        ASSERT_EQ(member.at("startedAtEpoch").get<double>(), entry.startedAtUnix()) << index;
        hidden += member.at("command").get<std::string>().find("[REDACTED]") != std::string::npos;
    }
    EXPECT_GT(hidden, 5'000u);
    for (const char* secret : {"hunter2", "wJalrXUtnFEMI", "abcdefghijklmnop1234"})
        EXPECT_EQ(snapshot.data.find(secret), std::string::npos) << secret;
    EXPECT_EQ(snapshot.data.find("laptop.local"), std::string::npos);
}

}  // namespace
}  // namespace OmbryLibrary
