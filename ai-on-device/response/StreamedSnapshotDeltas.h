// Turns the cumulative snapshots of a streamed answer into deltas: a snapshot that continues the
// text sent so far (compared character by character, canonically equivalent characters equal)
// gives the part after it; the first one that does not (it shrinks, rewrites earlier text or
// splits a character) stops the deltas for the rest of the stream. Each snapshot costs a byte
// comparison and a boundary check; text is normalised only when the bytes differ.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace VarekAIFoundationModels {

class StreamedSnapshotDeltas final {
  public:
    // The delta to send for the next snapshot; none when it adds nothing or the stream diverged.
    std::optional<std::string> next(std::string_view snapshot);

    bool diverged() const { return diverged_; }
    const std::string& emitted() const { return emitted_; }

  private:
    // The byte offset in the snapshot after its first emittedCharacters_ characters, when those
    // equal the emitted text canonically.
    std::optional<std::size_t> canonicalContinuation(std::string_view snapshot) const;

    std::string emitted_;
    std::size_t emittedCharacters_ = 0;  // extended grapheme clusters of emitted_
    bool diverged_ = false;
};

}  // namespace VarekAIFoundationModels
