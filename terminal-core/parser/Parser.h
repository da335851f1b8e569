#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "parser/CsiSequence.h"
#include "parser/OscParser.h"

namespace zaririrovi {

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

    static constexpr size_t maxParams = CsiParameters::kMaxCount;
    static constexpr size_t maxIntermediates = CsiSequence::kMaxIntermediates;
    static constexpr uint16_t maxParamValue = 65535;

    // Views into the parser, valid until the next byte is fed. A CSI is handed over as the
    // CsiSequence the decoder takes.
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
        // the final byte; oscDispatch, apcEnd: the byte that ended the string.
        uint32_t value = 0;
        std::span<const uint8_t> intermediates;
        std::span<const uint16_t> params;
        const CsiSequence* csi = nullptr;  // csiDispatch: the parser's completed sequence
        OscCollected* osc = nullptr;       // oscDispatch: what was collected; value: the terminator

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
        sequence.intermediateCount = 0;
        sequence.parameters.count = 0;
        sequence.parameters.colonBits = 0;
        current = 0;
        hasDigits = false;
    }
    // The param action: a digit, ';' or ':'.
    void param(uint8_t byte);
    // The collect action: one intermediate or private marker.
    void collect(uint8_t byte);
    // The csi_dispatch action with final byte `final`: the completed sequence (see
    // CsiSequence::completed, which drops one with too many parameters), or nothing when it is
    // dropped or has colons outside SGR. Valid until the next byte is fed.
    const CsiSequence* finishCsi(uint8_t final) {
        sequence.finalByte = final;
        const bool kept = sequence.complete(current, hasDigits);
        current = 0;
        hasDigits = false;
        if (!kept) return nullptr;
        if (final != 'm' && sequence.parameters.anyColon()) [[unlikely]] {
            logColonsOutsideSgr(sequence);
            return nullptr;
        }
        return &sequence;
    }

    std::span<const uint8_t> intermediateView() const {
        return {sequence.intermediates.data(), sequence.intermediateCount};
    }
    std::span<const uint16_t> paramView() const { return sequence.parameters.view(); }

    OscParser osc;
    // The intermediates and parameters collected so far (for ESC and DCS too); `current` is the
    // parameter whose digits are being read.
    CsiSequence sequence;
    uint16_t current = 0;
    State state = State::ground;
    bool hasDigits = false;

private:
    [[gnu::cold, gnu::noinline]] static void logColonsOutsideSgr(const CsiSequence& csi);
};

}  // namespace zaririrovi
