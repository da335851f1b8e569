// The typed command an OSC turns into. Its byte ranges point into the OSC parser's payload
// buffer and stay valid until the parser starts the next OSC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "osc/OscColorRequest.h"
#include "osc/OscKittyColor.h"

namespace zaririrovi {

// The command kinds, in the order of their numeric values.
enum class OscCommandKind : std::uint32_t {
    invalid = 0,
    changeWindowTitle = 1,
    changeWindowIcon = 2,
    semanticPrompt = 3,
    clipboardContents = 4,
    reportPwd = 5,
    mouseShape = 6,
    colorOperation = 7,
    kittyColorProtocol = 8,
    showDesktopNotification = 9,
    hyperlinkStart = 10,
    hyperlinkEnd = 11,
    conemuSleep = 12,
    conemuShowMessageBox = 13,
    conemuChangeTabTitle = 14,
    conemuProgressReport = 15,
    conemuWaitInput = 16,
    conemuGuimacro = 17,
    conemuRunProcess = 18,
    conemuOutputEnvironmentVariable = 19,
    conemuXtermEmulation = 20,
    conemuComment = 21,
    kittyTextSizing = 22,
    kittyClipboardProtocol = 23,
    dragAndDrop = 24,
    hierarchicalContext = 25,
    kittyNotification = 26,
    unknown = 27,
    programStatus = 28,
};

// OSC 133 marks, in enumeration order (letters L, A, N, P, B, I, C, D).
enum class SemanticPromptAction : std::uint8_t {
    freshLine = 0,
    newPrompt = 1,
    newCommand = 2,
    promptStart = 3,
    inputStart = 4,
    inputStartUntilEol = 5,
    outputStart = 6,
    commandEnd = 7,
};

enum class ProgressReportState : std::uint32_t {
    remove = 0,
    set = 1,
    error = 2,
    indeterminate = 3,
    pause = 4,
};

enum class AgentStatusState : std::uint32_t {
    idle = 0,
    working = 1,
    done = 2,
    blocked = 3,
    error = 4,
    clear = 5,
};

// The longest title and working directory the terminal keeps. Longer ones are cut back to the
// last whole UTF-8 character within the limit (truncateUtf8), never inside a character.
inline constexpr std::size_t kTitleMaxLength = 1024;
inline constexpr std::size_t kPwdMaxLength = 4096;

enum class HierarchicalContextKind : std::uint8_t { start = 0, end = 1 };

namespace osc {

struct Invalid {};
struct ChangeWindowTitle {
    std::string_view title;  // followed by a NUL in the buffer
};
struct ChangeWindowIcon {
    std::string_view icon;  // followed by a NUL
};
struct SemanticPrompt {
    SemanticPromptAction action = SemanticPromptAction::freshLine;
    std::string_view options;  // ';'-separated key=value pairs, possibly empty
};
struct ClipboardContents {
    char clipboard = 'c';
    std::string_view data;  // base64 as sent
    bool terminatedByBel = false;
};
struct ReportPwd {
    std::string_view value;  // as received; not parsed as a URL
};
struct MouseShape {
    std::string_view name;  // followed by a NUL; resolved by the handler
};
struct ColorOperation {
    explicit ColorOperation(std::pmr::memory_resource* memory) : operations(memory) {}
    ColorOperationList operations;
    ColorSource source{};
    bool terminatedByBel = false;
};
struct KittyColorProtocol {
    explicit KittyColorProtocol(std::pmr::memory_resource* memory) : requests(memory) {}
    std::pmr::vector<KittyColorRequest> requests;
    bool terminatedByBel = false;
};
struct ShowDesktopNotification {
    std::string_view title;  // each followed by a NUL
    std::string_view body;
};
struct HyperlinkStart {
    std::string_view uri;
    std::optional<std::string_view> id;  // none: the screen gives the link an implicit id
};
struct HyperlinkEnd {};
struct ConemuSleep {
    std::uint16_t milliseconds = 100;
};
struct ConemuShowMessageBox {
    std::string_view text;
};
struct ConemuChangeTabTitle {
    std::optional<std::string_view> title;  // none: reset
};
struct ConemuProgressReport {
    ProgressReportState state = ProgressReportState::remove;
    std::optional<std::uint8_t> progress;  // 0-100
};
struct ConemuWaitInput {};
struct ConemuGuimacro {
    std::string_view text;
};
struct ConemuRunProcess {
    std::string_view text;
};
struct ConemuOutputEnvironmentVariable {
    std::string_view text;
};
struct ConemuXtermEmulation {
    std::optional<bool> keyboard;
    std::optional<bool> output;
};
struct ConemuComment {
    std::string_view text;
};
struct KittyTextSizing {
    std::string_view text;  // followed by a NUL
    std::uint8_t verticalAlignment = 0;
    std::uint8_t horizontalAlignment = 0;
    std::uint8_t scale = 1;
    std::uint8_t width = 0;
    std::uint8_t numerator = 0;
    std::uint8_t denominator = 0;
};
struct KittyClipboardProtocol {
    std::string_view metadata;
    std::optional<std::string_view> payload;
    bool terminatedByBel = false;
};
struct DragAndDrop {
    std::string_view head;
    std::optional<std::string_view> tail;
    bool terminatedByBel = false;
};
struct HierarchicalContext {
    std::string_view id;
    std::string_view rest;
    HierarchicalContextKind kind = HierarchicalContextKind::start;
};
struct KittyNotification {
    std::string_view metadata;
    std::string_view payload;
    bool terminatedByBel = false;
};
struct Unknown {
    std::string_view data;  // the digits seen, then every kept byte of the OSC
    bool truncated = false;
    bool terminatedByBel = false;
};
// OSC 7501: the capability query, or an accepted status report.
struct ProgramStatus {
    bool report = false;
    bool terminatedByBel = false;  // query only
    std::string_view payload;      // report only
    AgentStatusState state = AgentStatusState::idle;
};

}  // namespace osc

// The alternatives in the order of OscCommandKind, so that the index is the kind.
using OscCommandData =
    std::variant<osc::Invalid, osc::ChangeWindowTitle, osc::ChangeWindowIcon, osc::SemanticPrompt,
                 osc::ClipboardContents, osc::ReportPwd, osc::MouseShape, osc::ColorOperation,
                 osc::KittyColorProtocol, osc::ShowDesktopNotification, osc::HyperlinkStart,
                 osc::HyperlinkEnd, osc::ConemuSleep, osc::ConemuShowMessageBox,
                 osc::ConemuChangeTabTitle, osc::ConemuProgressReport, osc::ConemuWaitInput,
                 osc::ConemuGuimacro, osc::ConemuRunProcess, osc::ConemuOutputEnvironmentVariable,
                 osc::ConemuXtermEmulation, osc::ConemuComment, osc::KittyTextSizing,
                 osc::KittyClipboardProtocol, osc::DragAndDrop, osc::HierarchicalContext,
                 osc::KittyNotification, osc::Unknown, osc::ProgramStatus>;

static_assert(std::variant_size_v<OscCommandData> ==
              static_cast<std::size_t>(OscCommandKind::programStatus) + 1);

struct OscCommand {
    OscCommandData data;

    OscCommandKind kind() const { return static_cast<OscCommandKind>(data.index()); }

    template <typename T>
    const T* get() const {
        return std::get_if<T>(&data);
    }
};

}  // namespace zaririrovi
