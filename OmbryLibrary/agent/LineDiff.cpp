// Myers' O(ND) difference over lines, with the common head and tail set aside first.
#include "OmbryLibrary/agent/LineDiff.h"

#include <vector>

namespace OmbryLibrary::LineDiff {

// The views point into text, so its characters must outlive the result. "a\nb\n" gives "a", "b"
// and "", and an empty text gives one empty line, so the result is never empty.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t feed = text.find('\n'); feed != std::string_view::npos;
         feed = text.find('\n', start)) {
        lines.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

namespace {

using Lines = std::vector<std::string_view>;

// Marks removed[i] for before lines and inserted[j] for after lines between the offsets.
void shortestScript(const Lines& a, const Lines& b, std::size_t aFrom, std::size_t aTo,
                    std::size_t bFrom, std::size_t bTo, std::vector<bool>& removed,
                    std::vector<bool>& inserted) {
    // x counts the before lines used up and y the after lines, both from the start of the ranges.
    // Diagonal k is x - y, and v holds the furthest x reached on each diagonal, shifted by offset
    // so that negative diagonals can be indexed.
    const long n = long(aTo - aFrom), m = long(bTo - bFrom);
    const long offset = n + m;
    const long limit = std::min<long>(n + m, long(maximumEditSteps));
    // The zeros make step 0 start at x = 0, which it reads from diagonal 1.
    std::vector<long> v(std::size_t(2 * offset + 2), 0);
    std::vector<std::vector<long>> trace;
    long found = -1;
    for (long d = 0; d <= limit && found < 0; ++d) {
        // Only diagonals -d..d are read back for this step.
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
        // Each edit moves to a neighbouring diagonal, so after d edits k has the parity of d.
        // Going in twos leaves the neighbours' values from step d - 1 untouched.
        for (long k = -d; k <= d; k += 2) {
            // Coming from k + 1 inserts an after line and keeps x; coming from k - 1 removes a
            // before line and adds 1 to x. The neighbour that got further wins, and a tie removes.
            long x = (k == -d ||
                      (k != d && v[std::size_t(offset + k - 1)] < v[std::size_t(offset + k + 1)]))
                         ? v[std::size_t(offset + k + 1)]
                         : v[std::size_t(offset + k - 1)] + 1;
            long y = x - k;
            while (x < n && y < m && a[aFrom + std::size_t(x)] == b[bFrom + std::size_t(y)])
                ++x, ++y;
            v[std::size_t(offset + k)] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    if (found < 0) {
        for (std::size_t i = aFrom; i < aTo; ++i) removed[i] = true;
        for (std::size_t j = bFrom; j < bTo; ++j) inserted[j] = true;
        return;
    }
    // Walks back from the end, one edit for each step: first over the equal lines, then over the
    // edit itself. What is left at d = 0 is equal lines only, so nothing is marked there.
    long x = n, y = m;
    for (long d = found; d > 0; --d) {
        // trace[d] was copied before step d ran, so it holds the results of step d - 1, with
        // diagonal -d at index 0. The choice below must match the forward one, ties included.
        const auto& slice = trace[std::size_t(d)];
        const auto previous = [&](long diagonal) { return slice[std::size_t(diagonal + d)]; };
        const long k = x - y;
        const bool down = k == -d || (k != d && previous(k - 1) < previous(k + 1));
        const long previousK = down ? k + 1 : k - 1;
        const long previousX = previous(previousK);
        const long previousY = previousX - previousK;
        while (x > previousX && y > previousY) --x, --y;
        if (down)
            inserted[bFrom + std::size_t(previousY)] = true;
        else
            removed[aFrom + std::size_t(previousX)] = true;
        x = previousX;
        y = previousY;
    }
}

}  // namespace

std::string difference(std::string_view before, std::string_view after) {
    if (before == after) return {};
    const Lines a = linesOf(before), b = linesOf(after);
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    // The tail may only use lines the head has left. For "x" against "x\nx" the head takes 1 and
    // the tail stays 0; otherwise the same before line would be counted twice.
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    std::vector<bool> removed(a.size(), false), inserted(b.size(), false);
    shortestScript(a, b, head, a.size() - tail, head, b.size() - tail, removed, inserted);

    std::string script;
    bool first = true;
    const auto add = [&](std::string_view prefix, std::string_view line) {
        if (!first) script += '\n';
        first = false;
        script += prefix;
        script += line;
    };
    // Turning "a\nb\nc" into "a\nx\nc" sets a and c aside and gives "- b", then "+ x".
    for (std::size_t i = 0; i < a.size(); ++i)
        if (removed[i]) add("- ", a[i]);
    for (std::size_t j = 0; j < b.size(); ++j)
        if (inserted[j]) add("+ ", b[j]);
    return script;
}

}  // namespace OmbryLibrary::LineDiff
