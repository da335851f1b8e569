#pragma once

// The stream's whole-sequence CSI scans against its general path: a handler that takes plain SGR
// apart (so the scans run) must see the same actions as one without (whose sequences the parser's
// steps read), for any split of the input into writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "parser/TerminalStream.h"
#include "support/StreamCorpus.h"
#include "support/StreamTestSupport.h"

namespace zaririrovi::testing {

// Takes plain SGR apart, as the terminal's handler does, so the stream's whole-sequence scans
// run; records it as the general path's csiDispatch would be recorded.
struct SgrRecordingHandler : RecordingHandler {
    void sgrDispatch(const CsiParameters& parameters) {
        CsiSequence csi;
        csi.parameters = parameters;
        csi.finalByte = 'm';
        csiDispatch(csi);
    }
};

// Also takes plain CSIs from their final byte and parameters, as the terminal's handler does;
// recorded as the general path's csiDispatch would be.
struct PlainCsiRecordingHandler : SgrRecordingHandler {
    void plainCsiDispatch(uint8_t finalByte, const CsiParameters& parameters) {
        CsiSequence csi;
        csi.parameters = parameters;
        csi.finalByte = finalByte;
        csiDispatch(csi);
    }
};

template <typename Handler>
std::vector<std::string> feedTo(std::string_view input, const std::vector<size_t>& writes) {
    Handler handler;
    TerminalStream<Handler> stream(handler);
    size_t at = 0;
    for (size_t w = 0; at < input.size(); ++w) {
        const size_t n = std::min(writes[std::min(w, writes.size() - 1)], input.size() - at);
        stream.write(bytesOf(input) + at, n);
        at += n;
    }
    return handler.events;
}

// The general path against the scanning ones (with and without the plain shortcuts), for the
// whole input, one byte per write and every cut into two writes.
template <typename Handler>
void expectScanningSameAsGeneralPath(const std::string& input) {
    const auto expected = feedTo<RecordingHandler>(input, {1});
    ASSERT_EQ(feedTo<Handler>(input, {input.size()}), expected);
    ASSERT_EQ(feedTo<Handler>(input, {1}), expected);
    for (size_t cut = 1; cut < input.size(); ++cut) {
        ASSERT_EQ(feedTo<Handler>(input, {cut, input.size()}), expected) << "cut at " << cut;
    }
}

inline void expectSameAsGeneralPath(const std::string& input) {
    expectScanningSameAsGeneralPath<SgrRecordingHandler>(input);
    expectScanningSameAsGeneralPath<PlainCsiRecordingHandler>(input);
}

inline std::string repeated(std::string_view piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

// Hostile sequences: random bytes mostly from the parameter alphabet, now and then one of
// `others`, ended by one of `finals` (or by nothing, one time in `unendedOneIn`), packed so that
// sequences meet the scans' windows at every offset; fed whole and in writes of 7, 61 and 64.
struct RandomSequences {
    uint64_t seed;
    std::string_view alphabet;
    std::string_view others;
    std::string_view finals;
    uint32_t unendedOneIn;
    uint32_t shortLength;
};

inline void expectRandomSequencesSameAsGeneralPath(const RandomSequences& shape) {
    const std::string ESC = "\x1b";
    ombry::corpus::Random random(shape.seed);
    for (int round = 0; round < 300; ++round) {
        std::string input;
        while (input.size() < 600) {
            input += ESC + "[";
            const uint32_t length = random.below(random.below(4) == 0 ? 70 : shape.shortLength);
            for (uint32_t i = 0; i < length; ++i) {
                input += random.below(30) == 0
                             ? shape.others[random.below(static_cast<uint32_t>(shape.others.size()))]
                             : shape.alphabet[random.below(
                                   static_cast<uint32_t>(shape.alphabet.size()))];
            }
            if (random.below(shape.unendedOneIn) != 0) {
                input += shape.finals[random.below(static_cast<uint32_t>(shape.finals.size()))];
            }
            input += std::string(random.below(6), 'z');
        }
        const auto expected = feedTo<RecordingHandler>(input, {1});
        ASSERT_EQ(feedTo<SgrRecordingHandler>(input, {input.size()}), expected) << round;
        ASSERT_EQ(feedTo<PlainCsiRecordingHandler>(input, {input.size()}), expected) << round;
        for (size_t write : {size_t{7}, size_t{61}, size_t{64}}) {
            ASSERT_EQ(feedTo<SgrRecordingHandler>(input, {write}), expected) << round;
            ASSERT_EQ(feedTo<PlainCsiRecordingHandler>(input, {write}), expected) << round;
        }
    }
}

}  // namespace zaririrovi::testing
