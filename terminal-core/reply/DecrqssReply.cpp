/*
 * Builds the DCS reply to a request for a current setting. formatDecrqssReply decides whether the
 * request is known and writes the frame; the body between prefix and terminator repeats the
 * setting in the form of the control sequence that would set it. An unknown request gets the
 * refusing prefix and an empty body.
 */
#include "reply/DecrqssReply.h"

namespace zaririrovi {
namespace {

// ";3i" / ";9i" / ";38:5:i" / ";38:2::r:g:b" for the foreground, with the base 3 / 9 / 38;
// the background uses 4 / 10 / 48.
void appendColor(ReplyBuilder& out, StyleColor color, std::string_view low, std::string_view high,
                 std::string_view extended) noexcept {
    switch (color.kind()) {
        case ColorKind::none:
            return;
        case ColorKind::palette: {
            const uint8_t index = color.palette_index();
            out.append(';');
            // The first sixteen entries use the short codes: as a foreground, index 2 gives ";32"
            // and index 12 gives ";94", while 200 becomes ";38:5:200".
            if (index < 8) {
                out.append(low);
                out.appendDecimal(index);
            } else if (index < 16) {
                out.append(high);
                out.appendDecimal(index - 8u);
            } else {
                out.append(extended);
                out.append(":5:");
                out.appendDecimal(index);
            }
            return;
        }
        case ColorKind::rgb:
            out.append(';');
            out.append(extended);
            // The empty field between the two colons is the colour space identifier, left at its
            // default.
            out.append(":2::");
            out.appendDecimal(color.red());
            out.append(':');
            out.appendDecimal(color.green());
            out.append(':');
            out.appendDecimal(color.blue());
            return;
    }
}

void appendSettingBody(ReplyBuilder& out, std::string_view request,
                       const DecrqssSettings& settings) noexcept {
    if (request == "m") {
        appendSgrReport(out, settings.cursorStyle);
    } else if (request == "r") {
        // Margins are stored from zero and reported from one, so rows 0 to 23 become "1;24r".
        out.appendDecimal(settings.topMargin + 1u);
        out.append(';');
        out.appendDecimal(settings.bottomMargin + 1u);
        out.append('r');
    } else if (request == "s") {
        out.appendDecimal(settings.leftMargin + 1u);
        out.append(';');
        out.appendDecimal(settings.rightMargin + 1u);
        out.append('s');
    } else if (request == " q") {
        unsigned digit = 1;
        switch (settings.cursorShape) {
            case DecrqssSettings::shapeBar:
                digit = 5;
                break;
            case DecrqssSettings::shapeUnderline:
                digit = 3;
                break;
            default:
                digit = 1;
                break;  // block and host-selected
        }
        // Each shape has a blinking odd number followed by its steady even one: a blinking bar is
        // 5, a steady bar 6.
        if (!settings.cursorBlinking) digit += 1;
        out.appendDecimal(digit);
        out.append(" q");
    }
}

}  // namespace

void appendSgrReport(ReplyBuilder& out, const Style& style) noexcept {
    // Starts with a reset, so replaying the report gives exactly this style whatever was set
    // before.
    out.append('0');
    if (style.has(Style::bold)) out.append(";1");
    if (style.has(Style::faint)) out.append(";2");
    if (style.has(Style::italic)) out.append(";3");
    const Underline underline = style.underline();
    if (underline == Underline::single) {
        out.append(";4");
    } else if (underline != Underline::none) {
        out.append(";4:");
        // The enumerator's number goes out as the subparameter, so renumbering Underline would
        // change the reply.
        out.appendDecimal(static_cast<unsigned>(underline));
    }
    if (style.has(Style::overline)) out.append(";53");
    if (style.has(Style::blink)) out.append(";5");
    if (style.has(Style::inverse)) out.append(";7");
    if (style.has(Style::invisible)) out.append(";8");
    if (style.has(Style::strikethrough)) out.append(";9");
    appendColor(out, style.fg_color(), "3", "9", "38");
    appendColor(out, style.bg_color(), "4", "10", "48");
    out.append('m');
}

void formatDecrqssReply(ReplyBuilder& out, std::string_view request,
                        const DecrqssSettings& settings) noexcept {
    // Must agree with the branches of appendSettingBody: a request accepted here without a branch
    // there would get a success prefix and no body. Matching is exact, including the space in "
    // q", and "s" counts as known only while left and right margin mode is on.
    const bool known = request == "m" || request == "r" || request == " q" ||
                       (request == "s" && settings.leftRightMarginMode);
    out.append(known ? "\x1bP1$r" : "\x1bP0$r");
    if (known) appendSettingBody(out, request, settings);
    out.append("\x1b\\");
}

}  // namespace zaririrovi
