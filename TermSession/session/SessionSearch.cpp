// The find bar's search: the engine's incremental search behind the session's seam.
#include "TermSession/session/SessionSearch.h"

#include "TermEngine/search/TerminalSearch.h"

namespace TermSession {
namespace {

SessionSearch::Status statusOf(const TermEngine::TerminalSearch::Status& status) {
    return {status.selected, status.total, status.complete, status.unavailableForMaskedOutput};
}

}  // namespace

SessionSearch::SessionSearch(std::shared_ptr<TermEngine::TerminalSearch> search)
    : search_(std::move(search)) {}

SessionSearch::Status SessionSearch::setQuery(std::string_view text, int steps) {
    return statusOf(search_->setQuery(text, steps));
}

SessionSearch::Status SessionSearch::step(int steps) {
    return statusOf(search_->tick(steps));
}

SessionSearch::Status SessionSearch::advance(bool backwards) {
    return statusOf(search_->advance(backwards));
}

void SessionSearch::cancel() {
    [[maybe_unused]] const bool cleared = search_->cancel();
}

std::shared_ptr<TermEngine::ViewportSearch> SessionSearch::viewport() const {
    return search_;
}

}  // namespace TermSession
