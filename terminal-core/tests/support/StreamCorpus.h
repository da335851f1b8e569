/*
 * Builds byte strings that look like terminal output, drawn from one seeded generator, so the same
 * kind, size and seed give the same bytes on each run. make() mixes the kind into the seed, then
 * appends whole units such as a line, a screen row or a block until the size is reached, and cuts
 * the surplus. The helpers append to the caller's string and take the generator by reference.
 * Adding, removing or reordering a draw therefore changes the bytes that follow it.
 */
#pragma once

// Fixed-seed corpora of terminal output for the stream benchmarks and tests.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ombry::corpus {

// The numeric value goes into the seed in make(), so reordering the enumerators changes the
// generated bytes even if the generating code stays the same.
enum class Kind {
    plainAscii,      // 80-column ASCII lines
    longLines,       // ASCII lines of hundreds to thousands of columns
    mixedUtf8,       // accented Latin, CJK, emoji sequences, combining marks
    denseSgr,        // colour listings and syntax-highlighted source
    redraw,          // full-screen redraws: cursor positioning, text, erase line
    scrollRegion,    // scrolling-region traffic
    randomBytes,     // uniformly random bytes
    cellColours,     // every cell its own 256-colour foreground and background
};

// Kept by hand: a new enumerator has to be added here as well, or loops over this array will skip
// it.
inline constexpr Kind allKinds[] = {Kind::plainAscii, Kind::longLines,    Kind::mixedUtf8,
                                    Kind::denseSgr,   Kind::redraw,       Kind::scrollRegion,
                                    Kind::randomBytes, Kind::cellColours};

// The switch has no default, so compilers can warn when an enumerator lacks a name. The final
// return serves values outside the enumeration.
inline std::string_view kindName(Kind kind) {
    switch (kind) {
        case Kind::plainAscii: return "plain_ascii";
        case Kind::longLines: return "long_lines";
        case Kind::mixedUtf8: return "mixed_utf8";
        case Kind::denseSgr: return "dense_sgr";
        case Kind::redraw: return "redraw";
        case Kind::scrollRegion: return "scroll_region";
        case Kind::randomBytes: return "random_bytes";
        case Kind::cellColours: return "cell_colours";
    }
    return "unknown";
}

// SplitMix64: small, fast and the same on every platform.
class Random {
public:
    // A seed of zero works too, because next() adds a constant before it mixes.
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        // The state only steps by an odd constant, with well-defined unsigned wraparound, so it
        // visits all 2^64 values before repeating. The shifts and multiplications below scramble
        // the copy z, not the state.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, bound).
    uint32_t below(uint32_t bound) { return static_cast<uint32_t>(next() % bound); }
    // N comes from the array type, so the index stays in range. The returned view points at the
    // item's characters, which must outlive it.
    template <size_t N>
    std::string_view pick(const std::string_view (&items)[N]) {
        return items[below(N)];
    }

private:
    // Copying a Random copies this too, and both copies would then yield the same numbers; hence
    // the helpers take references.
    uint64_t state_;
};

inline constexpr uint64_t defaultSeed = 0x0DDB1A5E5BAD5EEDull;

namespace detail {

// Encodes one code point as UTF-8 without checking it, so surrogates and values above 0x10FFFF
// must not be passed. For example 0x0301 takes the two-byte branch: 0x0301 >> 6 is 0x0C, giving
// 0xCC, and the low six bits give 0x81.
inline void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Four bytes: 0x1F44D becomes F0 9F 91 8D.
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Appends exactly `columns` bytes, which are also columns because the words are plain ASCII.
inline void asciiText(std::string& out, Random& r, size_t columns) {
    static constexpr std::string_view words[] = {
        "the",    "quick", "brown", "fox",   "jumps", "over",  "lazy",   "dog",     "int",
        "return", "const", "void",  "{",     "}",     "();",   "0x1F",   "error:",  "warning",
        "build",  "make",  "[100%]", "Linking", "-O2", "src/main.cpp", "std::vector<int>", "=="};
    // The string may already hold earlier output, so the length is measured from here.
    size_t start = out.size();
    while (out.size() - start < columns) {
        std::string_view w = r.pick(words);
        out += w;
        out += ' ';
    }
    // The last word usually overshoots and is cut: with 3 columns, "quick " leaves "qui".
    out.resize(start + columns);
}

// Picks one of four forms with equal chance: basic colour, bold with basic colour, 256-colour
// palette, or 24-bit RGB. It emits no reset, so the caller must end the colour.
inline void sgrColour(std::string& out, Random& r) {
    switch (r.below(4)) {
        case 0: out += "\x1b[" + std::to_string(30 + r.below(8)) + "m"; break;
        case 1: out += "\x1b[01;" + std::to_string(30 + r.below(8)) + "m"; break;
        case 2: out += "\x1b[38;5;" + std::to_string(r.below(256)) + "m"; break;
        default:
            out += "\x1b[38;2;" + std::to_string(r.below(256)) + ";" + std::to_string(r.below(256)) +
                   ";" + std::to_string(r.below(256)) + "m";
    }
}

}  // namespace detail

