// Builds the paste review of a text without holding the event loop: a short text at once, a
// long one on a pool thread, handed back on the main thread while `context` still exists (never
// after it is gone). Main thread only.
#pragma once

#include <QObject>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "OmbryLibrary/paste/PasteReview.h"

namespace Ombry {

// Texts up to this many bytes are reviewed at once: their review takes well under a frame.
inline constexpr std::size_t pasteReviewInlineBytes = 64 * 1024;

using PasteReviewReady = std::function<void(std::shared_ptr<const OmbryLibrary::PasteReview>)>;

void reviewPaste(std::string text, bool riskWarnings, QObject* context, PasteReviewReady ready);

}  // namespace Ombry
