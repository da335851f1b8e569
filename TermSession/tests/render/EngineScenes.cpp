/*
 * Turns recorded or hand-written terminal bytes into engines, reference pictures and test rows. An
 * engine made here is complete without a program behind it: bytes go in through feedOutputText,
 * and whatever it would write back is dropped. referenceImage builds a new engine on each call, so
 * no screen state passes from one scene to the next.
 */
#include "TermSession/tests/render/EngineScenes.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "TermRender/tests/frame/ReferenceCompositor.h"

namespace TermSession::Testing {

std::string readRecording(std::string_view name) {
    std::ifstream file(
        std::filesystem::path(OMBRY_RENDER_TEST_DATA) / "recordings" / (std::string(name) + ".vt"),
        std::ios::binary);
    // A recording that cannot be opened reads as an empty string, so a caller notices only through
    // what it then draws.
    return {std::istreambuf_iterator<char>(file), {}};
}

std::unique_ptr<TermEngine::TerminalEngine> makeEngine(std::uint16_t columns, std::uint16_t rows,
                                                       bool bidi) {
    auto engine = std::make_unique<TermEngine::TerminalEngine>(columns, rows, 1 << 20);
    // Set before the caller can feed bytes, so replies to terminal queries in the output already
    // have somewhere to go.
    engine->writeToPTY = [](TermEngine::TerminalEngine::Bytes) {};
    engine->setBidiEnabled(bidi);
    return engine;
}

QImage referenceImage(TermRender::GlyphAtlas& atlas, const Scene& scene, TermRender::Float2 padding,
                      int width, int height) {
    auto engine = makeEngine(scene.columns, scene.rows, scene.bidi);
    engine->feedOutputText(scene.bytes);
    return TermRender::referenceFrame(*engine, atlas, padding, width, height, scene.highlights);
}

std::vector<std::string> cellGridRows() {
    std::vector<std::string> rows;
    rows.push_back("The quick brown fox jumps over the lazy dog 0123");
    std::string fg, bg;
    for (int column = 0; column < 48; ++column) {
        // The remainder keeps glyphs between '!' and 'z', so no blank or control byte gets in:
        // column 13 gives 91 % 90 = 1, a double quote.
        const char glyph = static_cast<char>('!' + (column * 7) % 90);
        fg += "\x1b[38;5;" + std::to_string((column * 37) % 256) + "m" + glyph;
        // Column 1 gets foreground 64 on background 34; both wrap within the 256 palette entries.
        bg += "\x1b[38;5;" + std::to_string((column * 53 + 11) % 256) + ";48;5;" +
              std::to_string((column * 29 + 5) % 256) + "m" + glyph;
    }
    rows.push_back(fg + "\x1b[0m");
    rows.push_back(bg + "\x1b[0m");
    // On backgrounds of their own to the row's end, so that the cell grid draws them.
    rows.push_back("\x1b[48;5;236mx\x1b[3mWWW KVY\x1b[23mxx|\x1b[3;41mW\x1b[23;48;5;236mx "
                   "\xe4\xb8\xad\xe6\x96\x87|\x1b[44m\xe5\xad\x97\x1b[48;5;236m wide\x1b[K\x1b[0m");
    // After the reversed coloured word, 39 and 48;5;53 bring back the default foreground and the
    // row's own background, which the closing erase then carries to the row's end.
    rows.push_back("\x1b[48;5;53m\x1b[2mfaint\x1b[22m \x1b[7mreverse\x1b[27m \x1b[7;32;45mcoloured"
                   "\x1b[27;39;48;5;53m \x1b[1mbold\x1b[22m\x1b[K\x1b[0m");
    rows.push_back("\x1b[48;5;23m\x1b[4munder\x1b[24m x \x1b[4:3mcurly\x1b[24m x \x1b[9mstruck\x1b[29m "
                   "\x1b[53mover\x1b[55m end\x1b[K\x1b[0m");
    return rows;
}

}  // namespace TermSession::Testing
