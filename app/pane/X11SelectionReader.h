// Reads an X11 selection (CLIPBOARD or PRIMARY) over a connection of its own, as the selection
// protocol has it: the owner is asked for its TARGETS, then for the chosen targets, each answer
// (and each part of an incremental transfer) awaited at most answerLimit. Blocking: run it on a
// worker thread, never on the thread of the application's own X connection, which must stay free
// to answer when this application is the owner.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Ombry::X11SelectionReader {

// The names of the targets to fetch, in order, out of the names the owner offers.
using Choice = std::function<std::vector<std::string>(const std::vector<std::string>& offered)>;

struct Reply {
    enum class Status {
        answered,     // every asked answer came (a selection without owner counts)
        silent,       // an answer did not come in time
        tooLarge,     // a target held more than the byte limit; it is left out
        unavailable,  // no X server could be reached
    };
    Status status = Status::answered;
    std::vector<std::pair<std::string, std::string>> targets;  // name and bytes, as chosen
};

Reply read(const std::string& selection, const Choice& choose,
           std::chrono::milliseconds answerLimit, std::size_t maximumBytes);

}  // namespace Ombry::X11SelectionReader
