#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/Allocator.h"
#include "osc/OscCommandParser.h"
#include "parser/PaletteSgrScan.h"
#include "parser/Parser.h"
#include "parser/SgrScan.h"
#include "parser/ShortCsiScan.h"
#include "parser/ShortTextScan.h"
#include "parser/SimdScan.h"
#include "unicode/Utf8Decoder.h"

namespace zaririrovi {

// What the stream front end drives. The terminal implements it; tests use a recording one.
//   print(cp)                 one code point (never a control, DEL or a C1 code point)
//   printSlice(cps, n)        a run of such code points, decoded in bulk
//   printAsciiRun(bytes, n)   a run of bytes 0x20-0x7E
//   execute(byte)             a C0 control, CAN / SUB, or an 8-bit C1 control from the parser
//   ignoreDecodedC1(cp)       a UTF-8-encoded C1 control (U+0080-U+009F), dropped
//   csiDispatch, escDispatch
//   sgrDispatch(parameters)   optional: plain SGR from the fast paths (else csiDispatch)
//   paletteSgrDispatch(colours)  optional: the 256-colour SGR forms of the fast paths
//   oscDispatch(command)      the typed OSC command, or for a handler that wants the bytes only,
//   oscDispatch(collected, terminator)  what the OSC collector gathered and the byte that ended it
//   dcsHook, dcsPut(byte), dcsUnhook()
//   apcStart(), apcPut(byte), apcPutSlice(bytes, n), apcEnd(terminated)
template <class H>
concept OscCommandHandler = requires(H& h, const OscCommand& command) { h.oscDispatch(command); };
template <class H>
concept OscBytesHandler = requires(H& h, const OscCollected& collected, uint8_t terminator) {
    h.oscDispatch(collected, terminator);
};

// A handler that takes plain SGR (final 'm', no intermediates) apart from other CSIs.
template <class H>
concept SgrHandler = requires(H& h, const CsiParameters& parameters) { h.sgrDispatch(parameters); };

// A handler that takes the 256-colour SGR forms (PaletteSgrScan.h) as their colours alone.
template <class H>
concept PaletteSgrHandler = requires(H& h, PaletteColours colours) {
    h.paletteSgrDispatch(colours);
};

// A handler that carries out cells each after their own 256-colour SGR (colour-dense output) in
// runs, given the bytes from such an SGR on; it returns how many it took.
template <class H>
concept PaletteCellRunHandler = PaletteSgrHandler<H> && requires(H& h, const uint8_t* bytes,
                                                                 size_t n) {
    { h.paletteCellRun(bytes, n) } -> std::same_as<size_t>;
};

// A handler that takes a CSI without intermediates or colons (other than SGR) from its final
// byte and parameters alone, without the parser's record.
template <class H>
concept PlainCsiHandler = requires(H& h, uint8_t finalByte, const CsiParameters& parameters) {
    h.plainCsiDispatch(finalByte, parameters);
};

// A plain CSI handler that also takes the short CSIs that follow one (cursor motion comes in
// runs), so that it can carry a run out on its own copy of the cursor: given a plain CSI and
// the bytes after it, which begin with another CSI, it carries out the first and as many whole
// sequences of `bytes` as it takes, and returns how many bytes of `bytes` it took.
template <class H>
concept CsiRunHandler = PlainCsiHandler<H> && requires(H& h, uint8_t finalByte,
                                                       const CsiParameters& parameters,
                                                       const uint8_t* bytes, size_t n) {
    { h.plainCsiRun(finalByte, parameters, bytes, n) } -> std::same_as<size_t>;
};

// A handler that prints printable ASCII whose end it finds itself (returning its length), so
// that the front end need not scan for it first.
template <class H>
concept AsciiTextHandler = requires(H& h, const uint8_t* bytes, size_t n) {
    { h.printAsciiText(bytes, n) } -> std::same_as<size_t>;
};

// A handler whose ASCII runs may be read past their end (as far as `readable` bytes from their
// start), so that short ones can be read a word at a time.
template <class H>
concept PaddedAsciiRunHandler = requires(H& h, const uint8_t* bytes, size_t n) {
    h.printAsciiRun(bytes, n, n);
};

template <class H>
concept StreamHandler = (OscCommandHandler<H> || OscBytesHandler<H>) &&
                        requires(H& h, uint32_t cp, const uint32_t* cps, const uint8_t* bytes,
                                 size_t n, uint8_t byte, const CsiSequence& csi,
                                 const Parser::Esc& esc, const Parser::Dcs& dcs, bool flag) {
    h.print(cp);
    h.printSlice(cps, n);
    h.printAsciiRun(bytes, n);
    h.execute(byte);
    h.ignoreDecodedC1(cp);
    h.csiDispatch(csi);
    h.escDispatch(esc);
    h.dcsHook(dcs);
    h.dcsPut(byte);
    h.dcsUnhook();
    h.apcStart();
    h.apcPut(byte);
    h.apcPutSlice(bytes, n);
    h.apcEnd(flag);
};

// The front end of a terminal's byte stream: cuts writes into chunks, prints plain text in bulk
// (vector scan to the next ESC, bulk UTF-8 decoding, whole runs to the handler) and takes
// control sequences through short fast paths or the parser. Parser, OSC collection and UTF-8
// decoder state persist between writes, so any split of the stream gives the same actions.
template <StreamHandler Handler>
class TerminalStream final {
public:
    static constexpr size_t chunkSize = 4096;
    static constexpr uint8_t ESC = 0x1B;
    static constexpr uint8_t BEL = 0x07;
    static constexpr uint8_t ST = 0x9C;
    static constexpr uint8_t DEL = 0x7F;

