// The audit log on real files: its folder and modes, the line format, masking, rotation at the
// byte limit, the refused symbolic link, appends from two processes and the read-back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "OmbryLibrary/agent/AuditLog.h"
#include "OmbryLibrary/ai/ModelInput.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary {
namespace {

using Testing::contentsOf;
using Testing::writeFile;
using Record = AuditLog::Record;
using Kind = Record::Kind;

const auto when = std::chrono::sys_days(std::chrono::year(2026) / 12 / 18) + std::chrono::hours(7) +
                  std::chrono::minutes(47) + std::chrono::seconds(39);

Record minimal(std::string actor = "claude", Kind kind = Kind::mcpCall) {
    Record record;
    record.time = when;
    record.kind = kind;
    record.actor = std::move(actor);
    return record;
}

unsigned modeOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

std::vector<std::string> linesOf(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(contentsOf(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A record whose line, line feed included, is exactly `bytes` long.
Record recordOfLineLength(std::size_t bytes, const std::string& actor = "") {
    const auto base = AuditLog::encodedLine(minimal(actor))->size() + 1;
    Record record = minimal(actor);
    record.pane = std::string(bytes - base - std::string(",\"pane\":\"\"").size(), 'p');
    EXPECT_EQ(AuditLog::encodedLine(record)->size() + 1, bytes);
    return record;
}

class AuditLogTest : public ::testing::Test {
  protected:
    Testing::TemporaryFolder home;
    std::filesystem::path url = home.path / "Ombry" / "Audit" / "agents.jsonl";
};

TEST_F(AuditLogTest, FirstAppendMakesPrivateFoldersAndFile) {
    AuditLog log(url, 5'000'000);
    log.append(minimal());
    EXPECT_EQ(modeOf(home.path / "Ombry"), 0700u);
    EXPECT_EQ(modeOf(home.path / "Ombry" / "Audit"), 0700u);
    EXPECT_EQ(modeOf(url), 0600u);
    EXPECT_EQ(contentsOf(url),
              "{\"actor\":\"claude\",\"kind\":\"mcpCall\",\"time\":\"2026-12-18T07:47:39Z\"}\n");
}

TEST_F(AuditLogTest, ExistingFileIsMadePrivate) {
    writeFile(url, "");
    ::chmod(url.c_str(), 0644);
    AuditLog(url, 5'000'000).append(minimal());
    EXPECT_EQ(modeOf(url), 0600u);
}

TEST_F(AuditLogTest, FullRecordKeysSortedSlashKeptAndReadBack) {
    Record record = minimal("codex", Kind::executed);
    record.time += std::chrono::milliseconds(750);  // written in whole seconds
    record.pane = "pane/1";
    record.tool = "read";
    record.command = "ls /tmp";
    record.risk = "low";
    record.origin = "mcp";
    record.detail = "ok";
    record.durationMS = 12;
    record.bytes = 9'007'199'254'740'993;
    const auto line = AuditLog::encodedLine(record);
    ASSERT_TRUE(line);
    EXPECT_EQ(
        *line,
        "{\"actor\":\"codex\",\"bytes\":9007199254740993,\"command\":\"ls /tmp\",\"detail\":\"ok\","
        "\"durationMS\":12,\"kind\":\"executed\",\"origin\":\"mcp\",\"pane\":\"pane/1\","
        "\"risk\":\"low\",\"time\":\"2026-12-18T07:47:39Z\",\"tool\":\"read\"}");
    record.time = when;
    EXPECT_EQ(AuditLog::decodedLine(*line), record);
    for (const auto kind : Record::allKinds) {
        EXPECT_EQ(AuditLog::decodedLine(*AuditLog::encodedLine(minimal("a", kind)))->kind, kind);
    }
}

TEST_F(AuditLogTest, LinesThatDoNotDecode) {
    const std::vector<std::string> lines = {
        "{\"actor\":\"a\",\"kind\":\"mcpCall\",\"time\":\"2026-12-18T07:47:39.5Z\"}",
        "{\"actor\":\"a\",\"kind\":\"mcpCall\",\"time\":\"2026-12-18T07:47:39+00:00\"}",
        "{\"actor\":\"a\",\"kind\":\"mcpCall\",\"time\":\"2026-02-30T07:47:39Z\"}",
        "{\"actor\":\"a\",\"kind\":\"launched\",\"time\":\"2026-12-18T07:47:39Z\"}",
        "{\"kind\":\"mcpCall\",\"time\":\"2026-12-18T07:47:39Z\"}",
        "{\"actor\":\"a\",\"kind\":\"mcpCall\",\"time\":\"2026-12-18T07:47:39Z\",\"bytes\":\"1\"}",
        "{\"actor\":\"a\",\"kind\":\"mcpCall\",\"time\":\"2026-12-18T07:47:39Z\",\"bytes\":1.5}",
        "{\"actor\":\"a\",\"kind\":\"mcpCall\",\"time\":\"2026-12-18T07:47:39Z\",\"pane\":7}",
        "{\"actor\":\"a\",\"kind\":\"mcpCall\",\"time\":\"2026-12-18T07:47:39Z\",\"actor\":\"b\"}",
        "{\"actor\":\"a\",\"kind\":\"mcpCall\"",
        "[]",
    };
    for (const auto& line : lines) EXPECT_FALSE(AuditLog::decodedLine(line)) << line;
    // Null stands for an absent optional member.
    EXPECT_EQ(AuditLog::decodedLine("{\"actor\":\"a\",\"kind\":\"mcpCall\",\"time\":\"2026-12-"
                                    "18T07:47:39Z\",\"pane\":null}"),
              minimal("a"));
}

TEST_F(AuditLogTest, FreeTextsAreMaskedAndCut) {
    const std::string longLine(3000, 'x');
    std::string thirtyLines;
    for (int i = 0; i < 30; ++i)
        thirtyLines += (i ? "\n" : "") + std::string(100, char('a' + i % 26));
    const std::string key =
        "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n"
        "-----END OPENSSH PRIVATE KEY-----";
    const std::string token = "ghp_" + std::string(36, 'Z');

    Record record = minimal("agent " + token);
    record.command = longLine;
    record.tool = thirtyLines;
    record.detail = key;
    record.pane = longLine;
    record.origin = token;
    const Record original = record;
    AuditLog log(url, 5'000'000);
    log.append(record);
    EXPECT_EQ(record, original);  // the caller's record is untouched

    const auto read = log.recent(1);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].actor, "agent " + std::string(ModelInput::maskToken));
    EXPECT_EQ(read[0].command, "[long line omitted]");
    EXPECT_EQ(thirtyLines.size(), 3029u);
    EXPECT_EQ(read[0].tool, thirtyLines.substr(0, 2000));
    EXPECT_EQ(read[0].detail, "[private key withheld]");
    EXPECT_EQ(read[0].pane, longLine);  // written unchanged
    EXPECT_EQ(read[0].origin, token);   // written unchanged
    EXPECT_EQ(contentsOf(url).find(token + " "), std::string::npos);
}

TEST_F(AuditLogTest, RotationAtTheByteLimit) {
    AuditLog log(url, 1024);
    const std::string older = "older rotated file\n";
    writeFile(log.rotatedURL(), older);
    const std::string existing(599, 'e');
    const struct {
        std::size_t lineBytes;
        bool rotates;
    } cases[] = {{500, true}, {425, true}, {424, false}};
    for (const auto& each : cases) {
        writeFile(url, existing + "\n");
        writeFile(log.rotatedURL(), older);
        log.append(recordOfLineLength(each.lineBytes));
        if (each.rotates) {
            EXPECT_EQ(contentsOf(log.rotatedURL()), existing + "\n") << each.lineBytes;
            EXPECT_EQ(std::filesystem::file_size(url), each.lineBytes);
        } else {
            EXPECT_EQ(contentsOf(log.rotatedURL()), older);
            EXPECT_EQ(std::filesystem::file_size(url), 1024u);
        }
    }
}

TEST_F(AuditLogTest, OversizedLineIsWrittenAfterRotatingEvenAnEmptyFile) {
    AuditLog log(url, 1024);
    writeFile(url, "");
    log.append(recordOfLineLength(1500));
    EXPECT_TRUE(std::filesystem::exists(log.rotatedURL()));
    EXPECT_EQ(std::filesystem::file_size(log.rotatedURL()), 0u);
    EXPECT_EQ(std::filesystem::file_size(url), 1500u);
}

TEST_F(AuditLogTest, SymbolicLinkIsNeverWrittenThrough) {
    const auto target = home.path / "elsewhere";
    writeFile(target, "");
    std::filesystem::create_directories(url.parent_path());
    std::filesystem::create_symlink(target, url);
    AuditLog log(url, 5'000'000);
    log.append(minimal());
    EXPECT_EQ(contentsOf(target), "");
    EXPECT_TRUE(std::filesystem::is_symlink(url));
}

TEST_F(AuditLogTest, LimitIsRaisedTo1024) {
    EXPECT_EQ(AuditLog(url, 10).maximumBytes(), 1024);
    EXPECT_EQ(AuditLog(url, -5).maximumBytes(), 1024);
    EXPECT_EQ(AuditLog(url, 4096).maximumBytes(), 4096);
    EXPECT_EQ(AuditLog::shared().maximumBytes(), 5'000'000);
    EXPECT_EQ(AuditLog::defaultURL().filename(), "agents.jsonl");
    EXPECT_EQ(AuditLog::defaultURL().parent_path().filename(), "Audit");
}

TEST_F(AuditLogTest, RecentIsNewestFirstAcrossBothFilesSkippingDamagedLines) {
    AuditLog log(url, 5'000'000);
    std::string rotated, current;
    for (int i = 1; i <= 5; ++i)
        rotated += *AuditLog::encodedLine(minimal("r" + std::to_string(i))) + "\n";
    current += *AuditLog::encodedLine(minimal("c1")) + "\n";
    current += "{\"actor\":\"broken\",\n";
    current += *AuditLog::encodedLine(minimal("c2")) + "\n\n";
    current += "{\"actor\":\"x\",\"kind\":\"unknownKind\",\"time\":\"2026-12-18T07:47:39Z\"}\n";
    current += *AuditLog::encodedLine(minimal("c3")) + "\n";
    writeFile(url, current);
    writeFile(log.rotatedURL(), rotated);

    const auto actors = [](const std::vector<Record>& records) {
        std::vector<std::string> names;
        for (const auto& record : records) names.push_back(record.actor);
        return names;
    };
    EXPECT_EQ(actors(log.recent(5)), (std::vector<std::string>{"c3", "c2", "c1", "r5", "r4"}));
    EXPECT_EQ(actors(log.recent(100)),
              (std::vector<std::string>{"c3", "c2", "c1", "r5", "r4", "r3", "r2", "r1"}));
    EXPECT_EQ(actors(log.recent(1)), (std::vector<std::string>{"c3"}));
    EXPECT_TRUE(log.recent(0).empty());
    EXPECT_TRUE(log.recent(-3).empty());
    std::filesystem::remove(url);
    EXPECT_EQ(actors(log.recent(2)), (std::vector<std::string>{"r5", "r4"}));
}

TEST_F(AuditLogTest, FIFOIsSkippedWithoutHanging) {
    std::filesystem::create_directories(url.parent_path());
    ASSERT_EQ(::mkfifo(url.c_str(), 0600), 0);
    AuditLog log(url, 5'000'000);
    writeFile(log.rotatedURL(), *AuditLog::encodedLine(minimal("r")) + "\n");
    ASSERT_EQ(log.recent(5).size(), 1u);
}

TEST_F(AuditLogTest, TwoProcessesAppendingKeepEveryLineWhole) {
    constexpr int linesEach = 400;
    const std::string padding(300, 'z');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    const std::string who = child == 0 ? "child" : "parent";
    {
        AuditLog log(url, 1'000'000'000);
        for (int i = 0; i < linesEach; ++i) {
            Record record = minimal(who);
            record.detail = padding + std::to_string(i);
            log.append(record);
        }
    }
    if (child == 0) ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const auto lines = linesOf(url);
    ASSERT_EQ(lines.size(), std::size_t(2 * linesEach));
    std::map<std::string, int> perActor;
    for (const auto& line : lines) {
        const auto record = AuditLog::decodedLine(line);
        ASSERT_TRUE(record) << line;
        ++perActor[record->actor];
    }
    EXPECT_EQ(perActor["child"], linesEach);
    EXPECT_EQ(perActor["parent"], linesEach);
}

}  // namespace
}  // namespace OmbryLibrary
