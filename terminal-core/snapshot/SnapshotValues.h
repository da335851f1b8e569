#pragma once

#include "base/CoreError.h"
#include "page/Page.h"
#include "page/StoredStyle.h"
#include "page/Style.h"
#include "snapshot/PayloadBuffer.h"

namespace zaririrovi {

// The style and hyperlink encodings shared by page records and the screen record.
//   Style: the 16-byte stored style, normalised: bytes a colour's kind does not use are zero.
//   Hyperlink: u8 kind (1 implicit id, 2 explicit id); kind 1: u32 id number; kind 2: u32
//   length and the id bytes; then u32 URI length and the URI bytes. Both strings 1 to
//   2^32 - 1 bytes long.
struct SnapshotValues {
    static constexpr uint8_t implicitIdKind = 1;
    static constexpr uint8_t explicitIdKind = 2;
    static constexpr uint64_t maxStringLength = 0xFFFFFFFF;

    static StoredStyle::Bytes encodeStyle(const Style& style) noexcept;
    static Status writeStyle(PayloadBuffer& out, const Style& style) noexcept;
    // InvalidUri (empty URI), InvalidExplicitId (empty explicit id), StringTooLong; nothing is
    // written then.
    static Status writeHyperlink(PayloadBuffer& out, const HyperlinkSpec& link) noexcept;
};

}  // namespace zaririrovi