    // The allocator holds long OSC payloads and the OSC colour operation lists; without one
    // those OSCs are refused.
    explicit TerminalStream(Handler& handler, Allocator* allocator = &heapAllocator())
        : handler_(handler), parser_(allocator), oscCommands_(allocator) {}
    TerminalStream(const TerminalStream&) = delete;
    TerminalStream& operator=(const TerminalStream&) = delete;

    Handler& handler() { return handler_; }
    Parser& parser() { return parser_; }
    const Parser& parser() const { return parser_; }
    const Utf8Decoder& utf8Decoder() const { return utf8_; }

    // Consumes program output; null bytes do nothing.
    void write(const uint8_t* bytes, size_t length) {
        if (bytes == nullptr) return;
        while (length > 0) {
            size_t n = length < chunkSize ? length : chunkSize;
            nextSlice(bytes, n);
            bytes += n;
            length -= n;
        }
    }

    // Consumes one chunk of at most `chunkSize` bytes completely.
    void nextSlice(const uint8_t* chunk, size_t length) {
        uint32_t codepoints[chunkSize];
        size_t i = 0;
        while (i < length) {
            if (utf8_.inSequence()) {
                stepUtf8(chunk[i++]);
                continue;
            }
            if (parser_.state != Parser::State::ground) {
                i += consumeSequence(chunk + i, length - i);
                continue;
            }
            if (chunk[i] == ESC) {
                if (i + 2 < length && chunk[i + 1] == '[' && startsParameters(chunk[i + 2])) {
                    if constexpr (SgrHandler<Handler>) {
                        if (const size_t taken = csiSequenceRun(chunk + i, length - i)) {
                            i += taken;
                            continue;
                        }
                    }
                    i += csiRun(chunk + i, length - i);
                    continue;
                }
                if (i + 2 < length && chunk[i + 1] == '[' && isFinal(chunk[i + 2])) {
                    // A CSI without parameters (ESC [ K, ESC [ m ...) dispatches at once.
                    enterEscape();
                    csiDispatch(chunk[i + 2]);
                    i += 3;
                    continue;
                }
                enterEscape();
                ++i;
                continue;
            }
            if (const size_t taken = shortText(chunk + i, length - i)) {
                i += taken;
                continue;
            }
            if constexpr (AsciiTextHandler<Handler>) {
                // The printer finds where printable ASCII ends as it writes it; a control after
                // it is taken above, UTF-8 by the decoder below.
                if (const size_t printed = handler_.printAsciiText(chunk + i, length - i)) {
                    i += printed;
                    continue;
                }
            } else {
                // Printable ASCII up to an ESC or the chunk's end goes to the printer after one
                // scan; text with controls or UTF-8 in it is left to the decoder.
                const size_t printable = simd::findPrintableRunEnd(chunk + i, length - i);
                if (printable != 0 && (i + printable == length || chunk[i + printable] == ESC)) {
                    handler_.printAsciiRun(chunk + i, printable);
                    i += printable;
                    continue;
                }
            }
            size_t count = 0;
            bool ascii = false;
            size_t used = simd::decodeUntilEscape(chunk + i, length - i, codepoints, &count, &ascii);
            if (ascii) {
                printAscii(chunk + i, used);
            } else {
                printCodepoints(codepoints, count);
            }
            i += used;
            // Anything left that is not an ESC begins a sequence the chunk cuts off: the decoder
            // keeps it for the next chunk.
            if (i < length && chunk[i] != ESC) stepUtf8(chunk[i++]);
        }
    }

