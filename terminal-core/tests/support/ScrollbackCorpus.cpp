/*
 * Writes seeded fake terminal output and packs such text into page-sized binary blocks. The
 * generators print through a Writer, which counts down a line budget and swallows whatever comes
 * after it, while generate repeats one of them until the budget is used up. They draw from a
 * single random stream, so adding, removing or moving a draw changes the text after it. PagePacker
 * works apart from them: it reads text byte by byte, tracks row, column and current style, opens a
 * block on first use, and closes it when its rows are full or the text ends.
 */
#include "support/ScrollbackCorpus.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "support/TestRandom.h"

namespace zaririrovi::testsupport {

namespace {

using Random = TestRandom;

using Words = std::array<std::string_view, 16>;

// Nouns and verbs must begin with a lower-case ASCII letter, because identifier and gitLog make
// capitals of them by arithmetic.
constexpr Words nouns = {"page",   "cursor",  "screen",  "buffer", "row",    "cell",
                         "style",  "parser",  "stream",  "window", "render", "glyph",
                         "config", "session", "history", "socket"};
constexpr Words verbs = {"update", "resize", "scroll", "encode", "decode", "flush",
                         "attach", "detach", "insert", "erase",  "split",  "merge",
                         "track",  "reset",  "apply",  "clear"};
constexpr Words types = {"int",      "bool",     "size_t",       "uint16_t",
                         "uint32_t", "uint64_t", "std::string",  "Page&",
                         "Row*",     "Cell",     "const Style&", "double",
                         "auto",     "Pin",      "Screen&",      "std::span<const uint8_t>"};
constexpr Words extensions = {".cpp", ".h",   ".txt", ".md",     ".json", ".toml", ".sh",   ".py",
                              ".o",   ".png", ".log", ".tar.gz", ".zip",  "",      ".conf", ".c"};
constexpr std::array<std::string_view, 8> months = {"Jan", "Feb", "Mar", "Apr",
                                                    "May", "Jun", "Jul", "Aug"};
constexpr std::array<std::string_view, 6> users = {"dana",    "root", "www-data",
                                                   "builder", "sam",  "postgres"};

// Joins a verb and a capitalised noun: "flush" and "cursor" give "flushCursor".
std::string identifier(Random& rng) {
    std::string id(rng.pick(verbs));
    std::string_view noun = rng.pick(nouns);
    id += static_cast<char>(noun[0] - 'a' + 'A');
    id += noun.substr(1);
    return id;
}

std::string fileName(Random& rng) {
    std::string name(rng.pick(nouns));
    if (rng.chance(40)) {
        name += '_';
        name += rng.pick(verbs);
    }
    return name;
}

// The bound is exclusive, so number(rng, 10) is a single digit, which the tables below use to keep
// their columns in line.
std::string number(Random& rng, std::size_t below) {
    return std::to_string(rng.below(below));
}

// Text already as wide as the column comes back whole, not cut: in width 3, "7" gets two spaces in
// front and "1234" stays as it is.
std::string padLeft(std::string s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// Appends lines to `out` until `count` lines have been written; each generator stops early when
// the budget runs out, so the total is exact.
class Writer {
  public:
    Writer(std::string& out, std::size_t budget) : out_(out), budget_(budget) {}
    bool full() const { return budget_ == 0; }
    // Counts calls, not newlines, so text must hold no newline of its own or the total is off.
    // Once the budget is spent a call does nothing, which lets generators end with unconditional
    // lines.
    void line(std::string_view text) {
        if (budget_ == 0) return;
        out_ += text;
        out_ += '\n';
        --budget_;
    }

  private:
    std::string& out_;
    std::size_t budget_;
};

// The command generators start with this line, so each step writes something and generate's loop
// comes to an end.
void prompt(Writer& w, Random& rng, std::string_view command) {
    std::string line = "\x1b[01;32mdana@devbox\x1b[00m:\x1b[01;34m~/src/";
    line += rng.pick(nouns);
    line += "\x1b[00m$ ";
    line += command;
    w.line(line);
}

void buildLog(Writer& w, Random& rng) {
    prompt(w, rng, "cmake --build build -j8");
    const std::size_t steps = 5 + rng.below(40);
    for (std::size_t i = 0; i < steps && !w.full(); ++i) {
        // Integer division that still reaches 100 on the last step: with 8 steps the first gives
        // 12 and the eighth 100.
        const std::size_t percent = (i + 1) * 100 / steps;
        std::string file = fileName(rng);
        if (rng.chance(85)) {
            w.line("[" + padLeft(std::to_string(percent), 3) +
                   "%] Building CXX object terminal-core/CMakeFiles/zaririrovi.dir/" + file +
                   ".cpp.o");
        } else {
            // A warning takes three lines of the budget, so the text may end partway through one.
            w.line("src/" + file + ".cpp:" + number(rng, 900) + ":" + number(rng, 80) +
                   ": warning: unused variable '" + identifier(rng) + "' [-Wunused-variable]");
            w.line("  " + number(rng, 900) + " |     " + std::string(rng.pick(types)) + " " +
                   identifier(rng) + " = 0;");
            w.line("      |     ^~~~~~~~~~~~~~~~~~");
        }
    }
    w.line("[100%] Linking CXX static library libzaririrovi.a");
    w.line("[100%] Built target zaririrovi");
}

void gitLog(Writer& w, Random& rng) {
    prompt(w, rng, "git log --oneline -20");
    for (int i = 0; i < 20 && !w.full(); ++i) {
        char hash[8];
        for (char& c : hash) c = "0123456789abcdef"[rng.below(16)];
        std::string verb(rng.pick(verbs));
        verb[0] = static_cast<char>(verb[0] - 'a' + 'A');
        // The array has no terminating zero, so the length is passed explicitly.
        w.line("\x1b[33m" + std::string(hash, 7) + "\x1b[m " + verb + " " +
               std::string(rng.pick(nouns)) + " when the " + std::string(rng.pick(nouns)) + " " +
               std::string(rng.pick(verbs)) + "s");
    }
}

void processTable(Writer& w, Random& rng) {
    prompt(w, rng, "ps aux | head -25");
    w.line("USER         PID %CPU %MEM    VSZ   RSS TTY      STAT START   TIME COMMAND");
    for (int i = 0; i < 24 && !w.full(); ++i) {
        std::string line = std::string(rng.pick(users));
        // Pads the user to nine columns. The longest names have eight characters, so a space is
        // left after them; a name of more than nine would be cut.
        line.resize(9, ' ');
        line += padLeft(number(rng, 40000), 7) + "  " + number(rng, 10) + "." + number(rng, 10) +
                "  " + number(rng, 5) + "." + number(rng, 10) + padLeft(number(rng, 900000), 7) +
                padLeft(number(rng, 90000), 6) + " ?        Ss   09:1" + number(rng, 10) +
                "   0:0" + number(rng, 10) + " /usr/bin/" + fileName(rng) +
                (rng.chance(50) ? " --" + std::string(rng.pick(verbs)) : "");
        w.line(line);
    }
}

void kernelLog(Writer& w, Random& rng) {
    prompt(w, rng, "sudo dmesg | tail -30");
    std::size_t seconds = rng.below(5000);
    for (int i = 0; i < 30 && !w.full(); ++i) {
        // Adding to a running value keeps the seconds from going down between entries.
        seconds += rng.below(40);
        // Starting at 100000 gives the fraction six digits without zero padding.
        std::string micros = std::to_string(100000 + rng.below(900000));
        w.line("[" + padLeft(std::to_string(seconds), 5) + "." + micros + "] usb 1-" +
               number(rng, 9) + ": new high-speed USB device number " + number(rng, 20) +
               " using xhci_hcd");
    }
}

void shellCommand(Writer& w, Random& rng) {
    switch (rng.below(4)) {
        case 0:
            buildLog(w, rng);
            break;
        case 1:
            gitLog(w, rng);
            break;
        case 2:
            processTable(w, rng);
            break;
        default:
            kernelLog(w, rng);
            break;
    }
}

void listing(Writer& w, Random& rng) {
    prompt(w, rng, "ls -l --color=auto");
    const std::size_t entries = 3 + rng.below(40);
    w.line("total " + number(rng, 2000));
    for (std::size_t i = 0; i < entries && !w.full(); ++i) {
        // One draw picks the kind: 0 to 2 a directory, 3 an executable, 4 a link, 5 to 9 a plain
        // file. The mode and the colouring below follow from it.
        const std::size_t kind = rng.below(10);
        const bool dir = kind < 3, exec = kind == 3, link = kind == 4;
        std::string line = dir    ? "drwxr-xr-x"
                           : exec ? "-rwxr-xr-x"
                           : link ? "lrwxrwxrwx"
                                  : "-rw-r--r--";
        line += " " + padLeft(number(rng, 20), 2) + " dana dana " +
                padLeft(dir ? "4096" : number(rng, 200000), 7) + " " +
                std::string(rng.pick(months)) + " " + padLeft(number(rng, 28), 2) + " " +
                padLeft(number(rng, 24), 2) + ":" + std::to_string(10 + rng.below(50)) + " ";
        std::string name = fileName(rng);
        if (dir) {
            line += "\x1b[0m\x1b[01;34m" + name + "\x1b[0m";
        } else if (exec) {
            line += "\x1b[01;32m" + name + "\x1b[0m";
        } else if (link) {
            line +=
                "\x1b[01;36m" + name + "\x1b[0m -> ../" + name + std::string(rng.pick(extensions));
        } else {
            // Archives and .png names are coloured by extension; the rest, the empty extension
            // among them, are written without an escape sequence.
            std::string_view ext = rng.pick(extensions);
            if (ext == ".tar.gz" || ext == ".zip") {
                line += "\x1b[01;31m" + name + std::string(ext) + "\x1b[0m";
            } else if (ext == ".png") {
                line += "\x1b[01;35m" + name + std::string(ext) + "\x1b[0m";
            } else {
                line += name + std::string(ext);
            }
        }
        w.line(line);
    }
}

void sourceFunction(Writer& w, Random& rng) {
    const std::string name = identifier(rng);
    w.line("");
    w.line("// " + std::string(rng.pick(verbs)) + "s the " + std::string(rng.pick(nouns)) +
           " and reports whether the " + std::string(rng.pick(nouns)) + " changed.");
    w.line(std::string(rng.pick(types)) + " " + name + "(" + std::string(rng.pick(types)) + " " +
           std::string(rng.pick(nouns)) + ", " + std::string(rng.pick(types)) + " " +
           std::string(rng.pick(nouns)) + "Count) {");
    const std::size_t statements = 2 + rng.below(14);
    // Depth 1 is the function body. A loop raises it and case 2 lowers it, but not below 1, so the
    // body's own brace is left for the end.
    int depth = 1;
    for (std::size_t i = 0; i < statements && !w.full(); ++i) {
        const std::string indent(static_cast<std::size_t>(depth) * 4, ' ');
        switch (rng.below(5)) {
            case 0:
                w.line(indent + "for (std::size_t i = 0; i < " + std::string(rng.pick(nouns)) +
                       "Count; ++i) {");
                ++depth;
                break;
            case 1:
                w.line(indent + "if (" + std::string(rng.pick(nouns)) + "." + identifier(rng) +
                       "() == nullptr) return false;");
                break;
            case 2:
                if (depth > 1) {
                    --depth;
                    w.line(std::string(static_cast<std::size_t>(depth) * 4, ' ') + "}");
                    break;
                }
                // No loop is open here, so there is nothing to close and a declaration is written
                // in its place.
                [[fallthrough]];
            case 3:
                w.line(indent + "const " + std::string(rng.pick(types)) + " " + identifier(rng) +
                       " = " + identifier(rng) + "(" + std::string(rng.pick(nouns)) + ");");
                break;
            default:
                w.line(indent + std::string(rng.pick(nouns)) + "_." + identifier(rng) + "(" +
                       number(rng, 256) + ", " + std::string(rng.pick(nouns)) + ");");
                break;
        }
    }
    while (depth-- > 1) w.line(std::string(static_cast<std::size_t>(depth + 1) * 4, ' ') + "}");
    w.line("    return true;");
    w.line("}");
}

void sourceFile(Writer& w, Random& rng) {
    const std::string file = fileName(rng);
    prompt(w, rng, "cat src/" + file + ".cpp");
    w.line("#include \"" + file + ".h\"");
    w.line("");
    w.line("#include <cstdint>");
    w.line("#include <vector>");
    w.line("");
    w.line("namespace zaririrovi {");
    const std::size_t functions = 1 + rng.below(6);
    for (std::size_t i = 0; i < functions && !w.full(); ++i) sourceFunction(w, rng);
    w.line("");
    w.line("}  // namespace zaririrovi");
}

// With the same seed, a smaller line count yields a prefix of a larger one's text, because the
// budget changes nothing until it is spent. The step has to write at least one line per call, or
// the loop wouldn't end. Zero lines give an empty string.
template <typename Generate>
std::string generate(std::size_t lines, std::uint64_t seed, Generate step) {
    std::string out;
    out.reserve(lines * 64);
    Writer w(out, lines);
    Random rng(seed);
    while (!w.full()) step(w, rng);
    return out;
}

// Cell word: code point in bits 2-22, style id in bits 26-41. Row word: cell offset in bits
// 0-31, wrap bit 32, wrap continuation bit 33, styled bit 35.
constexpr std::uint64_t rowWrap = std::uint64_t{1} << 32;
constexpr std::uint64_t rowWrapContinuation = std::uint64_t{1} << 33;
constexpr std::uint64_t rowStyled = std::uint64_t{1} << 35;
// Room for 1024 entries of 16 bytes at the end of a block.
constexpr std::size_t styleTableBytes = 16 * 1024;

// Between calls, page_ is empty when no block is open, row_ is below rowsPerPage_, and column_ may
// equal columns_ while a full row waits for its next character.
class PagePacker {
  public:
    // A row costs one row word and one word per column. With 80 columns that is 648 bytes, and
    // (397312 - 16384) / 648 gives 587 rows; the bytes left over stay zero.
    explicit PagePacker(std::uint16_t columns)
        : columns_(columns),
          rowsPerPage_((ScrollbackCorpus::pageBytes - styleTableBytes) / (8 + 8 * columns)) {}

    void feed(std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
                // Starts after the '[', which itself lies in the range of final bytes and would
                // end the scan at once.
                std::size_t end = i + 2;
                while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
                // A sequence with another final byte leaves the style alone. One cut off by the
                // end of the text is dropped, and end then finishes the loop.
                if (end < text.size() && text[end] == 'm')
                    style_ = styleId(text.substr(i + 2, end - i - 2));
                i = end;
            } else if (c == '\n') {
                newRow(false);
            } else if (c == '\t') {
                // Moves to the next multiple of 8, held at the last column so that a tab doesn't
                // wrap: from column 3 to 8, and in 80 columns from 75 to 79.
                column_ = std::min<std::size_t>((column_ / 8 + 1) * 8, columns_ - 1u);
            } else {
                put(static_cast<unsigned char>(c));
            }
        }
    }

