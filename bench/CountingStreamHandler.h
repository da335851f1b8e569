#pragma once

// A stream handler for measuring the stream's front end alone: it only counts what it is given,
// so nothing can be optimised away. With TakesSgr it takes plain SGR apart from other sequences,
// as the terminal's handler does (the front end then reads whole SGR sequences itself).

#include <cstddef>
#include <cstdint>

#include "parser/TerminalStream.h"

namespace ombry::bench {

template <bool TakesSgr>
struct CountingStreamHandler {
    uint64_t sum = 0;
    void print(uint32_t cp) { sum += cp; }
    void printSlice(const uint32_t* cps, size_t n) { sum += n + cps[n - 1]; }
    void printAsciiRun(const uint8_t* bytes, size_t n) { sum += n + bytes[n - 1]; }
    void execute(uint8_t b) { sum += b; }
    void ignoreDecodedC1(uint32_t cp) { sum += cp; }
    void csiDispatch(const zaririrovi::CsiSequence& csi) {
        sum += csi.finalByte + csi.parameters.size();
    }
    void sgrDispatch(const zaririrovi::CsiParameters& parameters)
        requires TakesSgr
    {
        sum += 'm' + parameters.size();
    }
    void escDispatch(const zaririrovi::Parser::Esc& esc) { sum += esc.final; }
    void oscDispatch(const zaririrovi::OscCollected& c, uint8_t) { sum += c.payload.length; }
    void dcsHook(const zaririrovi::Parser::Dcs& dcs) { sum += dcs.final; }
    void dcsPut(uint8_t b) { sum += b; }
    void dcsUnhook() { ++sum; }
    void apcStart() { ++sum; }
    void apcPut(uint8_t b) { sum += b; }
    void apcPutSlice(const uint8_t*, size_t n) { sum += n; }
    void apcEnd(bool terminated) { sum += terminated; }
};

}  // namespace ombry::bench