    // One byte outside plain text: the CSI fast paths, else a parser step and its actions.
    void next(uint8_t byte) {
        switch (parser_.state) {
            case Parser::State::escape:
                if (escapeByte(byte)) return;
                break;
            case Parser::State::csiParam:
                if (csiParamByte(byte)) return;
                break;
            case Parser::State::csiEntry:
                if (csiEntryByte(byte)) return;
                break;
            default: break;
        }
        parserStep(byte);
    }

private:
    static bool isDigit(uint8_t b) { return b >= '0' && b <= '9'; }
    static bool isFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

    void enterEscape() {
        parser_.clear();
        parser_.state = Parser::State::escape;
    }

    // A byte the fast paths do not take: the parser's step and the actions it produced.
    void parserStep(uint8_t byte) {
        const Parser::Step step = parser_.next(byte);
        for (const Parser::Action& action : step.view()) dispatch(action);
    }

    // The escape fast path for one byte; false sends the byte to the parser.
    bool escapeByte(uint8_t byte) {
        if (byte != '[') return false;
        parser_.state = Parser::State::csiEntry;
        return true;
    }

    // The csi_entry fast path for one byte; false sends the byte to the parser.
    bool csiEntryByte(uint8_t byte) {
        if (byte == ';') {
            parser_.state = Parser::State::csiParam;
            parser_.sequence.parameters.values[0] = 0;
            parser_.sequence.parameters.count = 1;
            return true;
        }
        if (isDigit(byte)) {
            parser_.state = Parser::State::csiParam;
            parser_.current = static_cast<uint16_t>(byte - '0');
            parser_.hasDigits = true;
            return true;
        }
        if (byte >= 0x3C && byte <= 0x3F) {
            parser_.state = Parser::State::csiParam;
            parser_.collect(byte);
            return true;
        }
        if (isFinal(byte)) {
            csiDispatch(byte);
            return true;
        }
        return false;
    }

    // The final byte in hand tells plain SGR apart; the handler would otherwise load it back
    // from the record just written, together with the intermediate count (a stalled load).
    void csiDispatch(uint8_t final) {
        parser_.state = Parser::State::ground;
        const CsiSequence* csi = parser_.finishCsi(final);
        if (csi == nullptr) return;
        if constexpr (SgrHandler<Handler>) {
            if (final == 'm' && csi->intermediateCount == 0) {
                handler_.sgrDispatch(csi->parameters);
                return;
            }
        }
        handler_.csiDispatch(*csi);
    }

    // The csi_param fast path for one byte; false sends the byte to the parser.
    bool csiParamByte(uint8_t byte) {
        if (byte == 0x18 || byte == 0x1A) {  // CAN, SUB: abort quietly
            parser_.state = Parser::State::ground;
            return true;
        }
        if (byte == 0x19 || byte == DEL || (byte >= 0x10 && byte <= 0x17) ||
            (byte >= 0x1C && byte <= 0x1F)) {
            return true;
        }
        if (byte <= 0x0F) {
            handler_.execute(byte);
            return true;
        }
        if (byte == ';' || byte == ':' || isDigit(byte)) {
            if (parser_.sequence.parameters.count < Parser::maxParams) parser_.param(byte);
            return true;
        }
        if (isFinal(byte)) {
            csiDispatch(byte);
            return true;
        }
        return false;
    }

    // Bytes of a sequence, from a state other than ground, until ground or the end; returns the
    // count consumed.
    size_t consumeSequence(const uint8_t* p, size_t n) {
        size_t k = 0;
        while (k < n && parser_.state != Parser::State::ground) {
            switch (parser_.state) {
                case Parser::State::escape:
                    if (!escapeByte(p[k])) parserStep(p[k]);
                    ++k;
                    break;
                case Parser::State::csiEntry:
                    if (!csiEntryByte(p[k])) parserStep(p[k]);
                    ++k;
                    break;
                case Parser::State::csiParam: k += csiParamRun(p + k, n - k); break;
                case Parser::State::oscString: k += oscRun(p + k, n - k); break;
                case Parser::State::sosPmApcString: k += apcRun(p + k, n - k); break;
                default: parserStep(p[k++]); break;
            }
        }
        return k;
    }

