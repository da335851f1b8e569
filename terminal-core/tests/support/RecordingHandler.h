/*
 * Turns parser callbacks into a list of text lines that tests compare with the expected ones. Most
 * callbacks push one finished line, while prints, DCS bytes and APC bytes pass through
 * appendBytes(), which extends the last line if it is of the same kind. The three counters stand
 * beside the lines and tell which print callback delivered the text, a difference the merged lines
 * hide.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parser/Parser.h"

namespace zaririrovi::testing {

// Records the stream's actions as readable lines. Consecutive prints (single, slice or ASCII
// run), DCS data and APC data merge into one line each, so any split of the input that yields
// the same actions yields the same lines.
struct RecordingHandler {
    std::vector<std::string> events;
    size_t asciiRuns = 0;
    size_t slices = 0;
    size_t singlePrints = 0;

    void print(uint32_t cp) {
        ++singlePrints;
        appendText(cp);
    }
    void printSlice(const uint32_t* cps, size_t n) {
        ++slices;
        for (size_t i = 0; i < n; ++i) appendText(cps[i]);
    }
    void printAsciiRun(const uint8_t* bytes, size_t n) {
        ++asciiRuns;
        for (size_t i = 0; i < n; ++i) appendText(bytes[i]);
    }
    void execute(uint8_t byte) { events.push_back("exec " + hex(byte)); }
    void ignoreDecodedC1(uint32_t cp) { events.push_back("c1 " + hex(cp)); }
    void csiDispatch(const CsiSequence& csi) {
        // The separator bits are written only when one is set. Intermediate "?", parameters 1 and
        // 2 and final 'h' give "csi ?{1,2} h".
        const uint32_t separators = csi.parameters.colonBits;
        events.push_back("csi " + std::string(csi.intermediateBytes()) +
                         params(csi.parameters.view()) +
                         (separators ? " sep=" + std::to_string(separators) : "") + " " +
                         static_cast<char>(csi.finalByte));
    }
    void escDispatch(const Parser::Esc& esc) {
        events.push_back("esc " + chars(esc.intermediates) + static_cast<char>(esc.final));
    }
    // The OSC as collected (the typed commands are checked with their own handler).
    void oscDispatch(const OscCollected& c, uint8_t terminator) {
        // Number 2 with payload "hello" ended by 0x07 gives "osc 2 'hello' bel". States other than
        // number and unknownTruncated, invalid among them, read as "unknown".
        const bool truncated = c.state == OscCollectState::unknownTruncated;
        std::string line = "osc ";
        if (c.state == OscCollectState::number) {
            line += std::to_string(c.number);
        } else {
            line += truncated ? "unknown_truncated" : "unknown";
        }
        // The quotes appear whenever a payload was being collected, so an empty payload ('')
        // differs from none.
        if (c.collecting) line += " '" + std::string(c.payload.bytes()) + "'";
        if (truncated) line += " truncated";
        line += terminator == 0x07 ? " bel" : " st";
        events.push_back(line);
    }
    void dcsHook(const Parser::Dcs& dcs) {
        events.push_back("hook " + chars(dcs.intermediates) + params(dcs.params) + " " +
                         static_cast<char>(dcs.final));
    }
    void dcsPut(uint8_t byte) { appendBytes("put ", &byte, 1); }
    void dcsUnhook() { events.push_back("unhook"); }
    void apcStart() { events.push_back("apc start"); }
    void apcPut(uint8_t byte) { appendBytes("apc data ", &byte, 1); }
    void apcPutSlice(const uint8_t* bytes, size_t n) { appendBytes("apc data ", bytes, n); }
    void apcEnd(bool terminated) { events.push_back(terminated ? "apc end" : "apc cancel"); }

    void clear() {
        events.clear();
        asciiRuns = slices = singlePrints = 0;
    }

    // Lower-case hex without prefix and at least two digits: 7 gives "07", 0x9b gives "9b". The
    // loop runs once even for 0, which gives "00".
    static std::string hex(uint32_t v) {
        static const char* digits = "0123456789abcdef";
        std::string s;
        do {
            s.insert(s.begin(), digits[v & 15]);
            v >>= 4;
        } while (v != 0);
        return s.size() == 1 ? "0" + s : s;
    }

private:
    static std::string chars(std::span<const uint8_t> bytes) {
        return std::string(bytes.begin(), bytes.end());
    }
    static std::string params(std::span<const uint16_t> values) {
        std::string s = "{";
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0) s += ",";
            s += std::to_string(values[i]);
        }
        return s + "}";
    }
    void appendBytes(const std::string& prefix, const uint8_t* bytes, size_t n) {
        // rfind from position 0 tests whether the last line starts with the prefix. An event of
        // another kind in between therefore starts a new line, as "unhook" and "hook" do between
        // the data of two DCS strings. A call with n = 0 can still add a line holding just the
        // prefix.
        if (events.empty() || events.back().rfind(prefix, 0) != 0) events.push_back(prefix);
        events.back().append(reinterpret_cast<const char*>(bytes), n);
    }
    // Encodes the codepoint as UTF-8 first, so the three print callbacks give the same bytes for
    // the same text: 0xE9 becomes C3 A9.
    void appendText(uint32_t cp) {
        char utf8[4];
        size_t n = 0;
        if (cp < 0x80) {
            utf8[n++] = static_cast<char>(cp);
        } else if (cp < 0x800) {
            utf8[n++] = static_cast<char>(0xC0 | (cp >> 6));
            utf8[n++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            utf8[n++] = static_cast<char>(0xE0 | (cp >> 12));
            utf8[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            utf8[n++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            utf8[n++] = static_cast<char>(0xF0 | (cp >> 18));
            utf8[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            utf8[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            utf8[n++] = static_cast<char>(0x80 | (cp & 0x3F));
        }
        appendBytes("print ", reinterpret_cast<const uint8_t*>(utf8), n);
    }
};

}  // namespace zaririrovi::testing
