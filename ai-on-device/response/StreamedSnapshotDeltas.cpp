#include "ai-on-device/response/StreamedSnapshotDeltas.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <memory>

#include "ai-core/base/UnicodeText.h"

namespace VarekAIFoundationModels {

namespace {

// Whether the byte offset falls between two characters of the text. Only the text around the
// offset is read.
bool isCharacterBoundary(std::string_view text, std::size_t offset) {
    if (offset == 0 || offset == text.size()) return true;
    // Made once per thread: making an iterator costs more than a check.
    thread_local std::unique_ptr<icu::BreakIterator> characters = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    if (!characters) return false;
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<UText, decltype(&utext_close)> closing(utext, &utext_close);
    if (U_FAILURE(status)) return false;
    characters->setText(utext, status);
    if (U_FAILURE(status)) return false;
    return characters->isBoundary(static_cast<int32_t>(offset));
}

}  // namespace

std::optional<std::string> StreamedSnapshotDeltas::next(std::string_view snapshot) {
    if (diverged_) return std::nullopt;
    std::optional<std::size_t> continuation;
    if (snapshot.starts_with(emitted_)) {
        // Same bytes: a continuation unless the snapshot extends the last character.
        if (isCharacterBoundary(snapshot, emitted_.size())) continuation = emitted_.size();
    } else {
        continuation = canonicalContinuation(snapshot);
    }
    if (!continuation) {
        diverged_ = true;
        return std::nullopt;
    }
    if (*continuation == snapshot.size()) return std::nullopt;
    std::string delta(snapshot.substr(*continuation));
    emittedCharacters_ += VarekAICore::graphemeCount(delta);
    if (*continuation == emitted_.size())
        emitted_.append(delta);
    else
        emitted_.assign(snapshot);
    return delta;
}

std::optional<std::size_t> StreamedSnapshotDeltas::canonicalContinuation(
    std::string_view snapshot) const {
    const auto boundaries = VarekAICore::graphemeBoundaries(snapshot);
    // boundaries ends with the length: the snapshot has boundaries.size() - 1 characters.
    if (boundaries.size() <= emittedCharacters_) return std::nullopt;
    const std::size_t end = boundaries[emittedCharacters_];
    if (VarekAICore::canonicalComposition(snapshot.substr(0, end)) !=
        VarekAICore::canonicalComposition(emitted_))
        return std::nullopt;
    return end;
}

}  // namespace VarekAIFoundationModels
