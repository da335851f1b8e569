// The audit log's line format, masking, append with rotation and read-back.
#include "OmbryLibrary/agent/AuditLog.h"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "OmbryLibrary/agent/AgentFiles.h"
#include "OmbryLibrary/agent/StrictJSONObject.h"
#include "OmbryLibrary/ai/ModelInput.h"
#include "OmbryLibrary/json/OptionalMember.h"
#include "common/RawValueLookup.h"

namespace OmbryLibrary {
namespace {

using Json = nlohmann::json;
using Clock = std::chrono::system_clock;

// rawValue indexes this table by the enumerator's number, so the order must follow the declaration
// of Kind; two swapped names would file one kind under the other. The names are stored in the log,
// so changing one makes the lines already written with it undecodable.
constexpr std::array<std::string_view, 10> kindNames = {
    "mcpCall",  "approvalRequested", "approved",      "denied",      "expired",
    "executed", "agentEvent",        "hookInstalled", "hookRemoved", "tokenRevoked"};

// "2026-12-18T07:47:39Z": whole seconds in UTC.
std::string timeText(Clock::time_point time) {
    // The fraction of a second is dropped, so a record read back equals the appended one only if
    // its time was a whole second. 07:47:39.9 is written as 07:47:39.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", seconds);
}

// Does no bounds check of its own: from + count must lie within the text, which parsedTime ensures
// by checking the length first.
bool digitsAt(std::string_view text, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

int numberAt(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

// Only the form timeText writes, with a real calendar date.
std::optional<Clock::time_point> parsedTime(std::string_view text) {
    // The length test must come first, since the short circuit is what keeps the fixed indexes
    // after it within the text.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    if (!digitsAt(text, 0, 4) || !digitsAt(text, 5, 2) || !digitsAt(text, 8, 2) ||
        !digitsAt(text, 11, 2) || !digitsAt(text, 14, 2) || !digitsAt(text, 17, 2))
        return std::nullopt;
    // Digits alone do not make a date: 2026-02-30 passes every test above, and only ok() below
    // refuses it.
    const std::chrono::year_month_day date{std::chrono::year(numberAt(text, 0, 4)),
                                           std::chrono::month(unsigned(numberAt(text, 5, 2))),
                                           std::chrono::day(unsigned(numberAt(text, 8, 2)))};
    const int hour = numberAt(text, 11, 2), minute = numberAt(text, 14, 2),
              second = numberAt(text, 17, 2);
    // The ranges are strict, so hour 24 and a leap second written as 60 are both refused.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
}

// Redaction comes before the cut, so it sees the whole text and not one already broken off at the
// limit.
std::string maskedText(std::string_view text) {
    return ModelInput(ModelInput::redactedLines(text), AuditLog::maximumTextCharacters, false).text;
}

void maskOptional(std::optional<std::string>& text) {
    if (text) text = maskedText(*text);
}

void putOptional(Json& object, const char* key, const std::optional<std::string>& value) {
    if (value) object[key] = *value;
}

void putOptional(Json& object, const char* key, const std::optional<std::int64_t>& value) {
    if (value) object[key] = *value;
}

using JSONMembers::WrongType;

std::optional<std::string> optionalString(const Json& object, const char* key) {
    const Json* value = JSONMembers::member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw WrongType{};
    return value->get<std::string>();
}

// The JSON library keeps non-negative numbers as unsigned and negative ones as signed, so each
// needs its own branch. 9223372036854775808, one past the signed maximum, throws here; a plain
// conversion would turn it negative.
std::optional<std::int64_t> optionalInteger(const Json& object, const char* key) {
    const Json* value = JSONMembers::member(object, key);
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<std::int64_t>::max())) throw WrongType{};
        return std::int64_t(number);
    }
    if (!value->is_number_integer()) throw WrongType{};
    return value->get<std::int64_t>();
}

// A missing member and one of the wrong type end in the same exception, which decodedLine turns
// into no record.
std::string requiredString(const Json& object, const char* key) {
    auto value = optionalString(object, key);
    if (!value) throw WrongType{};
    return std::move(*value);
}

}  // namespace

std::string_view AuditLog::Record::rawValue(Kind kind) {
    return kindNames[static_cast<std::size_t>(kind)];
}

// Goes through rawValue as writing does, so one table serves both directions. An unknown name
// gives none.
std::optional<AuditLog::Record::Kind> AuditLog::Record::kindWithRawValue(std::string_view raw) {
    return OmbryCommon::caseWithRawValue(allKinds, raw, &Record::rawValue);
}

AuditLog& AuditLog::shared() {
    static AuditLog log(defaultURL(), sharedMaximumBytes);
    return log;
}

const std::filesystem::path& AuditLog::defaultURL() {
    static const std::filesystem::path url = AgentFiles::dataFolder() / "Audit" / "agents.jsonl";
    return url;
}

AuditLog::AuditLog(std::filesystem::path url, std::int64_t maximumBytes)
    : url_(std::move(url)), maximumBytes_(std::max(maximumBytes, minimumBytes)) {}

// The suffix is added to the whole name, not put in place of the extension, and the result stays
// in the same folder, so the rename in write never crosses file systems.
std::filesystem::path AuditLog::rotatedURL() const {
    return std::filesystem::path(url_.string() + ".1");
}

// encodedLine writes whatever it is given, so a new member that can hold free text must be masked
// here before it reaches the disk.
AuditLog::Record AuditLog::masked(const Record& record) {
    Record copy = record;
    copy.actor = maskedText(copy.actor);
    maskOptional(copy.tool);
    maskOptional(copy.command);
    maskOptional(copy.detail);
    return copy;
}

