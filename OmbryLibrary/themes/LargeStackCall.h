// Runs a piece of work on a thread of its own with a large stack and waits for it. The
// property-list library reads nested XML recursively; a document of the source size limit can
// nest deeper than a small thread stack allows, never deeper than this stack holds.
#pragma once

#include <cstddef>
#include <functional>

namespace OmbryLibrary {

struct LargeStackCall {
    // Reserved, not committed: pages are touched only as deep as the work goes.
    static constexpr std::size_t stackBytes = std::size_t{16} << 20;

    // Runs the work and rethrows what it threw; false when no thread could be made (the work did
    // not run).
    [[nodiscard]] static bool run(const std::function<void()>& work);
};

}  // namespace OmbryLibrary
