// Owned match lists.
#include "search/SearchMatch.h"

#include <cstring>
#include <limits>

namespace zaririrovi {

Status MatchList::add(const SearchMatch& match) noexcept {
    if (chunks_.size() + match.chunkCount > std::numeric_limits<uint32_t>::max()) {
        return CoreError::outOfMemory;
    }
    if (Status s = matches_.reserveMore(1); !s) return s;
    if (Status s = chunks_.append(match.chunks, match.chunkCount); !s) return s;
    matches_.pushReserved(Stored{static_cast<uint32_t>(chunks_.size() - match.chunkCount),
                                 static_cast<uint32_t>(match.chunkCount), match.startX,
                                 match.endX});
    return Status::success();
}

void MatchList::truncate(size_t count) noexcept {
    if (count >= matches_.size()) return;
    chunks_.truncate(matches_[count].firstChunk);
    matches_.truncate(count);
}

void MatchList::removeAt(size_t i) noexcept {
    const Stored removed = matches_[i];
    MatchChunk* chunks = chunks_.data();
    const size_t tail = chunks_.size() - removed.firstChunk - removed.chunkCount;
    std::memmove(static_cast<void*>(chunks + removed.firstChunk),
                 chunks + removed.firstChunk + removed.chunkCount, tail * sizeof(MatchChunk));
    chunks_.truncate(chunks_.size() - removed.chunkCount);
    for (size_t j = i + 1; j < matches_.size(); ++j) {
        Stored moved = matches_[j];
        moved.firstChunk -= removed.chunkCount;
        matches_[j - 1] = moved;
    }
    matches_.truncate(matches_.size() - 1);
}

Status MatchList::prependReversed(MatchList& front) noexcept {
    if (front.empty()) return Status::success();
    MatchList joined(*allocator_);
    if (Status s = joined.matches_.reserve(front.size() + size()); !s) return s;
    if (Status s = joined.chunks_.reserve(front.chunks_.size() + chunks_.size()); !s) return s;
    for (size_t i = front.size(); i-- > 0;) (void)joined.add(front.at(i));
    for (size_t i = 0; i < size(); ++i) (void)joined.add(at(i));
    *this = std::move(joined);
    front.clear();
    return Status::success();
}

}  // namespace zaririrovi