// About `size` bytes (exactly `size`, cut at the end) of the given kind.
inline std::string make(Kind kind, size_t size, uint64_t seed = defaultSeed) {
    using namespace detail;
    // Gives each kind its own sequence under a shared seed.
    Random r(seed ^ static_cast<uint64_t>(kind));
    std::string out;
    // The spare room covers the overshoot of the last unit. The longest is a cellColours line, at
    // most 120 * 21 + 6 = 2526 bytes.
    out.reserve(size + 4096);
    static constexpr std::string_view names[] = {"README.md", "src",       "build",   "docs",
                                                 "main.cpp",  "Makefile",  "tests",   "a.out",
                                                 "lib",       "notes.txt", "run.sh",  "include"};
    static constexpr std::string_view keywords[] = {"if", "for", "while", "return", "auto",
                                                    "class", "struct", "template", "namespace"};
    // Lives outside the loop because one pass writes a single row; a frame takes 50 passes.
    int redrawRow = 0;
    while (out.size() < size) {
        switch (kind) {
            case Kind::plainAscii:
                asciiText(out, r, 80);
                out += "\r\n";
                break;
            case Kind::longLines:
                asciiText(out, r, 300 + r.below(1700));
                out += "\r\n";
                break;
            case Kind::mixedUtf8: {
                for (int word = 0; word < 12; ++word) {
                    switch (r.below(6)) {
                        case 0:  // accented Latin
                            for (int i = 0; i < 6; ++i) {
                                // Even positions take 0xE0 to 0xFE and odd ones a to z, so
                                // two-byte and one-byte characters alternate.
                                appendUtf8(out, i % 2 ? 'a' + r.below(26) : 0xE0 + r.below(0x1F));
                            }
                            break;
                        case 1:  // CJK
                            for (int i = 0; i < 4; ++i) appendUtf8(out, 0x4E00 + r.below(0x5000));
                            break;
                        case 2:  // emoji, with skin tones, joiners and flags
                            switch (r.below(3)) {
                                case 0:
                                    appendUtf8(out, 0x1F44D);
                                    // The skin tone modifier must directly follow its base emoji
                                    // to combine with it.
                                    appendUtf8(out, 0x1F3FB + r.below(5));
                                    break;
                                case 1:
                                    // Five code points, 18 bytes, that the zero-width joiners tie
                                    // into one family emoji.
                                    appendUtf8(out, 0x1F468);
                                    appendUtf8(out, 0x200D);
                                    appendUtf8(out, 0x1F469);
                                    appendUtf8(out, 0x200D);
                                    appendUtf8(out, 0x1F467);
                                    break;
                                default:
                                    // The two regional indicators are drawn independently, so the
                                    // pair need not name a real flag.
                                    appendUtf8(out, 0x1F1E6 + r.below(26));
                                    appendUtf8(out, 0x1F1E6 + r.below(26));
                            }
                            break;
                        case 3:  // combining marks
                            appendUtf8(out, 'a' + r.below(26));
                            appendUtf8(out, 0x0300 + r.below(0x70));
                            appendUtf8(out, 'e');
                            appendUtf8(out, 0x0301);
                            break;
                        default: asciiText(out, r, 3 + r.below(8));
                    }
                    out += ' ';
                }
                out += "\r\n";
                break;
            }
            case Kind::denseSgr:
                if (r.below(2) == 0) {  // a colour listing
                    for (int i = 0; i < 6; ++i) {
                        out += "\x1b[0m";
                        sgrColour(out, r);
                        out += r.pick(names);
                        out += "\x1b[0m  ";
                    }
                } else {  // highlighted source
                    for (int i = 0; i < 8; ++i) {
                        sgrColour(out, r);
                        out += r.pick(keywords);
                        // This resets the foreground only. Bold from sgrColour stays on until a
                        // later 22 or the reset at the line's end.
                        out += "\x1b[39m ";
                        if (r.below(3) == 0) out += "\x1b[1m*\x1b[22m";
                    }
                }
                out += "\x1b[m\r\n";
                break;
            case Kind::redraw:
                // Synchronized output opens before row 0 and closes after row 49, so a frame cut
                // by `size` can stay open.
                if (redrawRow == 0) out += "\x1b[?2026h\x1b[H";
                out += "\x1b[" + std::to_string(redrawRow + 1) + ";1H";
                if (r.below(3) == 0) sgrColour(out, r);
                asciiText(out, r, 20 + r.below(130));
                // Attributes are reset before the erase, so the rest of the row is cleared with
                // the defaults.
                out += "\x1b[m\x1b[K";
                if (++redrawRow == 50) {
                    redrawRow = 0;
                    out += "\x1b[?25h\x1b[?2026l";
                }
                break;
            case Kind::scrollRegion:
                // The cursor starts on the bottom row of the region, 45, so on a screen at least
                // that tall each line feed scrolls it.
                out += "\x1b[5;45r\x1b[45;1H";
                for (int i = 0; i < 10; ++i) {
                    asciiText(out, r, 10 + r.below(70));
                    out += "\r\n";
                }
                // From the region's top row, reverse index scrolls down; then come scroll up,
                // scroll down, insert and delete lines. The margins are reset last.
                out += "\x1b[5;1H\x1bM\x1bM\x1b[2S\x1b[1T\x1b[3L\x1b[2M\x1b[r";
                break;
            case Kind::randomBytes:
                for (int i = 0; i < 64; ++i) out += static_cast<char>(r.below(256));
                break;
            case Kind::cellColours:  // a line of 120 cells, each after two 256-colour SGRs
                for (int i = 0; i < 120; ++i) {
                    out += "\x1b[38;5;" + std::to_string(r.below(256)) + ";48;5;" +
                           std::to_string(r.below(256)) + "m";
                    // 0x21 to 0x7E: printable and never a space.
                    out += static_cast<char>(0x21 + r.below(94));
                }
                out += "\x1b[0m\r\n";
                break;
        }
    }
    // The cut may split an escape sequence or a UTF-8 character, so consumers must cope with an
    // unfinished end.
    out.resize(size);
    return out;
}

}  // namespace ombry::corpus
