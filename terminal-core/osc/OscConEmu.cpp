#include "osc/OscConEmu.h"

namespace zaririrovi {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A run of decimal digits and nothing else, as a number of at most `limit`; none for no digits,
// another byte, or a value above the limit.
std::optional<std::uint64_t> parseDigits(std::string_view text, std::uint64_t limit) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (!isDigit(c)) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

osc::ConemuSleep parseSleep(std::string_view digits) {
    const auto value = parseDigits(digits, UINT16_MAX);
    if (!value) return {kConemuSleepDefaultMilliseconds};
    return {static_cast<std::uint16_t>(
        *value < kConemuSleepMaxMilliseconds ? *value : kConemuSleepMaxMilliseconds)};
}

// "4;" state [";" progress]; none when the state byte is not 0 to 4.
std::optional<osc::ConemuProgressReport> parseProgress(std::string_view rest) {
    if (rest.empty() || rest[0] < '0' || rest[0] > '4') return std::nullopt;
    osc::ConemuProgressReport report;
    report.state = static_cast<ProgressReportState>(rest[0] - '0');
    if (report.state == ProgressReportState::remove ||
        report.state == ProgressReportState::indeterminate) {
        return report;
    }
    if (report.state == ProgressReportState::set) report.progress = 0;
    if (rest.size() >= 2 && rest[1] == ';') {
        const auto value = parseDigits(rest.substr(2), UINT64_MAX);
        if (value) {
            report.progress = static_cast<std::uint8_t>(
                *value < kProgressMaxPercent ? *value : kProgressMaxPercent);
        } else {
            report.progress.reset();
        }
    }
    return report;
}

// "10" [";" digit]: two optional switches, keyboard first; none for any other form.
std::optional<osc::ConemuXtermEmulation> parseXtermEmulation(std::string_view rest) {
    if (rest.empty()) return osc::ConemuXtermEmulation{true, true};
    if (rest.size() < 2 || rest[0] != ';') return std::nullopt;
    switch (rest[1]) {
        case '0':
            return osc::ConemuXtermEmulation{false, false};
        case '1':
            return osc::ConemuXtermEmulation{true, true};
        case '2':
            return osc::ConemuXtermEmulation{std::nullopt, false};
        case '3':
            return osc::ConemuXtermEmulation{std::nullopt, true};
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<OscCommandData> parseConEmu(OscPayload& payload) {
    // Forms that hand on text end it with a NUL in the buffer, and are dropped without room.
    const bool hasNul = payload.appendNul();
    const std::string_view text = payload.bytes();
    auto withNul = [&](OscCommandData command) -> std::optional<OscCommandData> {
        if (!hasNul) return std::nullopt;
        return command;
    };
    auto notification = [&]() { return withNul(osc::ShowDesktopNotification{{}, text}); };

    if (text.starts_with("10")) {
        if (const auto emulation = parseXtermEmulation(text.substr(2))) return *emulation;
        return notification();
    }
    if (text.starts_with("11;")) return withNul(osc::ConemuComment{text.substr(3)});
    if (text.starts_with("12")) {
        return osc::SemanticPrompt{SemanticPromptAction::newPrompt, {}};
    }
    if (text.starts_with("5")) return osc::ConemuWaitInput{};
    if (text.size() < 2 || text[1] != ';') return notification();

    const std::string_view rest = text.substr(2);
    switch (text[0]) {
        case '1':
            return parseSleep(rest);
        case '2':
            return withNul(osc::ConemuShowMessageBox{rest});
        case '3':
            return withNul(osc::ConemuChangeTabTitle{
                rest.empty() ? std::nullopt : std::optional<std::string_view>(rest)});
        case '4':
            if (const auto report = parseProgress(rest)) return *report;
            return notification();
        case '6':
            return withNul(osc::ConemuGuimacro{rest});
        case '7':
            return withNul(osc::ConemuRunProcess{rest});
        case '8':
            return withNul(osc::ConemuOutputEnvironmentVariable{rest});
        case '9':
            return withNul(osc::ReportPwd{rest});
        default:
            return notification();
    }
}

}  // namespace zaririrovi