    // A byte that takes a CSI from its entry straight to its parameters, as the csi_entry fast
    // path does.
    static bool startsParameters(uint8_t b) { return isDigit(b) || b == ';'; }

    // ESC [ and a first parameter byte: the parameters read in one go, then their final byte
    // (or whatever ends them) stepped as usual; returns the count consumed.
    size_t csiRun(const uint8_t* p, size_t n) {
        enterEscape();
        parser_.state = Parser::State::csiParam;
        return 2 + csiParamRun(p + 2, n - 2);
    }

    // A run of whole CSIs with plain parameters from the ground state (cursor motion, erases
    // and SGR of a redraw come back to back): after each, the next ESC [ and parameter byte are
    // looked for at once, without a turn of the chunk's loop. Returns the bytes taken; 0 when
    // the first is left to the parser's steps (after a later one is, the chunk's loop takes it).
    // Inline: colour-dense text is runs of two, where a call would cost more than the loop saves.
    // A single printable character between two of them (colour-dense text: each cell after its
    // colours) is printed in the run as well, as the chunk's loop would print it.
    [[gnu::always_inline]] size_t csiSequenceRun(const uint8_t* p, size_t n) {
        size_t k = 0;
        do {
            const size_t taken = sgrSequence(p + k, n - k);
            if (taken == 0) break;
            k += taken;
            if (k + 3 < n && isPrintableAscii(p[k]) && startsCsi(p + k + 1) &&
                startsParameters(p[k + 3])) {
                printShortRun(p + k, 1, n - k);
                ++k;
                if constexpr (PaletteCellRunHandler<Handler>) {
                    // Another 256-colour form next ("38;5" or "48;5"): the cells that follow
                    // are likely the same, and the handler takes them in a run.
                    if (n - k > paletteSgrReadable && p[k + 3] == '8' && p[k + 5] == '5') {
                        k += handler_.paletteCellRun(p + k, n - k);
                    }
                }
            }
        } while (k + 2 < n && startsCsi(p + k) && startsParameters(p[k + 2]));
        return k;
    }

    static bool isPrintableAscii(uint8_t b) { return b >= 0x20 && b < DEL; }

    // A whole CSI with plain parameters from the ground state, read by one scan (the short one
    // first, then the window) and dispatched as its final byte would dispatch it; 0 leaves the
    // sequence to the parser's steps. Plain SGR and (for a handler that takes them) other plain
    // CSIs go straight to the handler: after them the parser is in ground, where nothing reads
    // its record until the next ESC clears it, so only the parameters are written.
    [[gnu::always_inline]] size_t sgrSequence(const uint8_t* p, size_t n) {
        if constexpr (PaletteSgrHandler<Handler>) {
            if (const PaletteSgrScan palette = scanPaletteSgr(p, n); palette.length != 0) {
                handler_.paletteSgrDispatch(palette.colours);
                return palette.length;
            }
        }
        CsiSequence& sequence = parser_.sequence;
        CsiParameterScan scan = scanTwoNumbers(p, n, sequence.parameters);
        if (scan.length == 0) scan = scanShortCsi(p, n, sequence.parameters);
        if (scan.length == 0) [[unlikely]] return windowSequence(p, n);
        // No colons and fewer than 24 parameters: completion always keeps it, and the colon
        // check of finishCsi has nothing to refuse. The last parameter's value (0 without
        // digits) is stored either way, in the array whatever the count: past the count it is
        // not one.
        sequence.parameters.values[scan.count] = scan.pending;
        sequence.parameters.count = static_cast<uint8_t>(scan.count + scan.pendingHasDigits);
        sequence.parameters.colonBits = 0;
        if (scan.finalByte == 'm') {
            handler_.sgrDispatch(sequence.parameters);
            return scan.length;
        }
        if constexpr (CsiRunHandler<Handler>) {
            // Another CSI right after it: the handler may take the two and what follows in one.
            if (n - scan.length >= 2 && startsCsi(p + scan.length)) {
                return scan.length + handler_.plainCsiRun(scan.finalByte, sequence.parameters,
                                                          p + scan.length, n - scan.length);
            }
        }
        if constexpr (PlainCsiHandler<Handler>) {
            handler_.plainCsiDispatch(scan.finalByte, sequence.parameters);
            return scan.length;
        }
        // The record as finishCsi leaves it.
        sequence.intermediateCount = 0;
        sequence.finalByte = scan.finalByte;
        parser_.current = 0;
        parser_.hasDigits = false;
        handler_.csiDispatch(sequence);
        return scan.length;
    }