    // Moves the blocks out, so it is meant to be called once, after the last feed.
    std::vector<std::vector<std::uint8_t>> finish() {
        // When the text ended exactly on a page boundary, its last block is already closed, and
        // this test avoids adding an empty one.
        if (row_ != 0 || column_ != 0) closePage();
        return std::move(pages_);
    }

  private:
    std::uint16_t styleId(std::string_view params) {
        if (params.empty() || params == "0" || params == "00") return 0;
        // Ids count up from 1 in order of first use and carry on across pages. For known
        // parameters the offered id is ignored: "01;32", "01;34", "01;32" give 1, 2, 1.
        auto [it, added] = styles_.try_emplace(std::string(params), styles_.size() + 1);
        return static_cast<std::uint16_t>(it->second);
    }

    void put(std::uint32_t codePoint) {
        // Wraps late, when one more character arrives, so 80 characters and a newline in 80
        // columns take one row, not two.
        if (column_ == columns_) newRow(true);
        ensurePage();
        // An 'A' (65) in style 2 becomes 65 << 2 | 2 << 26, which is 134217988.
        const std::uint64_t cell = std::uint64_t{codePoint} << 2 | std::uint64_t{style_} << 26;
        store(cellOffset(row_) + column_ * 8, cell);
        if (style_ != 0) rowFlags_ |= rowStyled;
        ++column_;
    }

