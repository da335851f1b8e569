#pragma once

// The host slots of a terminal's stream: every way out of the core to the application. Each
// slot is empty or a callable the embedder installs (the C interface fills them with
// forwarders to the host's callbacks). Calling an empty slot does nothing, and an empty query
// answers "no value". All calls are synchronous; strings and spans are lent for the call only.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "base/ReplySink.h"
#include "osc/OscAgentStatus.h"
#include "osc/OscCommand.h"
#include "reply/DeviceAttributes.h"
#include "reply/SizeReport.h"

namespace zaririrovi {

struct DesktopNotification {
    std::string_view title;  // empty for OSC 9
    std::string_view body;
};

struct ProgressRecord {
    static constexpr uint8_t absent = 255;
    ProgressReportState state = ProgressReportState::remove;
    uint8_t progress = absent;  // 0-100, or absent
    friend bool operator==(const ProgressRecord&, const ProgressRecord&) = default;
};

enum class SemanticPromptEvent : uint32_t {
    promptStarted = 1,
    inputStarted = 2,
    outputStarted = 3,
    commandEnded = 4,
};

struct SemanticPromptRecord {
    SemanticPromptEvent kind = SemanticPromptEvent::promptStarted;
    uint32_t promptKind = 0;       // promptStarted; 0 when none
    bool exitStatusPresent = false;
    int32_t exitStatus = 0;        // commandEnded
    std::string_view commandLine;  // outputStarted
    std::string_view errorText;    // commandEnded
};

struct ResizeRequestRecord {
    uint32_t kind = 0;  // 0: the size in character cells
    uint16_t rows = 0;
    uint16_t cols = 0;
    friend bool operator==(const ResizeRequestRecord&, const ResizeRequestRecord&) = default;
};

struct UnhandledSequenceRecord {
    enum class Kind : uint32_t { apc = 0, osc = 1 };
    Kind kind = Kind::osc;
    bool truncated = false;  // the capture reached its limit
    std::string_view data;
    bool terminatedByBel = false;  // OSC only
};

enum class ClipboardKind : uint32_t { standard = 0, selection = 1, primary = 2 };

struct ClipboardItem {
    std::string_view mimeType;
    std::string_view data;
};

enum class ClipboardWriteStatus : uint32_t {
    done = 0,
    denied = 1,
    unsupported = 2,
    busy = 3,
    invalid = 4,
    failed = 5,
};

struct ClipboardWriteReply {
    ClipboardWriteStatus status = ClipboardWriteStatus::unsupported;
    bool remember = false;  // with done: remember the grant
};

struct ClipboardWriteRequest {
    ClipboardKind clipboard = ClipboardKind::standard;
    std::span<const ClipboardItem> items;
    std::string_view name;  // the requester's name (kitty protocol); empty for OSC 52
    bool granted = false;
    bool passwordGiven = false;
};

enum class ClipboardReadStatus : uint32_t {
    data = 0,
    denied = 1,
    unsupported = 2,
    busy = 3,
    failed = 4,
};

struct ClipboardReadReply {
    ClipboardReadStatus status = ClipboardReadStatus::unsupported;
    std::span<const ClipboardItem> items;
    std::span<const std::string_view> offeredMimeTypes;
    bool remember = false;
};

struct ClipboardReadRequest {
    ClipboardKind clipboard = ClipboardKind::standard;
    std::span<const std::string_view> mimeTypes;
    bool list = false;  // the program asked for the list of types
    std::string_view name;
    bool granted = false;
    bool passwordGiven = false;
};

// A clipboard request is answered by calling its completion before the slot returns; a slot
// that never calls it leaves the request unanswered.
using ClipboardWriteCompletion = std::function<void(const ClipboardWriteReply&)>;
using ClipboardReadCompletion = std::function<void(const ClipboardReadReply&)>;

// The slots, in the order of the effect table.
struct StreamHost {
    ReplySink writePty;
    std::function<void()> bell;
    std::function<void(const DesktopNotification&)> desktopNotification;
    std::function<void(uint8_t eventKind)> dragAndDropEvent;  // no option fills it
    // Dark 1, light 0; any other value or none: no reply.
    std::function<std::optional<uint32_t>()> colorSchemeQuery;
    // True when the host filled the record (features at most 64, alive until the reply is
    // written); false keeps the defaults.
    std::function<bool(DeviceAttributes&)> deviceAttributesQuery;
    std::function<std::string_view()> answerback;
    std::function<std::optional<SizeReport>()> sizeQuery;
    std::function<void()> titleChanged;
    std::function<void()> pwdChanged;
    std::function<void(const ProgressRecord&)> progressReport;
    std::function<void(const AgentStatusReport&)> agentStatus;
    std::function<void(const SemanticPromptRecord&)> semanticPromptReport;
    std::function<void()> resetNotification;
    std::function<void(const ResizeRequestRecord&)> resizeRequest;
    std::function<void(const ClipboardWriteRequest&, const ClipboardWriteCompletion&)> clipboardWrite;
    std::function<void(const ClipboardReadRequest&, const ClipboardReadCompletion&)> clipboardRead;
    // Empty answer: the default name.
    std::function<std::string_view()> xtversionName;
    std::function<void(bool enabled)> synchronizedOutputChanged;
    // Unrecognised OSC strings and APC strings.
    std::function<void(const UnhandledSequenceRecord&)> unhandledSequence;
};

}  // namespace zaririrovi
