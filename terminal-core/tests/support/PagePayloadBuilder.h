/*
 * Builds the bytes of a page record piece by piece, so that a test can also produce records whose
 * parts disagree. The adding methods append to separate buffers and keep the style, hyperlink and
 * grapheme counts; payload() then joins header, body, rows and graphemes in that fixed order, and
 * record() frames the result. Nothing is checked against the header.
 */
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "page/StoredStyle.h"
#include "snapshot/PageRecordHeader.h"
#include "support/SnapshotTestSupport.h"

namespace zaririrovi::testing {

// A page record payload assembled by hand.
struct PayloadBuilder {
    PageRecordHeader header{20, 3, 0, 0, 16, 192, 1024, 1024};
    Bytes body;
    std::vector<Bytes> rows;
    Bytes graphemes;
    uint32_t graphemeCount = 0;

    // Rows not set by a test stay empty: one zero flag byte and a 16-bit cell count of zero.
    PayloadBuilder() : rows(3, Bytes{std::byte{0}, std::byte{0}, std::byte{0}}) {}

    // Styles and hyperlinks share body, so the order of the calls is the order of the records.
    void style(uint16_t id, const StoredStyle::Bytes& style) {
        header.styleRecords += 1;
        appendLe(body, id);
        appendBytes(body, style);
    }
    void hyperlink(uint16_t id, uint8_t kind, const std::string& explicitId, const std::string& uri,
                   uint32_t implicitId = 0) {
        header.hyperlinkRecords += 1;
        appendLe(body, id);
        body.push_back(std::byte{kind});
        // Kind 1 carries the 32-bit implicitId and ignores explicitId; other kinds carry
        // explicitId behind its length.
        if (kind == 1) {
            appendLe(body, implicitId);
        } else {
            appendLe(body, static_cast<uint32_t>(explicitId.size()));
            for (char c : explicitId) body.push_back(static_cast<std::byte>(c));
        }
        appendLe(body, static_cast<uint32_t>(uri.size()));
        for (char c : uri) body.push_back(static_cast<std::byte>(c));
    }
    template <typename T>
    void row(uint16_t y, uint8_t flags, std::initializer_list<T> cells) {
        row(y, flags, std::vector<T>(cells));
    }
    template <typename T>
    void row(uint16_t y, uint8_t flags, const std::vector<T>& cells) {
        // Replaces the row's earlier bytes, so a second call for the same y wins. y must be below
        // rows.size(), which starts at 3.
        Bytes& r = rows[y];
        r.clear();
        r.push_back(std::byte{flags});
        appendLe(r, static_cast<uint16_t>(cells.size()));
        // T sets the type each cell is written as, so callers choose it through the list they
        // pass.
        for (T c : cells) appendLe(r, c);
    }
    void grapheme(uint16_t y, uint16_t x, std::initializer_list<uint32_t> codepoints) {
        graphemeCount += 1;
        appendLe(graphemes, y);
        appendLe(graphemes, x);
        appendLe(graphemes, static_cast<uint16_t>(codepoints.size()));
        for (uint32_t c : codepoints) appendLe(graphemes, c);
    }
    Bytes payload() const {
        Bytes out;
        appendBytes(out, header.encode());
        appendBytes(out, body);
        for (const Bytes& r : rows) appendBytes(out, r);
        appendLe(out, graphemeCount);
        appendBytes(out, graphemes);
        return out;
    }
    Bytes record(uint16_t tag = 3) const { return frame(tag, payload()); }
};

}  // namespace zaririrovi::testing
