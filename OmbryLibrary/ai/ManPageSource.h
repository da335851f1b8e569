// The process-wide reader of manual pages: runs `man -P cat NAME | col -bx` (no shell), parses
// the text, and remembers every answer, a missing page included, for the life of the process.
//
// Invariants: only a name that isValidName accepts ever reaches a program. A name is rendered
// at most once (apart from simultaneous first lookups, which store equal answers); the cache
// only grows. The lock is held only while the cache is read or written, never while a program
// runs. A rendering that runs past renderTimeout is killed with its whole process group, and
// one whose text passes outputLimit is given up; both count as a missing page. The process's
// main thread (the UI thread) never renders: there a lookup answers from the cache and leaves
// a miss to the "ombry.man-pages" queue.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "OmbryLibrary/ai/ManPage.h"
#include "common/Locked.h"

namespace OmbryDispatch {
class SerialQueue;
}

namespace OmbryLibrary {

class ManPageSource final {
  public:
    using Page = std::shared_ptr<const ManPage>;  // null: no page

    static constexpr std::size_t longestName = 63;
    static constexpr std::chrono::milliseconds renderTimeout{5000};
    static constexpr std::size_t outputLimit = 4 * 1024 * 1024;
    static constexpr const char* defaultMan = "/usr/bin/man";
    static constexpr const char* defaultCol = "/usr/bin/col";
    static constexpr const char* queueLabel = "ombry.man-pages";

    // What the cache knows of a name.
    struct Lookup {
        enum class State { neverLookedUp, noPage, page };
        State state = State::neverLookedUp;
        Page page;  // set in the state page
    };

    // timeout: renderTimeout but in tests that must not fail on a slow, loaded machine.
    explicit ManPageSource(std::string man = defaultMan, std::string col = defaultCol,
                           std::chrono::milliseconds timeout = renderTimeout);
    ~ManPageSource();
    ManPageSource(const ManPageSource&) = delete;
    ManPageSource& operator=(const ManPageSource&) = delete;

    // The process-wide source: /usr/bin/man and /usr/bin/col.
    static ManPageSource& shared();

    // The page of a command, rendering it when the name was never looked up. Blocks until the
    // rendering is done; on the main thread it never renders (see above) and answers no page
    // for a name not looked up yet.
    Page page(const std::string& name);
    // The same on the "ombry.man-pages" queue; completion runs on deliverOn. The source must
    // outlive the call (the shared one does).
    void page(std::string name, std::shared_ptr<OmbryDispatch::SerialQueue> deliverOn,
              std::function<void(Page)> completion);
    // Runs the work on the "ombry.man-pages" queue, after the lookups queued before it; there
    // page(name) renders a page not looked up yet. The source must outlive the work.
    void onQueue(std::function<void()> work);
    // What the cache holds for the name; never runs a program.
    Lookup cached(const std::string& name) const;

    // 1 to longestName characters, each a letter or a number (any script) or one of ". _ + -",
    // not starting with "-".
    static bool isValidName(std::string_view name);
    // Renders and parses the page, without the cache; no page on any failure.
    Page load(const std::string& name) const;
    // Whether the calling thread is the process's main thread.
    static bool onMainThread();

  private:
    Page lookUpAndStore(const std::string& name);

    std::string man_;
    std::string col_;
    std::chrono::milliseconds timeout_;
    mutable OmbryCommon::Locked<std::map<std::string, Page, std::less<>>> cache_;
    std::shared_ptr<OmbryDispatch::SerialQueue> queue_;
};

}  // namespace OmbryLibrary
