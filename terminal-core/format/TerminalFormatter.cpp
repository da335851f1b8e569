// The terminal-wide steps of formatter output around the active screen's content.
#include "format/TerminalFormatter.h"

#include <cstring>
#include <string_view>

#include "format/FormatText.h"
#include "format/ScreenFormatter.h"
#include "terminal/Terminal.h"

namespace zaririrovi {
namespace {

// Writes pieces to a sink and remembers the first refusal.
class Output final {
  public:
    explicit Output(FormatSink& sink) noexcept : sink_(sink) {}
    // After a refusal further calls do nothing, so callers can chain writes and test ok() once at
    // the end.
    void put(std::string_view bytes) noexcept {
        if (ok_) ok_ = sink_.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    void number(uint32_t value) noexcept {
        // The largest 32-bit value has ten digits, so twelve bytes are enough.
        char digits[12];
        put(std::string_view(digits, static_cast<size_t>(appendDecimal(digits, value) - digits)));
    }
    void hexByte(uint8_t value) noexcept {
        static constexpr char hex[] = "0123456789abcdef";
        // Both digits are always written, so 10 becomes 0a and a colour keeps its fixed width.
        const char digits[2] = {hex[value >> 4], hex[value & 15]};
        put(std::string_view(digits, 2));
    }
    bool ok() const noexcept { return ok_; }
    Status status() const noexcept { return ok_ ? Status::success() : CoreError::writeFailed; }

  private:
    FormatSink& sink_;
    bool ok_ = true;
};

void writePalette(const Terminal& terminal, FormatKind format, Output& out) noexcept {
    const Palette palette = terminal.colors.palette.current();
    if (format == FormatKind::html) out.put("<style>:root{");
    // The loop stops at the first refused write. Entry 1 with red 205, green 0 and blue 0 is
    // written as 4;1;rgb:cd/00/00 in the VT form and as --vt-palette-1: #cd0000; in the HTML form.
    for (uint32_t i = 0; i < palette.size() && out.ok(); ++i) {
        const ColorRgb& c = palette[i];
        if (format == FormatKind::vt) {
            out.put("\x1b]4;");
            out.number(i);
            out.put(";rgb:");
            out.hexByte(c.red);
            out.put("/");
            out.hexByte(c.green);
            out.put("/");
            out.hexByte(c.blue);
            out.put("\x1b\\");
        } else {
            out.put("--vt-palette-");
            out.number(i);
            out.put(": #");
            out.hexByte(c.red);
            out.hexByte(c.green);
            out.hexByte(c.blue);
            out.put(";");
        }
    }
    if (format == FormatKind::html) out.put("}</style>");
}

void writeModes(const Terminal& terminal, Output& out) noexcept {
    for (const ModeInfo& info : modeTable) {
        const bool now = terminal.modes.get(info.mode);
        // Modes at their default are left out, so the output rebuilds the modes only on a terminal
        // that starts from the defaults.
        if (now == terminal.modes.getDefault(info.mode)) continue;
        out.put(info.ansi ? "\x1b[" : "\x1b[?");
        out.number(info.number);
        out.put(now ? "h" : "l");
    }
}

void writeTabstops(const Terminal& terminal, Output& out) noexcept {
    // All stops are cleared first, because a replaying terminal may have stops that are not set
    // here.
    out.put("\x1b[3g");
    for (uint32_t column = 0; column < terminal.cols() && out.ok(); ++column) {
        if (!terminal.tabstops.isSet(column)) continue;
        // The cursor is moved to the stop and ESC H sets it there; column 8 gives CSI 9 G.
        out.put("\x1b[");
        out.number(column + 1);
        out.put("G\x1bH");
    }
    // Setting the stops moved the cursor, so it returns home before the content is printed.
    out.put("\x1b[H");
}

// ESC [ first+1 ; last+1 command, for margins that do not span the whole extent.
void writeMargins(Output& out, uint16_t first, uint16_t last, uint16_t extent,
                  std::string_view command) noexcept {
    // Both ends are inclusive: with 24 rows, 0 and 23 span everything and nothing is sent, while 2
    // and 20 send 3;21.
    if (first == 0 && last == extent - 1) return;
    out.put("\x1b[");
    out.number(first + 1u);
    out.put(";");
    out.number(last + 1u);
    out.put(command);
}

void writeScrollingRegion(const Terminal& terminal, Output& out) noexcept {
    const ScrollingRegion& region = terminal.region;
    writeMargins(out, region.top, region.bottom, terminal.rows(), "r");
    // CSI s with two numbers is read as left and right margins only while mode 69 is set, so the
    // modes have to go out before this.
    writeMargins(out, region.left, region.right, terminal.cols(), "s");
}

}  // namespace

Status TerminalFormatter::format(const TerminalFormatterOptions& options,
                                 FormatSink& sink) noexcept {
    Terminal& terminal = *options.terminal;
    const FormatKind format = options.head.format;
    const bool vt = format == FormatKind::vt;
    const uint16_t extras = options.extras;
    Output out(sink);

    if ((extras & formatterExtraPalette) && format != FormatKind::plain) {
        writePalette(terminal, format, out);
    }
    if (vt && (extras & formatterExtraModes)) writeModes(terminal, out);
    if (vt && (extras & formatterExtraTabstops)) writeTabstops(terminal, out);
    // ScreenFormatter writes to the sink directly and does not see a refusal remembered in out, so
    // it is tested before handing over.
    if (!out.ok()) return out.status();

    ScreenFormatterOptions screen;
    screen.screen = &terminal.screen();
    screen.head = options.head;
    screen.content = true;
    // The extras of this call stay 0, so it writes content alone and leaves cursor state to the
    // second call.
    screen.selection = options.selection;
    if (Status s = ScreenFormatter::format(screen, sink); !s) return s;

    // Margins follow the content, which would otherwise scroll and wrap inside them. Setting them
    // also homes the cursor, so the cursor position has to come later.
    if (vt && (extras & formatterExtraScrollingRegion)) writeScrollingRegion(terminal, out);
    if (vt && (extras & formatterExtraKeyboard) &&
        terminal.inputReporting.modifyOtherKeysLevel2) {
        out.put("\x1b[>4;2m");
    }
    if (vt && (extras & formatterExtraPwd) && !terminal.pwd.view().empty()) {
        out.put("\x1b]7;");
        forEachOscSafeRun(terminal.pwd.view(), [&](std::string_view run) { out.put(run); });
        out.put("\x1b\\");
    }
    if (!out.ok()) return out.status();

    ScreenFormatterOptions cursor;
    cursor.screen = &terminal.screen();
    cursor.head = options.head;
    // formatterExtraStyle is bit 7, or 128; shifted down by 6 it becomes 2, which is
    // screenExtraStyle.
    cursor.extras = static_cast<uint8_t>((extras >> 6) & 0x3F);
    // Positions count from the margins only if the replaying terminal has received both the
    // margins and origin mode, so both extras are needed. With region.top 5, a cursor in row 7 is
    // sent as row 3.
    if ((extras & formatterExtraScrollingRegion) && vt && (extras & formatterExtraModes)) {
        if (terminal.modes.get(Mode::origin)) {
            cursor.originX = terminal.region.left;
            cursor.originY = terminal.region.top;
        }
        // A cursor already right of the margin keeps the last column as its wrap limit.
        if (terminal.screen().cursor().x <= terminal.region.right) {
            cursor.rightLimit = terminal.region.right;
        }
    }
    return ScreenFormatter::format(cursor, sink);
}

}  // namespace zaririrovi
