#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "parser/TerminalStream.h"
#include "support/RecordingHandler.h"

namespace zaririrovi::testing {

inline const uint8_t* bytesOf(std::string_view s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Feeds `input` to a fresh stream in writes of the given sizes (the last size repeats) and
// returns the recorded events.
inline std::vector<std::string> feed(std::string_view input, std::vector<size_t> writeSizes = {},
                                     uint64_t unknownOscLimit = 0) {
    RecordingHandler handler;
    TerminalStream<RecordingHandler> stream(handler);
    stream.parser().osc.setUnknownPayloadLimit(unknownOscLimit);
    if (writeSizes.empty()) writeSizes.push_back(input.size() == 0 ? 1 : input.size());
    size_t i = 0;
    size_t w = 0;
    while (i < input.size()) {
        size_t n = std::min(writeSizes[std::min(w, writeSizes.size() - 1)], input.size() - i);
        stream.write(bytesOf(input) + i, n);
        i += n;
        ++w;
    }
    return handler.events;
}

}  // namespace zaririrovi::testing
