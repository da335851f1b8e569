// Replaying a snapshot: restore it into a budgeted terminal of its own and format that terminal
// as VT text.
#include "TermEngine/snapshot/TerminalSessionSnapshot.h"

#include "TermEngine/snapshot/BudgetAllocator.h"
#include "TermText/text/Utf8Encoding.h"

namespace TermEngine {
namespace {

// Reader settings for a replay: no pending-input continuation, compressed history, no images.
constexpr std::uint64_t kNoContinuation = 0;
constexpr bool kCompressHistory = true;
constexpr std::uint64_t kNoImages = 0;

// The core objects of one replay, freed newest first.
struct ReplayObjects {
    TesseltSnapshotReader reader = nullptr;
    TesseltTerminal terminal = nullptr;
    TesseltFormatter formatter = nullptr;
    // The formatter is made over the terminal, so it has to go before the terminal does.
    ~ReplayObjects() {
        tesselt_formatter_free(formatter);
        tesselt_terminal_free(terminal);
        tesselt_snapshot_reader_free(reader);
    }
};

}  // namespace

// Returns string literals only, so nothing here can allocate or throw.
const char* TerminalSessionSnapshot::Failure::what() const noexcept {
    switch (failureCase()) {
        case Case::tesselt:
            return "The terminal could not save or restore its contents.";
        case Case::sizeLimit:
            return "The terminal contents are too large to save.";
        case Case::allocationLimit:
            return "Restoring the terminal contents needs too much memory.";
        case Case::invalidSnapshot:
            return "The saved terminal contents are damaged.";
        case Case::excludedOutput:
            return "The terminal holds output excluded from sharing.";
    }
    // Reached only by a value outside the enum; each named case returns above.
    return "The terminal contents could not be saved.";
}

std::string TerminalSessionSnapshot::replayText(std::int64_t maxBytes,
                                                std::int64_t allocationLimit) const {
    // Both ranges are checked while the numbers are still signed: a limit of -1 cast to unsigned
    // would become a huge one.
    if (maxBytes < 1 || maxBytes > kMaxReplayTextBytes) throw Failure(Failure::Case::sizeLimit);
    if (allocationLimit < 1 || allocationLimit > kMaxAllocationBytes)
        throw Failure(Failure::Case::allocationLimit);
    // Lives in this frame, so the table handed to the core outlasts the core objects, which the
    // other overload frees before it returns or throws.
    BudgetAllocator budget(static_cast<std::uint64_t>(allocationLimit));
    return replayText(maxBytes, budget);
}

// Does the work for both overloads. A budget used before starts with what it has left, and one
// that already refused a request ends in allocationLimit, because its failed state never resets.
std::string TerminalSessionSnapshot::replayText(std::int64_t maxBytes,
                                                BudgetAllocator& budget) const {
    if (maxBytes < 1 || maxBytes > kMaxReplayTextBytes) throw Failure(Failure::Case::sizeLimit);
    std::string text;
    // A chunk that does not fit is dropped whole: with a limit of 10 and 8 bytes held, 3 more are
    // refused and the text stays at 8.
    BoundedByteSink::State<std::string> sink{&text, static_cast<std::uint64_t>(maxBytes), false};
    TesseltResult code = 0;
    bool invalid = false;
    {
        // This scope ends before the checks below, so the core objects are gone by the time a
        // failure is thrown; the text, code and flags outlive it.
        ReplayObjects objects;
        // Each step runs only while everything before it worked.
        auto step = [&](TesseltResult result) {
            // Keeps the first error code. The argument is evaluated before this runs, so it is the
            // && chains and the code == 0 tests that stop later core calls.
            if (code == 0) code = result;
            return code == 0;
        };
        const std::uint8_t* data = bytes.empty() ? nullptr : bytes.data();
        if (step(
                tesselt_snapshot_reader_new(budget.table(), &objects.reader, data, bytes.size())) &&
            objects.reader == nullptr) {
            // Success without an object counts as a damaged snapshot, which keeps a null reader
            // out of the calls below.
            invalid = true;
        }
        if (code == 0 && !invalid) {
            const bool compress = kCompressHistory;
            const std::uint64_t continuation = kNoContinuation;
            const std::uint64_t images = kNoImages;
            if (step(tesselt_snapshot_reader_set(
                    objects.reader, TESSELT_SNAPSHOT_OPT_COMPRESS_HISTORY, &compress)) &&
                step(tesselt_snapshot_reader_set(
                    objects.reader, TESSELT_SNAPSHOT_OPT_MAX_CONTINUATION, &continuation)) &&
                step(tesselt_snapshot_reader_set(objects.reader, TESSELT_SNAPSHOT_OPT_IMAGE_LIMIT,
                                                 &images)) &&
                step(tesselt_snapshot_reader_restore(objects.reader, &objects.terminal))) {
                std::uint64_t consumed = 0;
                // The restore must use up the whole input: 100 bytes of which 99 were read are
                // invalid, even though the restore itself succeeded.
                invalid = objects.terminal == nullptr ||
                          tesselt_snapshot_reader_get(
                              objects.reader, TESSELT_SNAPSHOT_DATA_BYTES_READ, &consumed) != 0 ||
                          consumed != bytes.size();
            }
        }
        if (code == 0 && !invalid) {
            const TesseltFormatKind vt = TESSELT_FORMAT_VT;
            if (step(tesselt_formatter_new(budget.table(), &objects.formatter, objects.terminal)) &&
                objects.formatter == nullptr) {
                invalid = true;
            }
            if (code == 0 && !invalid &&
                step(tesselt_formatter_set(objects.formatter, TESSELT_FORMATTER_OPT_FORMAT, &vt))) {
                // Held apart from step() because a refusing sink may surface as an error code,
                // which would then be reported as tesselt instead of sizeLimit.
                const TesseltResult formatted = tesselt_formatter_format_cb(
                    objects.formatter, &BoundedByteSink::append<std::string>, &sink);
                // A refusal of the sink is the size limit, reported below.
                if (!sink.overflowed) (void)step(formatted);
            }
        }
    }
    // Asked first, since a refused allocation can also show up as a core error code or a missing
    // object.
    if (budget.failed()) throw Failure(Failure::Case::allocationLimit);
    if (code != 0) throw Failure(Failure::Case::tesselt, code);
    if (invalid) throw Failure(Failure::Case::invalidSnapshot);
    // A cut-off text may end inside a character: the limit is the reason then.
    if (sink.overflowed) throw Failure(Failure::Case::sizeLimit);
    if (!isWellFormedUtf8(text)) throw Failure(Failure::Case::invalidSnapshot);
    return text;
}

}  // namespace TermEngine
