// OSC colour operations: the xterm family (OSC 4, 5, 10-19, 104, 105, 110-119) and the kitty
// colour protocol (OSC 21), applied to the terminal's colours, with the replies to queries.
#include "base/CoreLog.h"
#include "base/ReplyBuffer.h"
#include "stream/TerminalStreamHandler.h"
#include "terminal/Terminal.h"

namespace zaririrovi {
namespace {

// Replies are built on the stack up to this size and continue in the terminal's allocator.
constexpr size_t kColorReplyInline = 1024;

constexpr char kLowerHex[] = "0123456789abcdef";

void appendHexByte(ReplyBuilder& out, uint8_t value, unsigned repeat) noexcept {
    const char digits[2] = {kLowerHex[value >> 4], kLowerHex[value & 0xF]};
    for (unsigned i = 0; i < repeat; ++i) out.append(std::string_view(digits, 2));
}

// "rgb:" and the three channels, each as `repeat` copies of its two hex digits: 2 for the
// xterm form (the channel times 257), 1 for the kitty form.
void appendRgb(ReplyBuilder& out, ColorRgb color, unsigned repeat) noexcept {
    out.append("rgb:");
    appendHexByte(out, color.red, repeat);
    out.append('/');
    appendHexByte(out, color.green, repeat);
    out.append('/');
    appendHexByte(out, color.blue, repeat);
}

void appendTerminator(ReplyBuilder& out, bool bel) noexcept {
    out.append(bel ? std::string_view("\x07") : std::string_view("\x1b\\"));
}

// The dynamic colour an xterm number (10 foreground, 11 background, 12 cursor) names; none for
// 13-19, which the terminal does not keep.
DynamicColor* dynamicColor(TerminalColors& colors, uint8_t number) noexcept {
    switch (number) {
        case 10: return &colors.foreground;
        case 11: return &colors.background;
        case 12: return &colors.cursor;
        default: return nullptr;
    }
}

DynamicColor* dynamicColor(TerminalColors& colors, KittyColorSpecialKey key) noexcept {
    switch (key) {
        case KittyColorSpecialKey::foreground: return &colors.foreground;
        case KittyColorSpecialKey::background: return &colors.background;
        case KittyColorSpecialKey::cursor: return &colors.cursor;
        default: return nullptr;
    }
}

// The value an xterm query answers with, or none (no reply for that operation).
std::optional<ColorRgb> xtermQueryValue(TerminalColors& colors,
                                        const ColorOperation& operation) noexcept {
    switch (operation.targetKind) {
        case ColorTargetKind::palette: return colors.palette[operation.targetIndex];
        case ColorTargetKind::special: return std::nullopt;
        case ColorTargetKind::dynamic: break;
    }
    if (operation.targetIndex == 12) {
        // The cursor falls back to the foreground in the xterm family.
        if (const auto cursor = colors.cursor.effective()) return cursor;
        return colors.foreground.effective();
    }
    const DynamicColor* color = dynamicColor(colors, operation.targetIndex);
    return color != nullptr ? color->effective() : std::nullopt;
}

// A dynamic colour's override set (a value) or removed (none); what is drawn changes, so the
// render state must look again, as for the palette.
void changeOverride(Terminal& terminal, DynamicColor& color,
                    std::optional<ColorRgb> value) noexcept {
    color.overrideColor = value;
    terminal.flags.set(TerminalFlags::colorsChangedBit, true);
}

}  // namespace

void TerminalStreamHandler::setPaletteEntry(uint8_t index, ColorRgb color) noexcept {
    terminal_->colors.palette.set(index, color);
    terminal_->flags.set(TerminalFlags::colorsChangedBit, true);
}

void TerminalStreamHandler::resetPaletteEntry(uint8_t index) noexcept {
    terminal_->flags.set(TerminalFlags::colorsChangedBit, true);
    terminal_->colors.palette.reset(index);
}

void TerminalStreamHandler::colorOperation(const osc::ColorOperation& command) noexcept {
    TerminalColors& colors = terminal_->colors;
    const bool replies = host.writePty.installed();
    ReplyBuffer<kColorReplyInline> reply(&terminal_->allocator());
    for (size_t i = 0; i < command.operations.size(); ++i) {
        const ColorOperation& operation = command.operations[i];
        switch (operation.tag) {
            case ColorOperationTag::set:
                if (operation.targetKind == ColorTargetKind::palette) {
                    setPaletteEntry(operation.targetIndex, operation.value);
                } else if (operation.targetKind == ColorTargetKind::dynamic) {
                    if (DynamicColor* color = dynamicColor(colors, operation.targetIndex)) {
                        changeOverride(*terminal_, *color, operation.value);
                    }
                }
                break;
            case ColorOperationTag::query: {
                if (!replies) break;
                const std::optional<ColorRgb> value = xtermQueryValue(colors, operation);
                if (!value) break;
                reply.append("\x1b]");
                if (operation.targetKind == ColorTargetKind::palette) {
                    reply.append("4;");
                }
                reply.appendDecimal(operation.targetIndex);
                reply.append(';');
                appendRgb(reply, *value, 2);
                appendTerminator(reply, command.terminatedByBel);
                break;
            }
            case ColorOperationTag::reset:
                if (operation.targetKind == ColorTargetKind::palette) {
                    resetPaletteEntry(operation.targetIndex);
                } else if (operation.targetKind == ColorTargetKind::dynamic) {
                    if (DynamicColor* color = dynamicColor(colors, operation.targetIndex)) {
                        changeOverride(*terminal_, *color, std::nullopt);
                    }
                }
                break;
            case ColorOperationTag::resetPalette:
                if (colors.palette.resetChanged()) {
                    terminal_->flags.set(TerminalFlags::colorsChangedBit, true);
                }
                break;
            case ColorOperationTag::resetSpecial: break;
        }
    }
    if (!reply.status().ok()) {
        logMessage(LogLevel::warning, LogScope::streamTerminal, "error reporting OSC color err=",
                   reply.status().error());
        return;
    }
    if (reply.size() != 0) host.writePty(reply.view());
}

void TerminalStreamHandler::kittyColorProtocol(const osc::KittyColorProtocol& command) noexcept {
    TerminalColors& colors = terminal_->colors;
    const bool replies = host.writePty.installed();
    ReplyBuffer<kColorReplyInline> reply(&terminal_->allocator());
    size_t answered = 0;
    for (const KittyColorRequest& request : command.requests) {
        const auto special = static_cast<KittyColorSpecialKey>(request.key.index);
        DynamicColor* color = request.key.special ? dynamicColor(colors, special) : nullptr;
        switch (request.operation) {
            case KittyColorOperation::set:
                if (!request.key.special) {
                    setPaletteEntry(request.key.index, request.value);
                } else if (color != nullptr) {
                    changeOverride(*terminal_, *color, request.value);
                }
                break;
            case KittyColorOperation::reset:
                if (!request.key.special) {
                    resetPaletteEntry(request.key.index);
                } else if (color != nullptr) {
                    changeOverride(*terminal_, *color, std::nullopt);
                }
                break;
            case KittyColorOperation::query: {
                // Special keys the terminal does not keep are not answered at all.
                if (!replies || (request.key.special && color == nullptr)) break;
                if (answered++ == 0) reply.append("\x1b]21");
                reply.append(';');
                std::optional<ColorRgb> value;
                if (request.key.special) {
                    reply.append(kittyColorKeyName(special));
                    // No fallback from the cursor to the foreground here.
                    value = color->effective();
                } else {
                    reply.appendDecimal(request.key.index);
                    value = colors.palette[request.key.index];
                }
                reply.append('=');
                if (value) appendRgb(reply, *value, 1);
                break;
            }
        }
    }
    if (answered == 0) return;
    appendTerminator(reply, command.terminatedByBel);
    if (!reply.status().ok()) {
        logMessage(LogLevel::warning, LogScope::streamTerminal, "error reporting Kitty colors err=",
                   reply.status().error());
        return;
    }
    host.writePty(reply.view());
}

}  // namespace zaririrovi
