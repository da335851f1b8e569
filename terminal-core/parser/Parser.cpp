/*
 * Turns control-sequence bytes into actions by looking up a 256-by-14 table of transitions,
 * indexed by byte and then by state. A constexpr builder fills the table from broad ranges first
 * and exceptions after. `next` takes the transition for a byte, lets the state being left finish,
 * runs the transition's action, stores the new state and then runs that state's entry work.
 * Parameters and intermediates gather in the shared `sequence`, with the number being read held in
 * `current` and `hasDigits`, until a dispatch or a DCS hook hands them out as views.
 */
#include "parser/Parser.h"

#include "base/CoreLog.h"

namespace zaririrovi {

namespace {

using State = Parser::State;
using TA = Parser::TransitionAction;
using Kind = Parser::Action::Kind;

// Collects the table cell by cell. A later `set` overwrites an earlier one for the same byte and
// state, so the order of the calls is part of the result.
struct TableBuilder {
    Parser::Table table{};

    // By default each byte stays in its state and does nothing, so a pair that no rule names is
    // swallowed silently, as 0xA0-0xFF are in the CSI states.
    constexpr TableBuilder() {
        for (size_t b = 0; b < 256; ++b) {
            for (size_t s = 0; s < Parser::stateCount; ++s) {
                table[b][s] = {static_cast<State>(s), TA::none};
            }
        }
    }
    // Both ends of the range are included. The counter is wider than a byte so that a range ending
    // at 0xFF terminates.
    constexpr void set(State s, unsigned from, unsigned to, State next, TA action) {
        for (unsigned b = from; b <= to; ++b) table[b][static_cast<size_t>(s)] = {next, action};
    }
    constexpr void set(State s, unsigned byte, State next, TA action) {
        set(s, byte, byte, next, action);
    }
    // C0 controls other than CAN, SUB and ESC.
    constexpr void c0(State s, TA action) {
        set(s, 0x00, 0x17, s, action);
        set(s, 0x19, s, action);
        set(s, 0x1C, 0x1F, s, action);
    }
    constexpr void highBytes(State s, TA action) { set(s, 0xA0, 0xFF, s, action); }
};

constexpr Parser::Table buildTable() {
    TableBuilder t;

    t.c0(State::ground, TA::execute);
    t.set(State::ground, 0x20, 0x7E, State::ground, TA::print);
    // DEL prints nothing on a VT terminal: ignored, not printed.
    t.set(State::ground, 0x7F, State::ground, TA::ignore);

    t.c0(State::escape, TA::execute);
    t.set(State::escape, 0x20, 0x2F, State::escapeIntermediate, TA::collect);
    t.set(State::escape, 0x30, 0x7E, State::ground, TA::escDispatch);
    // This and the string and CSI introducers below carve exceptions out of the 0x30-0x7E dispatch
    // range just set; placed before it, they would be overwritten and ESC [ would be dispatched as
    // a plain escape.
    t.set(State::escape, 0x50, State::dcsEntry, TA::none);
    t.set(State::escape, 0x58, State::sosPmApcString, TA::none);
    t.set(State::escape, 0x5B, State::csiEntry, TA::none);
    t.set(State::escape, 0x5D, State::oscString, TA::none);
    t.set(State::escape, 0x5E, 0x5F, State::sosPmApcString, TA::none);
    t.set(State::escape, 0x7F, State::escape, TA::ignore);

    t.c0(State::escapeIntermediate, TA::execute);
    t.set(State::escapeIntermediate, 0x20, 0x2F, State::escapeIntermediate, TA::collect);
    t.set(State::escapeIntermediate, 0x30, 0x7E, State::ground, TA::escDispatch);
    t.set(State::escapeIntermediate, 0x7F, State::escapeIntermediate, TA::ignore);

    t.c0(State::csiEntry, TA::execute);
    t.set(State::csiEntry, 0x20, 0x2F, State::csiIntermediate, TA::collect);
    t.set(State::csiEntry, 0x30, 0x39, State::csiParam, TA::param);
    // A colon cannot open the parameters: ESC [ : drops the whole sequence, while after a first
    // digit or ';' the csiParam row accepts it as a separator.
    t.set(State::csiEntry, 0x3A, State::csiIgnore, TA::none);
    t.set(State::csiEntry, 0x3B, State::csiParam, TA::param);
    // A private marker is taken only as the first byte. It moves to csiParam, where another byte
    // of 0x3C-0x3F leads to csiIgnore.
    t.set(State::csiEntry, 0x3C, 0x3F, State::csiParam, TA::collect);
    t.set(State::csiEntry, 0x40, 0x7E, State::ground, TA::csiDispatch);
    t.set(State::csiEntry, 0x7F, State::csiEntry, TA::ignore);

    t.c0(State::csiIntermediate, TA::execute);
    t.set(State::csiIntermediate, 0x20, 0x2F, State::csiIntermediate, TA::collect);
    t.set(State::csiIntermediate, 0x30, 0x3F, State::csiIgnore, TA::none);
    t.set(State::csiIntermediate, 0x40, 0x7E, State::ground, TA::csiDispatch);
    t.set(State::csiIntermediate, 0x7F, State::csiIntermediate, TA::ignore);

    t.c0(State::csiParam, TA::execute);
    t.set(State::csiParam, 0x20, 0x2F, State::csiIntermediate, TA::collect);
    t.set(State::csiParam, 0x30, 0x3B, State::csiParam, TA::param);
    t.set(State::csiParam, 0x3C, 0x3F, State::csiIgnore, TA::none);
    t.set(State::csiParam, 0x40, 0x7E, State::ground, TA::csiDispatch);
    t.set(State::csiParam, 0x7F, State::csiParam, TA::ignore);

    t.c0(State::csiIgnore, TA::execute);
    t.set(State::csiIgnore, 0x20, 0x3F, State::csiIgnore, TA::ignore);
    // The final byte of a rejected CSI ends it without an action; until then its bytes are
    // consumed so that they are not printed.
    t.set(State::csiIgnore, 0x40, 0x7E, State::ground, TA::none);
    t.set(State::csiIgnore, 0x7F, State::csiIgnore, TA::ignore);

    // C0 controls in a DCS header are dropped, where the CSI states execute them.
    t.c0(State::dcsEntry, TA::ignore);
    t.set(State::dcsEntry, 0x20, 0x2F, State::dcsIntermediate, TA::collect);
    t.set(State::dcsEntry, 0x30, 0x39, State::dcsParam, TA::param);
    t.set(State::dcsEntry, 0x3A, State::dcsIgnore, TA::none);
    t.set(State::dcsEntry, 0x3B, State::dcsParam, TA::param);
    t.set(State::dcsEntry, 0x3C, 0x3F, State::dcsParam, TA::collect);
    // The final byte carries no action here because `next` makes the dcsHook on entering
    // dcsPassthrough, with this byte as its value.
    t.set(State::dcsEntry, 0x40, 0x7E, State::dcsPassthrough, TA::none);
    t.set(State::dcsEntry, 0x7F, State::dcsEntry, TA::ignore);

    t.c0(State::dcsParam, TA::ignore);
    t.set(State::dcsParam, 0x20, 0x2F, State::dcsIntermediate, TA::collect);
    t.set(State::dcsParam, 0x30, 0x39, State::dcsParam, TA::param);
    t.set(State::dcsParam, 0x3A, State::dcsIgnore, TA::none);
    t.set(State::dcsParam, 0x3B, State::dcsParam, TA::param);
    t.set(State::dcsParam, 0x3C, 0x3F, State::dcsIgnore, TA::none);
    t.set(State::dcsParam, 0x40, 0x7E, State::dcsPassthrough, TA::none);
    t.set(State::dcsParam, 0x7F, State::dcsParam, TA::ignore);

    t.c0(State::dcsIntermediate, TA::ignore);
    t.set(State::dcsIntermediate, 0x20, 0x2F, State::dcsIntermediate, TA::collect);
    t.set(State::dcsIntermediate, 0x30, 0x3F, State::dcsIgnore, TA::none);
    t.set(State::dcsIntermediate, 0x40, 0x7E, State::dcsPassthrough, TA::none);
    t.set(State::dcsIntermediate, 0x7F, State::dcsIntermediate, TA::ignore);

    t.c0(State::dcsPassthrough, TA::put);
    t.set(State::dcsPassthrough, 0x20, 0x7E, State::dcsPassthrough, TA::put);
    t.set(State::dcsPassthrough, 0x7F, State::dcsPassthrough, TA::ignore);
    // High bytes, 0x9C among them, are payload, so only CAN, SUB or ESC leaves this state.
    t.set(State::dcsPassthrough, 0x80, 0xFF, State::dcsPassthrough, TA::put);

    t.c0(State::dcsIgnore, TA::ignore);
    t.set(State::dcsIgnore, 0x80, 0xFF, State::dcsIgnore, TA::ignore);

    t.c0(State::oscString, TA::ignore);
    // BEL ends the string. This must follow `c0`, which has just marked the same byte as ignored.
    t.set(State::oscString, 0x07, State::ground, TA::none);
    t.set(State::oscString, 0x20, 0xFF, State::oscString, TA::oscPut);

    t.c0(State::sosPmApcString, TA::apcPut);
    t.set(State::sosPmApcString, 0x20, 0x7F, State::sosPmApcString, TA::apcPut);

    for (size_t s = 0; s < Parser::stateCount; ++s) {
        const auto state = static_cast<State>(s);
        // CAN and SUB abort, ESC restarts, in every state.
        t.set(state, 0x18, State::ground, TA::execute);
        t.set(state, 0x1A, State::ground, TA::execute);
        t.set(state, 0x1B, State::escape, TA::none);
        if (state == State::dcsPassthrough || state == State::dcsIgnore ||
            state == State::oscString) {
            // UTF-8 text contains bytes of this range: U+00DC is C3 9C, and its second byte would
            // otherwise end an OSC string halfway through the character.
            continue;  // 8-bit controls are payload there
        }
        t.set(state, 0x80, 0x8F, State::ground, TA::execute);
        t.set(state, 0x91, 0x97, State::ground, TA::execute);
        t.set(state, 0x99, 0x9A, State::ground, TA::execute);
        t.set(state, 0x90, State::dcsEntry, TA::none);
        t.set(state, 0x9B, State::csiEntry, TA::none);
        // The 8-bit string terminator needs no action of its own: leaving sosPmApcString already
        // yields apcEnd.
        t.set(state, 0x9C, State::ground, TA::none);
        t.set(state, 0x9D, State::oscString, TA::none);
        for (unsigned introducer : {0x98u, 0x9Eu, 0x9Fu}) {
            t.set(state, introducer, State::sosPmApcString, TA::none);
        }
    }
    return t.table;
}

Parser::Action action(Kind kind, uint32_t value = 0) {
    Parser::Action a;
    a.kind = kind;
    a.value = value;
    return a;
}

}  // namespace

const Parser::Table Parser::table = buildTable();

// A separator stores the number read so far, and a digit extends it. An empty position is stored
// as 0, so "1;;3" stores 1 and 0 and leaves 3 in `current` for the final byte to complete. Other
// bytes must not get here, since anything else would be taken for a digit.
void Parser::param(uint8_t byte) {
    if (byte == ';' || byte == ':') {
        CsiParameters& parameters = sequence.parameters;
        // With the array full, the separator is dropped and `current` is not reset, so `count`
        // never passes maxParams and the store below stays in bounds.
        if (parameters.count >= maxParams) return;
        parameters.values[parameters.count] = current;
        if (byte == ':') {
            // Bit i means a colon follows parameter i: in "4:3" the colon arrives with `count` at
            // 0 and sets bit 0. It must be set before `count` moves on.
            parameters.colonBits =
                (parameters.colonBits | (1u << parameters.count)) & CsiParameters::kSeparatorMask;
        }
        ++parameters.count;
        current = 0;
        hasDigits = false;
        return;
    }
    // Computed in 32 bits, where the largest case, 65535 * 10 + 9, still fits. The result
    // saturates: 70000 becomes 65535, and further digits leave it there.
    uint32_t value = current * 10u + static_cast<uint32_t>(byte - '0');
    current = value > maxParamValue ? maxParamValue : static_cast<uint16_t>(value);
    hasDigits = true;
}

// Intermediates beyond the limit are logged and dropped; the sequence goes on with those already
// held.
void Parser::collect(uint8_t byte) {
    if (sequence.intermediateCount < maxIntermediates) {
        sequence.intermediates[sequence.intermediateCount++] = byte;
        return;
    }
    logMessage(LogLevel::warning, LogScope::parser, "invalid intermediates count");
}

void Parser::logColonsOutsideSgr(const CsiSequence& csi) {
    logFormatted(LogLevel::warning, LogScope::parser, [&](LogWriter& log) {
        log << "CSI colon or mixed separators only allowed for 'm' command, got: ";
        formatCsi(log, csi);
    });
}

// Each of the three stages pushes at most one action, which is why three slots suffice. CAN inside
// an APC string, for instance, gives apcEnd and then execute, both with value 0x18.
Parser::Step Parser::next(uint8_t byte) {
    Step step;
    const Transition transition = table[byte][static_cast<size_t>(state)];
    const State previous = state;
    // Re-entering the same state is not a change and runs no exit or entry work. For ESC in
    // escape, or 0x9B in csiEntry, no `clear` is needed, as collecting anything would already have
    // left that state.
    const bool changed = transition.next != previous;
    auto push = [&step](const Action& a) { step.actions[step.count++] = a; };

    if (changed) {
        switch (previous) {
            case State::oscString:
                // No action is made when `end` returns null. The value tells the terminators
                // apart: 0x07 for BEL, 0x1B when ESC cut the string off.
                if (OscCollected* collected = osc.end(byte)) {
                    Action a = action(Kind::oscDispatch, byte);
                    a.osc = collected;
                    push(a);
                }
                break;
            case State::dcsPassthrough: push(action(Kind::dcsUnhook)); break;
            case State::sosPmApcString: push(action(Kind::apcEnd, byte)); break;
            default: break;
        }
    }

    switch (transition.action) {
        case TA::none:
        case TA::ignore: break;
        case TA::print: push(action(Kind::print, byte)); break;
        case TA::execute: push(action(Kind::execute, byte)); break;
        case TA::collect: collect(byte); break;
        case TA::param: param(byte); break;
        case TA::escDispatch: {
            Action a = action(Kind::escDispatch, byte);
            // The view points into `sequence`. It survives this step because a dispatch goes to
            // ground, whose entry does not clear.
            a.intermediates = intermediateView();
            push(a);
            break;
        }
        case TA::csiDispatch:
            // When `finishCsi` returns null the byte yields no action, but the state still returns
            // to ground.
            if (const CsiSequence* csi = finishCsi(byte)) {
                Action a = action(Kind::csiDispatch, byte);
                a.csi = csi;
                push(a);
            }
            break;
        case TA::put: push(action(Kind::dcsPut, byte)); break;
        case TA::oscPut: osc.next(byte); break;
        case TA::apcPut: push(action(Kind::apcPut, byte)); break;
    }

    state = transition.next;

    if (changed) {
        switch (state) {
            case State::escape:
            case State::csiEntry:
            // Clearing on entry, not on exit, keeps dispatched views readable until the next byte
            // and also discards what an aborted sequence left behind.
            case State::dcsEntry: clear(); break;
            case State::dcsPassthrough:
                // The test keeps room for the last parameter. With maxParams already stored there
                // is no hook, though the state is still entered and its dcsPut and dcsUnhook
                // actions follow.
                if (sequence.parameters.count < maxParams) {
                    // The last number has no separator after it, so it is stored here, and only if
                    // digits were read: "1;2" gives 1 and 2, "1;" gives only 1.
                    if (hasDigits) {
                        sequence.parameters.values[sequence.parameters.count++] = current;
                        current = 0;
                        hasDigits = false;
                    }
                    Action a = action(Kind::dcsHook, byte);
                    a.intermediates = intermediateView();
                    a.params = paramView();
                    push(a);
                }
                break;
            case State::oscString: osc.reset(); break;
            case State::sosPmApcString: push(action(Kind::apcStart)); break;
            default: break;
        }
    }
    return step;
}

}  // namespace zaririrovi
