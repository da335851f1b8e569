// A test fixture that owns the terminals it is handed and checks write -> restore -> write.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "support/SnapshotCApiSupport.h"

namespace zaririrovi::testing {

class SnapshotRoundTripTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (TesseltTerminal t : owned) tesselt_terminal_free(t);
    }
    TesseltTerminal keep(TesseltTerminal t) {
        owned.push_back(t);
        return t;
    }
    // Writes, restores with options, writes again; the second snapshot must equal the first.
    TesseltTerminal roundTrip(TesseltTerminal source, const ReaderOptions& options = {}) {
        const SnapshotBytes first = writeSnapshot(source);
        EXPECT_TRUE(listRecords(first).valid);
        Restore restored = restoreSnapshot(first, options);
        EXPECT_EQ(restored.result, TESSELT_SUCCESS);
        EXPECT_EQ(restored.bytesRead, first.size());
        if (restored.terminal == nullptr) return nullptr;
        keep(restored.terminal);
        EXPECT_EQ(writeSnapshot(restored.terminal), first);
        return restored.terminal;
    }

    std::vector<TesseltTerminal> owned;
};

}  // namespace zaririrovi::testing
