#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "OscParser.h"

namespace zaririrovi {

class LogWriter;

// The VT parser: a table-driven state machine over the bytes of control sequences. `next` steps
// one byte and returns the actions it produced; the stream's fast paths read and write the
// fields directly and must leave them exactly as `next` would.
class Parser final {
public:
    enum class State : uint8_t {
        ground = 0,
        escape = 1,
        escapeIntermediate = 2,
        csiEntry = 3,
        csiIntermediate = 4,
        csiParam = 5,
        csiIgnore = 6,
        dcsEntry = 7,
        dcsParam = 8,
        dcsIntermediate = 9,
        dcsPassthrough = 10,
        dcsIgnore = 11,
        oscString = 12,
        sosPmApcString = 13,
    };
    static constexpr size_t stateCount = 14;

    enum class TransitionAction : uint8_t {
        none = 0,
        ignore = 1,
        print = 2,
        execute = 3,
        collect = 4,
        param = 5,
        escDispatch = 6,
        csiDispatch = 7,
        put = 8,
        oscPut = 9,
        apcPut = 10,
    };

    struct Transition {
        State next;
        TransitionAction action;
    };
    using Table = std::array<std::array<Transition, stateCount>, 256>;
    static const Table table;

    static constexpr size_t maxParams = 24;
    static constexpr size_t maxIntermediates = 4;
    static constexpr uint16_t maxParamValue = 65535;
    static constexpr uint32_t separatorMask = 0xFFFFFF;

    // Views into the parser, valid until the next byte is fed.
    struct Csi {
        std::span<const uint8_t> intermediates;
        std::span<const uint16_t> params;
        uint32_t separators = 0;  // bit i: parameter i was ended by ':'
        uint8_t final = 0;
    };
    struct Esc {
        std::span<const uint8_t> intermediates;
        uint8_t final = 0;
    };
    struct Dcs {
        std::span<const uint8_t> intermediates;
        std::span<const uint16_t> params;
        uint8_t final = 0;
    };

    struct Action {
        enum class Kind : uint8_t {
            print = 0,
            execute = 1,
            csiDispatch = 2,
            escDispatch = 3,
            oscDispatch = 4,
            dcsHook = 5,
            dcsPut = 6,
            dcsUnhook = 7,
            apcStart = 8,
            apcPut = 9,
            apcEnd = 10,
        };
        Kind kind = Kind::print;
        // print: the code point; execute, dcsPut, apcPut: the byte; the dispatches and the hook:
        // the final byte; apcEnd: the byte that ended the string.
        uint32_t value = 0;
        std::span<const uint8_t> intermediates;
        std::span<const uint16_t> params;
        uint32_t separators = 0;
        const OscParser::Command* osc = nullptr;

        Csi csi() const { return {intermediates, params, separators, static_cast<uint8_t>(value)}; }
        Esc esc() const { return {intermediates, static_cast<uint8_t>(value)}; }
        Dcs dcs() const { return {intermediates, params, static_cast<uint8_t>(value)}; }
    };

    // Up to three actions in order: exit of the state left, transition, entry of the state entered.
    struct Step {
        std::array<Action, 3> actions;
        uint8_t count = 0;

        std::span<const Action> view() const { return {actions.data(), count}; }
    };

    explicit Parser(Allocator* allocator = nullptr,
                    uint64_t allocatedPayloadLimit = OscParser::defaultAllocatedPayloadLimit,
                    uint64_t unknownPayloadLimit = 0)
        : osc(allocator, allocatedPayloadLimit, unknownPayloadLimit) {}

    // Steps one byte; the new state is stored before the actions are returned.
    Step next(uint8_t byte);
    // Forgets the collected intermediates and parameters.
    void clear() {
        intermediatesCount = 0;
        paramsCount = 0;
        separators = 0;
        current = 0;
        hasDigits = false;
    }
    // The param action: a digit, ';' or ':'.
    void param(uint8_t byte);
    // The collect action: one intermediate or private marker.
    void collect(uint8_t byte);
    // The csi_dispatch action with final byte `final`: appends the parameter being read and
    // returns the sequence, or nothing when it has too many parameters or colons outside SGR.
    std::optional<Csi> finishCsi(uint8_t final) {
        if (paramsCount >= maxParams) return std::nullopt;
        if (hasDigits) {
            params[paramsCount++] = current;
            current = 0;
            hasDigits = false;
        }
        Csi csi{intermediateView(), paramView(), separators, final};
        if (final != 'm' && separators != 0) [[unlikely]] {
            logColonsOutsideSgr(csi);
            return std::nullopt;
        }
        return csi;
    }

    std::span<const uint8_t> intermediateView() const { return {intermediates.data(), intermediatesCount}; }
    std::span<const uint16_t> paramView() const { return {params.data(), paramsCount}; }

    OscParser osc;
    uint32_t separators = 0;
    std::array<uint16_t, maxParams> params{};
    uint16_t current = 0;
    State state = State::ground;
    std::array<uint8_t, maxIntermediates> intermediates{};
    uint8_t intermediatesCount = 0;
    uint8_t paramsCount = 0;
    bool hasDigits = false;

private:
    [[gnu::cold, gnu::noinline]] static void logColonsOutsideSgr(const Csi& csi);
};

// Renders a CSI for log lines: "ESC [ ", intermediates, " { ", parameters joined by ", ", " } ",
// final byte.
void formatCsi(LogWriter& log, const Parser::Csi& csi);

}  // namespace zaririrovi