    // sgrSequence for what the short scan declines: the window scan.
    [[gnu::noinline]] size_t windowSequence(const uint8_t* p, size_t n) {
        CsiSequence& sequence = parser_.sequence;
        const CsiParameterScan scan = scanCsiParameters(p, n, sequence.parameters);
        if (scan.length == 0) return 0;
        if (scan.finalByte == 'm') {
            if (completeScannedParameters(scan, sequence.parameters)) {
                handler_.sgrDispatch(sequence.parameters);
            }
            return scan.length;
        }
        // Another final byte: the parser's record as its steps leave it at the final byte.
        sequence.intermediateCount = 0;
        sequence.parameters.count = scan.count;
        sequence.parameters.colonBits = scan.colonBits;
        parser_.current = scan.pending;
        parser_.hasDigits = scan.pendingHasDigits;
        csiDispatch(scan.finalByte);
        return scan.length;
    }

    // Digits and separators of CSI parameters in a tight loop on local copies.
    size_t csiParamRun(const uint8_t* p, size_t n) {
        CsiParameters& parameters = parser_.sequence.parameters;
        uint16_t current = parser_.current;
        bool hasDigits = parser_.hasDigits;
        uint8_t count = parameters.count;
        uint32_t separators = parameters.colonBits;
        size_t k = 0;
        for (; k < n; ++k) {
            const uint8_t b = p[k];
            if (isDigit(b)) {
                if (count < Parser::maxParams) {
                    uint32_t value = current * 10u + static_cast<uint32_t>(b - '0');
                    current = value > Parser::maxParamValue ? Parser::maxParamValue
                                                            : static_cast<uint16_t>(value);
                    hasDigits = true;
                }
            } else if (b == ';' || b == ':') {
                if (count < Parser::maxParams) {
                    parameters.values[count] = current;
                    if (b == ':') {
                        separators = (separators | (1u << count)) & CsiParameters::kSeparatorMask;
                    }
                    ++count;
                    current = 0;
                    hasDigits = false;
                }
            } else {
                break;
            }
        }
        parser_.current = current;
        parser_.hasDigits = hasDigits;
        parameters.count = count;
        parameters.colonBits = separators;
        if (k < n) {
            // A final byte is the usual end; csi_param takes it as csiParamByte would.
            const uint8_t end = p[k++];
            if (isFinal(end)) {
                csiDispatch(end);
            } else {
                next(end);
            }
        }
        return k;
    }

    // OSC payload in bulk, then its terminator.
    size_t oscRun(const uint8_t* p, size_t n) {
        size_t k = parser_.osc.feedSlice(p, n);
        if (k == n) return k;
        const uint8_t b = p[k];
        if (b == ESC || b == BEL) {
            OscCollected* collected = parser_.osc.end(b);
            if (b == ESC) {
                enterEscape();
            } else {
                parser_.state = Parser::State::ground;
            }
            if (collected != nullptr) oscDispatch(*collected, b);
            return k + 1;
        }
        next(b);
        return k + 1;
    }

    // APC (and SOS, PM) payload in bulk, then its terminator.
    size_t apcRun(const uint8_t* p, size_t n) {
        size_t k = simd::findApcRunEnd(p, n);
        if (k > 0) handler_.apcPutSlice(p, k);
        if (k == n) return k;
        const uint8_t b = p[k];
        if (b == ST || b == ESC) {
            if (b == ESC) {
                enterEscape();
            } else {
                parser_.state = Parser::State::ground;
            }
            handler_.apcEnd(true);
            return k + 1;
        }
        next(b);
        return k + 1;
    }

    // Short text between sequences, found by a scalar first look: a printable run that ends
    // within the look at an ASCII byte or at the end of the chunk is printed, and a control that
    // ends it executed (DEL dropped). Returns the bytes taken, 0 to leave them to the vector scans
    // (longer text, or text with UTF-8 in it).
    size_t shortText(const uint8_t* p, size_t n) {
        const size_t run = printableAsciiPrefix(p, n);
        if (run == n) {
            printShortRun(p, run, n);
            return run;
        }
        if (run == shortTextLookahead || p[run] >= 0x80) return 0;
        if (run > 0) printShortRun(p, run, n);
        const uint8_t stop = p[run];
        if (stop == ESC) return run;
        if (stop != DEL) handler_.execute(stop);
        return run + 1;
    }

