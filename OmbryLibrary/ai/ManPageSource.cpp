/*
 * Answers lookups of manual pages from a map in which a null entry means that no page was found.
 * Both page overloads meet in lookUpAndStore, which asks the cache again, renders through load and
 * stores the result. The serial queue takes the lookups that must not block their caller, and its
 * blocks hold a plain pointer to the source, so the source has to outlive them.
 */
#include "OmbryLibrary/ai/ManPageSource.h"

#include <unicode/uchar.h>
#include <unistd.h>

#include "OmbryLibrary/ai/ManText.h"
#include "OmbryLibrary/process/ProcessPipeline.h"
#include "OmbryLibrary/safety/LineCharacters.h"
#include "platform/dispatch/SerialQueue.h"

namespace OmbryLibrary {
namespace {

constexpr std::string_view allowedPunctuation = "._+-";

// Judges a whole grapheme by its first scalar: an "e" followed by a combining accent passes as the
// letter "e". Empty text gives scalar 0, which is refused.
bool isNameCharacter(std::string_view character) {
    const char32_t scalar = ManText::firstScalar(character);
    if (scalar < 0x80) {
        const auto ascii = static_cast<char>(scalar);
        return (ascii >= 'a' && ascii <= 'z') || (ascii >= 'A' && ascii <= 'Z') ||
               (ascii >= '0' && ascii <= '9') ||
               allowedPunctuation.find(ascii) != std::string_view::npos;
    }
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_ALPHABETIC) ||
           isNumericScalar(scalar);
}

}  // namespace

ManPageSource::ManPageSource(std::string man, std::string col, std::chrono::milliseconds timeout)
    : man_(std::move(man)),
      col_(std::move(col)),
      timeout_(timeout),
      queue_(OmbryDispatch::SerialQueue::create(queueLabel)) {}

// Work still queued refers to this source: let it finish first.
ManPageSource::~ManPageSource() {
    // The queue is serial, so this empty block runs, and sync returns, after the blocks queued
    // earlier.
    queue_->sync([] {});
}

ManPageSource& ManPageSource::shared() {
    // Never destroyed: lookups may still be queued when the program ends.
    static auto* source = new ManPageSource();
    return *source;
}

bool ManPageSource::onMainThread() {
    // On Linux the thread id of a process's first thread equals the process id.
    return ::gettid() == ::getpid();
}

bool ManPageSource::isValidName(std::string_view name) {
    // The name becomes an argument of man, which would read a leading "-" as an option.
    if (name.empty() || name.front() == '-') return false;
    const LineCharacters characters(name);
    // The comparison refuses a name that LineCharacters does not hand back byte for byte, so the
    // characters checked below are the ones that reach the program.
    if (characters.size() > longestName || characters.text() != name) return false;
    for (std::size_t index = 0; index < characters.size(); ++index)
        if (!isNameCharacter(characters.slice(index, index + 1))) return false;
    return true;
}

ManPageSource::Lookup ManPageSource::cached(const std::string& name) const {
    // Tells a missing entry from a null one. After a failed rendering the map holds null, the
    // state is noPage, and page returns without starting man again.
    return cache_.withLock([&](auto& cache) {
        const auto found = cache.find(name);
        if (found == cache.end()) return Lookup{};
        return found->second ? Lookup{Lookup::State::page, found->second}
                             : Lookup{Lookup::State::noPage, nullptr};
    });
}

ManPageSource::Page ManPageSource::page(const std::string& name) {
    const auto lookup = cached(name);
    if (lookup.state != Lookup::State::neverLookedUp) return lookup.page;
    // A valid name is rendered on the queue, and a later call finds the answer in the cache. An
    // invalid name goes on to lookUpAndStore even on the main thread, since that stores null for
    // it without running a program.
    if (onMainThread() && isValidName(name)) {
        queue_->async([this, name] { lookUpAndStore(name); });
        return nullptr;
    }
    return lookUpAndStore(name);
}

void ManPageSource::page(std::string name, std::shared_ptr<OmbryDispatch::SerialQueue> deliverOn,
                         std::function<void(Page)> completion) {
    // The lambda is mutable so that it can move completion out of its own capture. The completion
    // also runs when there is no page, with null; deliverOn must not be null.
    queue_->async([this, name = std::move(name), deliverOn = std::move(deliverOn),
                   completion = std::move(completion)]() mutable {
        auto found = lookUpAndStore(name);
        deliverOn->async(
            [completion = std::move(completion), found = std::move(found)] { completion(found); });
    });
}

void ManPageSource::onQueue(std::function<void()> work) {
    queue_->async(std::move(work));
}

ManPageSource::Page ManPageSource::lookUpAndStore(const std::string& name) {
    // A lookup queued behind another of the same name finds its answer here.
    const auto lookup = cached(name);
    if (lookup.state != Lookup::State::neverLookedUp) return lookup.page;
    // The lock is free during load, so two threads that miss together both render, and the later
    // store replaces the earlier one.
    Page found = isValidName(name) ? load(name) : nullptr;
    cache_.withLock([&](auto& cache) { cache.insert_or_assign(name, found); });
    return found;
}

ManPageSource::Page ManPageSource::load(const std::string& name) const {
    if (!isValidName(name)) return nullptr;
    auto environment = ProcessRunner::currentEnvironment();
    // These replace values inherited from the user, whose own pager or width would change the text
    // that the parser gets.
    environment.insert_or_assign("MANPAGER", "cat");
    environment.insert_or_assign("MANWIDTH", "120");
    // In col, -b resolves the backspace overstrikes that man uses for bold and underline, and -x
    // writes spaces instead of tabs.
    const std::vector<ProcessPipeline::Stage> stages{
        {man_, {"-P", "cat", name}, std::move(environment), true},
        {col_, {"-bx"}, std::nullopt, false},
    };
    ProcessPipeline::Result rendered;
    try {
        rendered = ProcessPipeline::runBlocking(stages, timeout_, outputLimit);
    } catch (const ProcessRunner::Failure&) {
        return nullptr;
    }
    // Partial text is dropped, not parsed as if it were a full page.
    if (rendered.timedOut || rendered.outputExceeded || rendered.output.empty()) return nullptr;
    // man exits with a code other than 0 when it finds no page, even if col behind it ended well.
    const auto& man = rendered.endings.front();
    if (man.bySignal || man.code != 0) return nullptr;
    return std::make_shared<const ManPage>(ManPage::parse(std::string_view(
        reinterpret_cast<const char*>(rendered.output.data()), rendered.output.size())));
}

}  // namespace OmbryLibrary