    void newRow(bool wrapped) {
        ensurePage();
        // Replaces the word that ensurePage laid down, now with the flags gathered while the row
        // was filled.
        std::uint64_t word = cellOffset(row_) | rowFlags_;
        if (wrapped) word |= rowWrap;
        store(row_ * 8, word);
        // A wrapped row marks its successor, even one on the next page, since closePage leaves
        // rowFlags_ alone.
        rowFlags_ = wrapped ? rowWrapContinuation : 0;
        column_ = 0;
        if (++row_ == rowsPerPage_) closePage();
    }

    void ensurePage() {
        if (!page_.empty()) return;
        page_.assign(ScrollbackCorpus::pageBytes, 0);
        // Row words get their cell offsets up front, so rows the text doesn't reach still point at
        // their cells.
        for (std::size_t r = 0; r < rowsPerPage_; ++r) store(r * 8, cellOffset(r));
    }

    void closePage() {
        ensurePage();
        // Style table: one 16-byte entry per style (kind byte + palette index as foreground,
        // a reference count), as a page's style set would hold it.
        std::size_t at = ScrollbackCorpus::pageBytes - styleTableBytes;
        // Runs in order of the parameter text, not of id. styles_ isn't cleared between pages, so
        // a block lists styles seen on earlier pages too.
        for (const auto& [params, id] : styles_) {
            if (at + 16 > ScrollbackCorpus::pageBytes) break;
            page_[at] = 1;
            page_[at + 1] = static_cast<std::uint8_t>(30 + id % 8);
            page_[at + 12] = static_cast<std::uint8_t>(params.find("01") == 0 ? 1 : 0);
            page_[at + 14] = static_cast<std::uint8_t>(id);
            at += 16;
        }
        pages_.push_back(std::move(page_));
        // A moved-from vector has no guaranteed content, and ensurePage relies on empty() to tell
        // that a new block is needed.
        page_.clear();
        row_ = 0;
    }