// The order of these assignments does not matter, because the JSON object sorts its keys itself.
std::optional<std::string> AuditLog::encodedLine(const Record& record) {
    Json object = Json::object();
    object["time"] = timeText(record.time);
    object["kind"] = std::string(Record::rawValue(record.kind));
    object["actor"] = record.actor;
    putOptional(object, "pane", record.pane);
    putOptional(object, "tool", record.tool);
    putOptional(object, "command", record.command);
    putOptional(object, "risk", record.risk);
    putOptional(object, "origin", record.origin);
    putOptional(object, "detail", record.detail);
    putOptional(object, "durationMS", record.durationMS);
    putOptional(object, "bytes", record.bytes);
    return StrictJSONObject::writeCompact(object);
}

// Any member that fails ends the whole line: the exception leaves the half-filled record behind,
// so a caller never sees one with some members missing because of a type error.
std::optional<AuditLog::Record> AuditLog::decodedLine(std::string_view line) {
    const auto document = StrictJSONObject::readDocument(line);
    if (!document || !document->is_object()) return std::nullopt;
    try {
        Record record;
        const auto time = parsedTime(requiredString(*document, "time"));
        const auto kind = Record::kindWithRawValue(requiredString(*document, "kind"));
        // A kind without a name in the table drops the line as well, so a log holding kinds this
        // build does not know stays readable apart from those lines.
        if (!time || !kind) return std::nullopt;
        record.time = *time;
        record.kind = *kind;
        record.actor = requiredString(*document, "actor");
        record.pane = optionalString(*document, "pane");
        record.tool = optionalString(*document, "tool");
        record.command = optionalString(*document, "command");
        record.risk = optionalString(*document, "risk");
        record.origin = optionalString(*document, "origin");
        record.detail = optionalString(*document, "detail");
        record.durationMS = optionalInteger(*document, "durationMS");
        record.bytes = optionalInteger(*document, "bytes");
        return record;
    } catch (const WrongType&) {
        return std::nullopt;
    }
}

void AuditLog::append(const Record& record) {
    auto line = encodedLine(masked(record));
    if (!line) return;
    // The line feed joins the text before the write, so both go out in the same call and no other
    // process can put its line between them.
    line->push_back('\n');
    lock_.withLock([&](auto&) { write(*line); });
}

// Must run under lock_, as append calls it: the size check, the rotation and the write belong
// together, or two threads could both decide to rotate.
void AuditLog::write(std::string_view line) {
    (void)AgentFiles::makePrivateFolders(url_.parent_path());
    struct stat status {};
    // With a limit of 1024 and a file of 1000 bytes, a line of 24 still fits, while one of 25
    // rotates first. When lstat fails, as for a file not made yet, there is nothing to rotate and
    // the open below creates it.
    if (::lstat(url_.c_str(), &status) == 0 &&
        std::int64_t(status.st_size) + std::int64_t(line.size()) > maximumBytes_) {
        // The former rotated file is deleted to make room, so records older than two generations
        // are gone for good.
        const auto rotated = rotatedURL();
        (void)::unlink(rotated.c_str());
        (void)::rename(url_.c_str(), rotated.c_str());
    }
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_APPEND puts each write at the end
    // even when another process has just added a line. The mode here counts only for a newly
    // created file, hence the fchmod for one that already exists.
    const int descriptor =
        ::open(url_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) return;
    (void)::fchmod(descriptor, 0600);
    // One call, so a concurrent appender's line never lands inside this one.
    (void)!::write(descriptor, line.data(), line.size());
    ::close(descriptor);
}

// None means the file could not be opened, is not a regular file or failed while being read; an
// empty file gives an empty string.
std::optional<std::string> AuditLog::readWhole(const std::filesystem::path& file) {
    return lock_.withLock([&](auto&) -> std::optional<std::string> {
        // Non-blocking, and only a regular file: a FIFO at the path must not hang the reader.
        const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) return std::nullopt;
        struct stat status {};
        std::optional<std::string> bytes;
        // The type is asked of the open descriptor, not of the path, so the file tested is the one
        // that is read.
        if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
            bytes.emplace();
            char buffer[65536];
            ssize_t count = 0;
            while ((count = ::read(descriptor, buffer, sizeof buffer)) > 0)
                bytes->append(buffer, std::size_t(count));
            // A read that fails midway discards what came before it, so a partial file is never
            // taken for the whole.
            if (count < 0) bytes.reset();
        }
        ::close(descriptor);
        return bytes;
    });
}

std::vector<AuditLog::Record> AuditLog::recent(std::int64_t limit) {
    std::vector<Record> result;
    if (limit <= 0) return result;
    // The rotated file holds the older records, so it comes second, and it is not read at all when
    // the current one already fills the limit.
    for (const auto& file : {url_, rotatedURL()}) {
        const auto bytes = readWhole(file);
        if (!bytes) continue;
        std::string_view rest(*bytes);
        while (!rest.empty()) {
            // Cuts lines off the end. For "a\nb\n" the first round finds the final feed and an
            // empty line, which is skipped, the second yields "b", and the third finds no feed,
            // yields "a" and empties the rest. The loop condition keeps size() - 1 from wrapping.
            const auto feed = rest.rfind('\n', rest.size() - 1);
            const std::size_t start = feed == std::string_view::npos ? 0 : feed + 1;
            const auto line = rest.substr(start);
            rest = rest.substr(0, feed == std::string_view::npos ? 0 : feed);
            if (line.empty()) continue;
            // Only decoded records count towards the limit, so damaged lines do not shorten the
            // result while older good ones remain.
            if (auto record = decodedLine(line)) result.push_back(std::move(*record));
            if (std::int64_t(result.size()) >= limit) return result;
        }
    }
    return result;
}

}  // namespace OmbryLibrary
