/*
 * Turns a collected OSC into the single command the parser stores, and returns a pointer to it, or
 * null when there is none. `end` sorts by terminator and collection state, `endNumber` by OSC
 * number, and the sub-parsers read the payload. Most results are stored through `produce`, while
 * the two colour paths build theirs in place with memory from `resource_`. A new result overwrites
 * the previous one, so a caller must be done with a command before it calls `reset` or `end`
 * again.
 */
#include "osc/OscCommandParser.h"

#include <charconv>
#include <new>

#include "osc/Osc1337.h"
#include "osc/OscAgentStatus.h"
#include "osc/OscClipboard.h"
#include "osc/OscConEmu.h"
#include "osc/OscDragAndDrop.h"
#include "osc/OscHierarchicalContext.h"
#include "osc/OscHyperlink.h"
#include "osc/OscKittyClipboard.h"
#include "osc/OscNotification.h"
#include "osc/OscSemanticPrompt.h"
#include "osc/OscTextSizing.h"

namespace zaririrovi {
namespace {

// Moves a sub-parser's result, whichever alternative it holds, into the command data.
template <typename... Alternatives>
OscCommandData toCommandData(std::variant<Alternatives...>&& result) {
    // The return converts each alternative to `OscCommandData`, so every type a sub-parser's
    // variant can hold must also be one of its alternatives.
    return std::visit([](auto&& alternative) -> OscCommandData { return std::move(alternative); },
                      std::move(result));
}

}  // namespace

void OscCommandParser::reset() {
    // Replacing the alternative destroys the old one, and with it the operation or request list it
    // held. A pointer returned earlier by `end` still points at `command_`, but now sees an
    // invalid command.
    command_.data.emplace<osc::Invalid>();
}

const OscCommand* OscCommandParser::produce(OscCommandData&& data) {
    command_.data = std::move(data);
    return &command_;
}

const OscCommand* OscCommandParser::end(OscCollected& collected,
                                        std::optional<std::uint8_t> terminator) {
    // CAN and SUB cancel the sequence, so this comes before any look at the state or payload. An
    // absent terminator compares unequal to every constant, so it passes here and counts as not
    // BEL below.
    if (terminator == kOscTerminatorCan || terminator == kOscTerminatorSub) {
        return nullptr;
    }
    const bool terminatedByBel = terminator == kOscTerminatorBel;
    switch (collected.state) {
        case OscCollectState::start:
        case OscCollectState::invalid:
            return nullptr;
        case OscCollectState::unknown:
        case OscCollectState::unknownTruncated:
            return produce(osc::Unknown{collected.payload.bytes(),
                                        collected.state == OscCollectState::unknownTruncated,
                                        terminatedByBel});
        case OscCollectState::number:
            return endNumber(collected, terminatedByBel);
    }
    return nullptr;
}

// A number that is only a prefix of known ones: captured now, digits only.
const OscCommand* OscCommandParser::captureDigits(const OscCollected& collected,
                                                  bool terminatedByBel) {
    if (collected.captureLimit == 0) {
        return nullptr;
    }
    const auto written = std::to_chars(digits_, digits_ + sizeof digits_, collected.number);
    const auto length = static_cast<std::size_t>(written.ptr - digits_);
    // The digits are written from the numeric value and then cut to the limit: number 13 with a
    // limit of 1 gives "1" marked as truncated. The view points into `digits_` rather than the
    // payload buffer, so the next capture overwrites it.
    const std::size_t kept = collected.captureLimit < length ? collected.captureLimit : length;
    return produce(osc::Unknown{std::string_view(digits_, kept), kept < length, terminatedByBel});
}

const OscCommand* OscCommandParser::endNumber(OscCollected& collected, bool terminatedByBel) {
    const unsigned number = collected.number;
    // This test comes first, so `isOscNumberPrefix` must not report a number that is a command in
    // its own right; such a number would be captured as unknown and never reach the switch.
    if (isOscNumberPrefix(number)) {
        return captureDigits(collected, terminatedByBel);
    }
    if (!isOscCommandNumber(number)) {
        return nullptr;
    }
    OscPayload& payload = collected.payload;
    // Without a collected payload the view is empty, which is enough for a bare OSC 104: it
    // becomes a request to reset the whole palette.
    const std::string_view bytes = collected.collecting ? payload.bytes() : std::string_view{};

    // The colour requests read an absent payload as empty; everything else needs one.
    if (colorSourceFor(number)) {
        return colorRequest(number, bytes, terminatedByBel);
    }
    if (!collected.collecting) {
        return nullptr;
    }

    // A new command number needs both a case here and acceptance by `isOscCommandNumber` above;
    // with only one of the two the OSC yields nothing. When a sub-parser refuses its input, null
    // is returned and `command_` keeps its old content.
    switch (number) {
        case 0:
        case 2:
            // The handler relies on the NUL after the text, so a failed append drops the command.
            // The view is fetched again after the append instead of reusing `bytes`, so it does
            // not depend on the buffer staying where it was.
            if (!payload.appendNul()) return nullptr;
            return produce(osc::ChangeWindowTitle{payload.bytes()});
        case 1:
            if (!payload.appendNul()) return nullptr;
            return produce(osc::ChangeWindowIcon{payload.bytes()});
        case 7:
            if (!payload.appendNul()) return nullptr;
            return produce(osc::ReportPwd{payload.bytes()});
        case 22:
            if (!payload.appendNul()) return nullptr;
            return produce(osc::MouseShape{payload.bytes()});
        case 8:
            if (auto link = parseHyperlink(payload))
                return produce(toCommandData(std::move(*link)));
            return nullptr;
        case 9:
            if (auto command = parseConEmu(payload)) return produce(std::move(*command));
            return nullptr;
        case 21:
            return kittyColor(bytes, terminatedByBel);
        case 52:
            if (auto clipboard = parseClipboard(payload, terminatedByBel))
                return produce(*clipboard);
            return nullptr;
        case 66:
            if (auto sizing = parseTextSizing(payload)) return produce(*sizing);
            return nullptr;
        case 72:
            // OSC 72 and 5522 have no refusal path here: once a payload was collected, they always
            // produce a command.
            return produce(parseDragAndDrop(bytes, terminatedByBel));
        case 99:
            if (auto note = parseKittyNotification(bytes, terminatedByBel)) return produce(*note);
            return nullptr;
        case 133:
            if (auto mark = parseSemanticPrompt(bytes)) return produce(*mark);
            return nullptr;
        case 777:
            if (auto note = parseRxvtExtension(payload)) return produce(*note);
            return nullptr;
        case 1337:
            if (auto command = parseOsc1337(payload)) return produce(std::move(*command));
            return nullptr;
        case 3008:
            if (auto context = parseHierarchicalContext(bytes)) return produce(*context);
            return nullptr;
        case 5522:
            return produce(parseKittyClipboard(bytes, terminatedByBel));
        case 7501:
            if (auto status = parseAgentStatus(bytes, terminatedByBel)) return produce(*status);
            return nullptr;
        default:
            return nullptr;
    }
}

const OscCommand* OscCommandParser::colorRequest(unsigned number, std::string_view payload,
                                                 bool terminatedByBel) {
    if (!resource_) {
        return nullptr;  // the collector already logged the missing allocator
    }
    // Built in place so that the parse writes straight into the stored list. The list keeps a
    // pointer to `resource_`, which must outlive it; that holds because `resource_` is declared
    // before `command_` and so is destroyed after it.
    auto& command = command_.data.emplace<osc::ColorOperation>(&*resource_);
    // The dereference relies on `endNumber` having found a source for this number before calling.
    command.source = *colorSourceFor(number);
    command.terminatedByBel = terminatedByBel;
    try {
        parseColorRequest(payload, command.source, command.operations);
    } catch (const std::bad_alloc&) {
        // Drops the operations parsed so far, so that a request is not carried out in part. The
        // command is still returned, with an empty list, so callers must expect a colour operation
        // with nothing to do.
        command.operations.clear();
        logFormatted(LogLevel::warning, "osc_color", [&](LogWriter& line) {
            line << "failed to parse OSC " << std::uint64_t{number}
                 << " color request err=" << CoreError::outOfMemory << " data=" << payload;
        });
    }
    return &command_;
}

const OscCommand* OscCommandParser::kittyColor(std::string_view payload, bool terminatedByBel) {
    if (!resource_) {
        return nullptr;
    }
    auto& command = command_.data.emplace<osc::KittyColorProtocol>(&*resource_);
    command.terminatedByBel = terminatedByBel;
    if (!parseKittyColorRequests(payload, command.requests)) {
        // Frees the requests gathered before the failure and leaves no half-filled command behind.
        // `command` refers to the destroyed alternative from here on and must not be used.
        command_.data.emplace<osc::Invalid>();
        return nullptr;
    }
    return &command_;
}

}  // namespace zaririrovi