    // Cells follow the whole array of row words: in 80 columns row 0 starts at 587 * 8 = 4696 and
    // row 1 at 5336.
    std::size_t cellOffset(std::size_t row) const { return rowsPerPage_ * 8 + row * columns_ * 8; }

    // Writes in the host's byte order. A block must be open, with 8 bytes left from at.
    void store(std::size_t at, std::uint64_t word) { std::memcpy(page_.data() + at, &word, 8); }

    std::size_t columns_;
    std::size_t rowsPerPage_;
    std::vector<std::vector<std::uint8_t>> pages_;
    std::vector<std::uint8_t> page_;
    std::map<std::string, std::size_t> styles_;
    std::size_t row_ = 0;
    std::size_t column_ = 0;
    std::uint64_t rowFlags_ = 0;
    std::uint16_t style_ = 0;
};

}  // namespace

std::string ScrollbackCorpus::shellOutput(std::size_t lines, std::uint64_t seed) {
    return generate(lines, seed, shellCommand);
}

std::string ScrollbackCorpus::colouredListing(std::size_t lines, std::uint64_t seed) {
    return generate(lines, seed, listing);
}

std::string ScrollbackCorpus::sourceCode(std::size_t lines, std::uint64_t seed) {
    return generate(lines, seed, sourceFile);
}

std::string ScrollbackCorpus::scrollback(std::size_t lines, std::uint64_t seed) {
    return generate(lines, seed, [](Writer& w, Random& rng) {
        // Two of the four values go to shell commands, one to listings and one to source files.
        const std::size_t kind = rng.below(4);
        if (kind < 2) {
            shellCommand(w, rng);
        } else if (kind == 2) {
            listing(w, rng);
        } else {
            sourceFile(w, rng);
        }
    });
}

std::vector<std::vector<std::uint8_t>> ScrollbackCorpus::packPages(std::string_view text,
                                                                   std::uint16_t columns) {
    PagePacker packer(columns);
    packer.feed(text);
    return packer.finish();
}

}  // namespace zaririrovi::testsupport
