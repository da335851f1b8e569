// Runs one command line in an integrated shell pane and waits until the command log's newest
// entry finished and the pane is back at an empty prompt (the finish then reached the pane).
#pragma once

#include <chrono>
#include <string>

#include "app/pane/PaneView.h"
#include "app/session/OmbrySession.h"
#include "app/tests/support/QtApp.h"

namespace Ombry::Testing {

inline bool runToEmptyPrompt(PaneView* pane, const std::string& line) {
    auto& session = static_cast<OmbrySession&>(pane->session());
    const std::size_t before = session.history().entries().size();
    pane->model().atPrompt = false;
    session.sendText(line + "\r");
    return spinUntil(
        [&] {
            const auto entries = session.history().entries();
            return pane->model().atPrompt && entries.size() > before && entries.back().finished &&
                   pane->isAtEmptyLocalPrompt();
        },
        std::chrono::seconds(30));
}

}  // namespace Ombry::Testing