    // A run of the first look, with the `readable` bytes of the chunk that begin with it.
    void printShortRun(const uint8_t* p, size_t run, size_t readable) {
        if constexpr (PaddedAsciiRunHandler<Handler>) {
            handler_.printAsciiRun(p, run, readable);
        } else {
            handler_.printAsciiRun(p, run);
        }
    }

    // Plain ASCII: controls executed, DEL dropped, printable runs printed whole.
    void printAscii(const uint8_t* p, size_t n) {
        size_t k = 0;
        while (k < n) {
            size_t run = simd::findAsciiRunEnd(p + k, n - k);
            if (run > 0) {
                handler_.printAsciiRun(p + k, run);
                k += run;
                if (k == n) break;
            }
            if (p[k] != DEL) handler_.execute(p[k]);
            ++k;
        }
    }

    // Decoded text: controls executed, DEL and C1 dropped, other runs printed whole. The
    // controls of the whole decoded chunk are found in one pass.
    void printCodepoints(const uint32_t* cps, size_t n) {
        uint16_t controls[chunkSize];
        const size_t found = simd::findControlCodepoints(cps, n, controls);
        size_t k = 0;
        for (size_t c = 0; c < found; ++c) {
            const size_t at = controls[c];
            if (at > k) handler_.printSlice(cps + k, at - k);
            handleCodepoint(cps[at]);
            k = at + 1;
        }
        if (k < n) handler_.printSlice(cps + k, n - k);
    }

    // One code point from the byte-wise decoder, or a control from the bulk path.
    void handleCodepoint(uint32_t cp) {
        if (cp == ESC) {
            enterEscape();
        } else if (cp < 0x20) {
            handler_.execute(static_cast<uint8_t>(cp));
        } else if (cp == DEL) {
            // ignored
        } else if (cp >= 0x80 && cp <= 0x9F) {
            handler_.ignoreDecodedC1(cp);
        } else {
            handler_.print(cp);
        }
    }

    // The byte-wise decoder for sequences split across chunks: a reject inside a sequence prints
    // U+FFFD and steps the same byte again from the start.
    void stepUtf8(uint8_t byte) {
        const bool wasInSequence = utf8_.inSequence();
        uint8_t state = utf8_.step(byte);
        if (state == Utf8Decoder::reject) {
            utf8_.reset();
            handler_.print(utf8::replacementCharacter);
            if (!wasInSequence) return;  // the byte itself is the invalid subpart
            state = utf8_.step(byte);
            if (state == Utf8Decoder::reject) {
                utf8_.reset();
                handler_.print(utf8::replacementCharacter);
                return;
            }
        }
        if (state == Utf8Decoder::accept) {
            uint32_t cp = utf8_.codepoint;
            utf8_.reset();
            handleCodepoint(cp);
        }
    }

    // An ended OSC: typed for a handler of commands, as collected for one of bytes.
    void oscDispatch(OscCollected& collected, uint8_t terminator) {
        if constexpr (OscCommandHandler<Handler>) {
            oscCommands_.reset();
            if (const OscCommand* command = oscCommands_.end(collected, terminator)) {
                handler_.oscDispatch(*command);
            }
        } else {
            handler_.oscDispatch(collected, terminator);
        }
    }

    void dispatch(const Parser::Action& action) {
        using Kind = Parser::Action::Kind;
        switch (action.kind) {
            case Kind::print: handler_.print(action.value); break;
            case Kind::execute: handler_.execute(static_cast<uint8_t>(action.value)); break;
            case Kind::csiDispatch: handler_.csiDispatch(*action.csi); break;
            case Kind::escDispatch: handler_.escDispatch(action.esc()); break;
            case Kind::oscDispatch:
                oscDispatch(*action.osc, static_cast<uint8_t>(action.value));
                break;
            case Kind::dcsHook: handler_.dcsHook(action.dcs()); break;
            case Kind::dcsPut: handler_.dcsPut(static_cast<uint8_t>(action.value)); break;
            case Kind::dcsUnhook: handler_.dcsUnhook(); break;
            case Kind::apcStart: handler_.apcStart(); break;
            case Kind::apcPut: handler_.apcPut(static_cast<uint8_t>(action.value)); break;
            case Kind::apcEnd: handler_.apcEnd(action.value == ESC || action.value == ST); break;
        }
    }

    Handler& handler_;
    Parser parser_;
    OscCommandParser oscCommands_;
    Utf8Decoder utf8_;
};

}  // namespace zaririrovi
