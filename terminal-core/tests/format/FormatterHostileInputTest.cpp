// Terminals fed hostile byte streams are formatted in every format, whole and through random
// selections, and the VT output is replayed and exported again: nothing may fail, crash or read
// out of bounds (run under the sanitizers).
#include <gtest/gtest.h>

#include <string>

#include "support/FormatTestSupport.h"
#include "support/StreamCorpus.h"

namespace zaririrovi::testing {
namespace {

using ombry::corpus::Kind;

TEST(FormatterHostileInputTest, RandomStreamsFormatAndReplay) {
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        const Kind kind = seed % 3 == 0 ? Kind::mixedUtf8 : Kind::randomBytes;
        StreamTerminal t(static_cast<uint16_t>(7 + seed * 5), static_cast<uint16_t>(3 + seed));
        t.feed(ombry::corpus::make(kind, 20'000, seed));
        ombry::corpus::Random random(seed);
        for (FormatKind format : {FormatKind::plain, FormatKind::vt, FormatKind::html}) {
            for (bool unwrap : {false, true}) {
                ExportOptions options{format, unwrap, random.below(2) == 0, 0xFFF, {}};
                const std::string whole = exportTerminal(t.terminal, options);
                // A selection between two random cells of the page list.
                PageList& list = t.screen().pages();
                PageNode* a = list.first();
                PageNode* b = list.last();
                Selection selection;
                selection.start.value =
                    Pin{a, static_cast<uint16_t>(random.below(a->rows())),
                        static_cast<uint16_t>(random.below(a->cols()))};
                selection.end.value = Pin{b, static_cast<uint16_t>(random.below(b->rows())),
                                          static_cast<uint16_t>(random.below(b->cols()))};
                selection.rectangle = random.below(2) == 0;
                options.selection = selection;
                (void)exportTerminal(t.terminal, options);
                if (format == FormatKind::vt && !unwrap) {
                    StreamTerminal replay(t.terminal.cols(), t.terminal.rows());
                    replay.feed(whole);
                    ExportOptions again{FormatKind::vt, false, options.trim, 0xFFF, {}};
                    (void)exportTerminal(replay.terminal, again);
                }
            }
        }
    }
}

}  // namespace
}  // namespace zaririrovi::testing
