// Memory a terminal-wide search keeps from one needle to the next. Memory the system maps
// afresh is slow to touch the first time; a new needle refills the match-list blocks and
// page-copy space the last one gave back instead. Given back when the search is freed or its
// terminal goes away.
#pragma once

#include <cstdint>

#include "base/Allocator.h"
#include "search/ReusedBlockAllocator.h"
#include "search/SearchMatch.h"

namespace zaririrovi {

struct KeptSearchMemory {
    explicit KeptSearchMemory(Allocator& backing) noexcept
        : matchBlocks(backing, SIZE_MAX, MatchList::blockBytes()), pageCopies(backing) {}

    void release() noexcept {
        matchBlocks.releaseKept();
        pageCopies.releaseKept();
    }

    ReusedBlockAllocator matchBlocks;  // the blocks of every match list
    ReusedBlockAllocator pageCopies;   // decoded copies of compressed pages, read one at a time
};

}  // namespace zaririrovi
