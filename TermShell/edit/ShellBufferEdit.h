// A validated request to replace the editable part of an integrated shell's command line, as a
// given snapshot described it. Invariants: expected.continuationUTF8Count + editableBuffer.size()
// <= ShellBufferSnapshot::maximumUTF8Count; editableBuffer is valid UTF-8 without control
// characters but TAB and LF; the cursor lies on a character boundary of editableBuffer.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "TermShell/buffer/ShellBufferSnapshot.h"
#include "common/CaseFailure.h"

namespace TermShell {

class ShellBufferEdit {
  public:
    enum class InvalidCase {
        text,    // too long, not UTF-8, or holds a control character
        cursor,  // out of range or inside a character
    };
    class Invalid final : public OmbryCommon::CaseFailure<InvalidCase> {
      public:
        explicit Invalid(Case failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override {
            return failureCase() == Case::text
                       ? "The new command line is too long or holds a control character."
                       : "The new cursor position is not in the command line.";
        }
    };

    // The cursor defaults to the end of the buffer. Throws Invalid (text checks come first).
    ShellBufferEdit(ShellBufferSnapshot expected, std::string editableBuffer,
                    std::optional<std::int64_t> cursorUTF8Offset = std::nullopt);

    const ShellBufferSnapshot& expected() const { return expected_; }
    const std::string& editableBuffer() const { return editableBuffer_; }
    std::int64_t cursorUTF8Offset() const { return cursorUTF8Offset_; }

    friend bool operator==(const ShellBufferEdit&, const ShellBufferEdit&) = default;

  private:
    ShellBufferSnapshot expected_;
    std::string editableBuffer_;
    std::int64_t cursorUTF8Offset_;
};

}  // namespace TermShell
