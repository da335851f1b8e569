// Output trimming, numbering and pruning of the block journal, and a block's JSON form.
#include "OmbryLibrary/agent/BlockJournal.h"

#include <algorithm>
#include <limits>

#include "OmbryLibrary/agent/AgentRecordJSON.h"
#include "OmbryLibrary/remote/ReplacedUTF8.h"

namespace OmbryLibrary {
namespace {

using Json = nlohmann::json;

// Whether the line feed at this offset stands alone (a carriage return before it makes one
// character of the two).
bool isLineFeedCharacter(std::string_view text, std::size_t at) {
    // The index test keeps at - 1 from wrapping on the first byte.
    return text[at] == '\n' && (at == 0 || text[at - 1] != '\r');
}

// The last of at most two pieces of the text cut at line-feed characters, empty pieces neither
// counted nor kept; the whole text when it has no piece.
std::string_view lastPiece(std::string_view text) {
    // "ab\ncd\nef" gives "cd\nef": only the first piece goes, and later feeds stay in the result.
    // A text whose lines all end in "\r\n" has no cut point here and comes back whole.
    std::size_t start = 0;
    while (start < text.size() && isLineFeedCharacter(text, start)) ++start;
    if (start == text.size()) return text;
    for (std::size_t at = start; at < text.size(); ++at) {
        if (!isLineFeedCharacter(text, at)) continue;
        // A feed at the very end has no second piece after it, so the first piece is returned
        // without its feed: "ab\n" gives "ab".
        if (at + 1 < text.size()) return text.substr(at + 1);
        return text.substr(start, at - start);
    }
    return text.substr(start);
}

// Signed and unsigned numbers are separate in the JSON library, and is_number_integer is true for
// both. Fractions, even 3.0, and values above the signed 64-bit maximum give none.
std::optional<std::int64_t> integerOf(const Json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::int64_t(value.get<std::uint64_t>());
    return std::nullopt;
}

}  // namespace

// The times come from the system clock, which can be set back, so the result can be negative.
std::optional<double> BlockJournal::Block::duration() const {
    if (!finished) return std::nullopt;
    return std::chrono::duration<double>(*finished - started).count();
}

Json BlockJournal::Block::json() const {
    Json object = {{"index", index},
                   {"command", command},
                   {"started", AgentRecordJSON::timeStampJSON(started)},
                   {"output", output}};
    AgentRecordJSON::writeOptionalString(object, "directory", directory);
    // Left out when none, not written as null; fromJSON accepts either form.
    if (exitCode) object["exitCode"] = *exitCode;
    if (finished) object["finished"] = AgentRecordJSON::timeStampJSON(*finished);
    return object;
}

std::optional<BlockJournal::Block> BlockJournal::Block::fromJSON(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    Block block;
    const auto index = value.find("index");
    auto command = AgentRecordJSON::requiredString(value, "command");
    auto output = AgentRecordJSON::requiredString(value, "output");
    const auto started = AgentRecordJSON::requiredTimeStamp(value, "started");
    // Must stand before the index is read, as dereferencing the end iterator is undefined.
    if (index == value.end() || !command || !output || !started) return std::nullopt;
    const auto number = integerOf(*index);
    if (!number) return std::nullopt;
    block.index = *number;
    block.command = std::move(*command);
    block.output = std::move(*output);
    block.started = *started;
    if (!AgentRecordJSON::readOptionalString(value, "directory", block.directory))
        return std::nullopt;
    // Absent and null both mean no exit status. Anything else must fit 32 bits: 2147483648 refuses
    // the whole block, where a bare cast would store another number.
    if (const auto code = value.find("exitCode"); code != value.end() && !code->is_null()) {
        const auto exit = integerOf(*code);
        if (!exit || *exit < std::numeric_limits<std::int32_t>::min() ||
            *exit > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        block.exitCode = std::int32_t(*exit);
    }
    // A finish time that is present but unreadable refuses the block, so it does not pass for one
    // without a finish.
    if (const auto finish = value.find("finished"); finish != value.end() && !finish->is_null()) {
        block.finished = AgentRecordJSON::requiredTimeStamp(value, "finished");
        if (!block.finished) return std::nullopt;
    }
    return block;
}

BlockJournal& BlockJournal::shared() {
    static BlockJournal journal(sharedBlocksPerPane, sharedOutputBytes);
    return journal;
}

BlockJournal::BlockJournal(std::int64_t blocksPerPane, std::int64_t maximumOutputBytes)
    : blocksPerPane_(std::max(blocksPerPane, minimumBlocksPerPane)),
      maximumOutputBytes_(std::max(maximumOutputBytes, minimumOutputBytes)) {}

std::string BlockJournal::trimmedOutput(std::string_view output, std::int64_t maximumOutputBytes) {
    // The minimum is applied again because this function is public and static, so a caller can
    // reach it without the constructor's check.
    const auto limit = std::size_t(std::max(maximumOutputBytes, minimumOutputBytes));
    if (output.size() <= limit) return std::string(output);
    // The cut counts bytes and may split a character, so the tail goes through replacedUTF8 before
    // a line is sought in it. An output of 300 bytes with a limit of 256 loses its first 44 bytes,
    // then the rest of the line the cut fell in. The string needs a name because lastPiece returns
    // a view into it.
    const std::string tail = replacedUTF8(output.substr(output.size() - limit));
    std::string stored(droppedOutputMarker);
    stored += lastPiece(tail);
    return stored;
}

void BlockJournal::record(const std::string& pane, std::string command,
                          std::optional<std::string> directory,
                          std::optional<std::int32_t> exitCode, TimePoint started,
                          std::optional<TimePoint> finished, std::string_view output) {
    // Index 0 is a placeholder until the lock is held. The output is trimmed here, outside the
    // lock, so a large one does not hold up other panes.
    Block block{0,
                std::move(command),
                std::move(directory),
                exitCode,
                started,
                finished,
                trimmedOutput(output, maximumOutputBytes_)};
    state_.withLock([&](State& state) {
        // A new pane's counter starts at zero and is raised before use, so its first block is
        // number 1.
        auto& counter = state.counters[pane];
        block.index = ++counter;
        auto& list = state.panes[pane];
        list.push_back(std::move(block));
        const auto keep = std::size_t(blocksPerPane_);
        // Erases from the front, where the oldest blocks are. With 50 kept, the 51st block pushes
        // out number 1 and leaves 2 to 51; the counter is separate from the list, so pruning never
        // reuses a number.
        if (list.size() > keep) list.erase(list.begin(), list.end() - std::ptrdiff_t(keep));
    });
}

std::vector<BlockJournal::Block> BlockJournal::blocks(const std::string& pane) {
    return state_.withLock([&](State& state) {
        // Uses find, since indexing the map would add an empty entry for each unknown pane asked
        // about.
        const auto found = state.panes.find(pane);
        return found == state.panes.end() ? std::vector<Block>{} : found->second;
    });
}

void BlockJournal::forget(const std::string& pane) {
    state_.withLock([&](State& state) {
        state.panes.erase(pane);
        // Without this, a pane recorded again under the same name would carry on the old numbers
        // instead of starting at 1.
        state.counters.erase(pane);
    });
}

void BlockJournal::removeAll() {
    // The counters go along with the blocks, so every pane's numbering starts over.
    state_.withLock([](State& state) { state = State{}; });
}

}  // namespace OmbryLibrary
