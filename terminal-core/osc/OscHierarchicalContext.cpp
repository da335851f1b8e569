#include "osc/OscHierarchicalContext.h"

namespace zaririrovi {
namespace {

constexpr std::string_view kScope = "osc_hierarchical_context";
constexpr std::size_t kShownPrefix = 10;

}  // namespace

std::optional<osc::HierarchicalContext> parseHierarchicalContext(std::string_view payload) {
    if (payload.empty()) {
        return std::nullopt;
    }
    osc::HierarchicalContext command;
    std::string_view rest;
    if (payload.starts_with("end=")) {
        command.kind = HierarchicalContextKind::end;
        rest = payload.substr(4);
    } else if (payload.size() > 5 && payload.starts_with("start=")) {
        command.kind = HierarchicalContextKind::start;
        rest = payload.substr(6);
    } else {
        logFormatted(LogLevel::warning, kScope, [&](LogWriter& line) {
            line << "OSC 3008: expected 'start=' or 'end=' prefix, got: "
                 << payload.substr(0, kShownPrefix);
        });
        return std::nullopt;
    }
    if (rest.empty()) {
        logFormatted(LogLevel::warning, kScope,
                     [](LogWriter& line) { line << "OSC 3008: missing context ID"; });
        return std::nullopt;
    }
    const std::size_t separator = rest.find(';');
    command.id = rest.substr(0, separator);
    if (command.id.empty() || command.id.size() > kHierarchicalContextMaxId) {
        logFormatted(LogLevel::warning, kScope, [&](LogWriter& line) {
            line << "OSC 3008: context ID length " << std::uint64_t{command.id.size()}
                 << " out of range (1-" << std::uint64_t{kHierarchicalContextMaxId} << ")";
        });
        return std::nullopt;
    }
    for (char c : command.id) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) {
            constexpr char kHex[] = "0123456789abcdef";
            const char digits[2] = {kHex[byte >> 4], kHex[byte & 0xF]};
            logFormatted(LogLevel::warning, kScope, [&](LogWriter& line) {
                line << "OSC 3008: invalid character 0x" << std::string_view(digits, 2)
                     << " in context ID";
            });
            return std::nullopt;
        }
    }
    if (separator != std::string_view::npos) {
        command.rest = rest.substr(separator + 1);
    }
    return command;
}

}  // namespace zaririrovi
