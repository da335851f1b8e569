#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

namespace zaririrovi {

// The core's one table of error names. Every fallible operation of the core returns success or
// one of these 16-bit codes; logs print an error as "error." followed by its name, and the C
// entries translate codes into TesseltResult values.
//
// Codes are fixed once published (snapshots and the C interface may carry them): add a new name
// with an unused code, never renumber. A duplicate code fails to compile (see errorName).
#define ZARIRIROVI_CORE_ERRORS(X)                                                                \
    /* operating system and general */                                                           \
    X(Unexpected, 1)                                                                             \
    X(PermissionDenied, 2)                                                                       \
    X(AccessDenied, 3)                                                                           \
    X(SystemResources, 4)                                                                        \
    X(InvalidSyscall, 5)                                                                         \
    X(WouldExceedMaximumResidentSetSize, 6)                                                      \
    X(OutOfMemory, 7)                                                                            \
    X(MadviseUnavailable, 8)                                                                     \
    X(NeedsRehash, 9)                                                                            \
    X(EndOfStream, 10)                                                                           \
    X(ReadFailed, 11)                                                                            \
    X(WriteFailed, 12)                                                                           \
    /* in-page containers, named for the capacity a page must grow */                           \
    X(StyleSetOutOfMemory, 20)                                                                   \
    X(StyleSetNeedsRehash, 21)                                                                   \
    X(HyperlinkSetOutOfMemory, 22)                                                               \
    X(HyperlinkSetNeedsRehash, 23)                                                               \
    X(HyperlinkMapOutOfMemory, 24)                                                               \
    X(StringAllocOutOfMemory, 25)                                                                \
    X(GraphemeAllocOutOfMemory, 26)                                                              \
    X(GraphemeMapOutOfMemory, 27)                                                                \
    X(StringsOutOfMemory, 28)                                                                    \
    /* stored style form */                                                                      \
    X(InvalidColorKind, 40)                                                                      \
    X(InvalidColor, 41)                                                                          \
    X(InvalidFlags, 42)                                                                          \
    X(InvalidUnderline, 43)                                                                      \
    X(InvalidReserved, 44)                                                                       \
    /* page invariants */                                                                        \
    X(UnmarkedGraphemeRow, 60)                                                                   \
    X(MissingGraphemeData, 61)                                                                   \
    X(InvalidGraphemeCount, 62)                                                                  \
    X(UnmarkedGraphemeCell, 63)                                                                  \
    X(MissingStyle, 64)                                                                          \
    X(UnmarkedStyleRow, 65)                                                                      \
    X(MismatchedStyleRef, 66)                                                                    \
    X(InvalidStyleCount, 67)                                                                     \
    X(MissingHyperlinkData, 68)                                                                  \
    X(MismatchedHyperlinkRef, 69)                                                                \
    X(UnmarkedHyperlinkCell, 70)                                                                 \
    X(UnmarkedHyperlinkRow, 71)                                                                  \
    X(InvalidSpacerTailLocation, 72)                                                             \
    X(InvalidSpacerHeadLocation, 73)                                                             \
    X(UnwrappedSpacerHead, 74)                                                                   \
    X(BlankRowHasContent, 75)                                                                    \
    /* LZ4 block decoding of compressed pages */                                                 \
    X(TruncatedInput, 90)                                                                        \
    X(InvalidOffset, 91)                                                                         \
    X(OutputTooSmall, 92)                                                                        \
    X(OutputSizeMismatch, 93)                                                                    \
    /* snapshot format */                                                                        \
    X(InvalidMagic, 100)                                                                         \
    X(UnsupportedVersion, 101)                                                                   \
    X(InvalidChecksum, 102)                                                                      \
    X(PayloadNotExhausted, 103)                                                                  \
    X(UnexpectedRecordTag, 104)                                                                  \
    X(PayloadTooLarge, 105)                                                                      \
    X(InvalidDimensions, 106)                                                                    \
    X(PageTooLarge, 107)                                                                         \
    X(InvalidDestinationCapacity, 108)                                                           \
    X(InvalidKind, 109)                                                                          \
    X(InvalidRowCellCount, 110)                                                                  \
    X(InvalidWideCell, 111)                                                                      \
    X(TooManyGraphemes, 112)                                                                     \
    X(InvalidUri, 113)                                                                           \
    X(InvalidExplicitId, 114)                                                                    \
    X(StringTooLong, 115)                                                                        \
    X(InvalidPalette, 116)                                                                       \
    /* pending-sequence replay */                                                                \
    X(InvalidContinuation, 160)                                                                  \
    X(ContinuationDisabled, 161)                                                                 \
    X(ContinuationUnavailable, 162)                                                              \
    X(OutOfSpace, 168)                                                                           \
    X(InvalidValue, 185)

enum class CoreError : uint16_t {
#define ZARIRIROVI_ENUM_CASE(name, code) name = code,
    ZARIRIROVI_CORE_ERRORS(ZARIRIROVI_ENUM_CASE)
#undef ZARIRIROVI_ENUM_CASE
};

// The name of a code ("OutOfMemory"); "Unknown" for a code without a name.
std::string_view errorName(CoreError error) noexcept;
inline std::string_view errorName(uint16_t code) noexcept {
    return errorName(static_cast<CoreError>(code));
}

// Success, or one error code. Code 0 is success.
class [[nodiscard]] Status {
public:
    constexpr Status() noexcept = default;
    constexpr Status(CoreError error) noexcept : code_(static_cast<uint16_t>(error)) {}

    static constexpr Status success() noexcept { return Status{}; }

    constexpr bool ok() const noexcept { return code_ == 0; }
    constexpr explicit operator bool() const noexcept { return ok(); }
    // Only meaningful when !ok().
    constexpr CoreError error() const noexcept { return static_cast<CoreError>(code_); }
    constexpr uint16_t code() const noexcept { return code_; }

    friend constexpr bool operator==(Status a, Status b) noexcept { return a.code_ == b.code_; }

private:
    uint16_t code_ = 0;
};

// A value, or one error code.
template <typename T>
class [[nodiscard]] Result {
public:
    constexpr Result(T value) noexcept : value_(std::move(value)) {}
    constexpr Result(CoreError error) noexcept : error_(static_cast<uint16_t>(error)) {}

    constexpr bool ok() const noexcept { return error_ == 0; }
    constexpr explicit operator bool() const noexcept { return ok(); }
    constexpr CoreError error() const noexcept { return static_cast<CoreError>(error_); }
    constexpr Status status() const noexcept {
        return ok() ? Status::success() : Status(error());
    }

    // Only meaningful when ok().
    constexpr T& value() noexcept { return value_; }
    constexpr const T& value() const noexcept { return value_; }
    constexpr T& operator*() noexcept { return value_; }
    constexpr const T& operator*() const noexcept { return value_; }
    constexpr T* operator->() noexcept { return &value_; }
    constexpr const T* operator->() const noexcept { return &value_; }

private:
    T value_{};
    uint16_t error_ = 0;
};

}  // namespace zaririrovi
