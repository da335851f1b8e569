/*
 * Defines the core's error codes as one macro list, from which both the enumerators and the names
 * returned by errorName are generated, so the two cannot drift apart. Status carries a bare 16-bit
 * code with 0 for success, and Result puts a value beside such a code. Functions return either one
 * by implicit conversion from a CoreError, or from the value in the case of Result. Callers test
 * the object first and read the error or the value afterwards; status() turns a Result into a
 * Status when only the outcome has to be passed on.
 */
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
    X(unexpected, 1)                                                                             \
    X(permissionDenied, 2)                                                                       \
    X(accessDenied, 3)                                                                           \
    X(systemResources, 4)                                                                        \
    X(invalidSyscall, 5)                                                                         \
    X(wouldExceedMaximumResidentSetSize, 6)                                                      \
    X(outOfMemory, 7)                                                                            \
    X(madviseUnavailable, 8)                                                                     \
    X(needsRehash, 9)                                                                            \
    X(endOfStream, 10)                                                                           \
    X(readFailed, 11)                                                                            \
    X(writeFailed, 12)                                                                           \
    /* in-page containers, named for the capacity a page must grow */                           \
    X(styleSetOutOfMemory, 20)                                                                   \
    X(styleSetNeedsRehash, 21)                                                                   \
    X(hyperlinkSetOutOfMemory, 22)                                                               \
    X(hyperlinkSetNeedsRehash, 23)                                                               \
    X(hyperlinkMapOutOfMemory, 24)                                                               \
    X(stringAllocOutOfMemory, 25)                                                                \
    X(graphemeAllocOutOfMemory, 26)                                                              \
    X(graphemeMapOutOfMemory, 27)                                                                \
    X(stringsOutOfMemory, 28)                                                                    \
    /* stored style form */                                                                      \
    X(invalidColorKind, 40)                                                                      \
    X(invalidColor, 41)                                                                          \
    X(invalidFlags, 42)                                                                          \
    X(invalidUnderline, 43)                                                                      \
    X(invalidReserved, 44)                                                                       \
    /* page invariants */                                                                        \
    X(unmarkedGraphemeRow, 60)                                                                   \
    X(missingGraphemeData, 61)                                                                   \
    X(invalidGraphemeCount, 62)                                                                  \
    X(unmarkedGraphemeCell, 63)                                                                  \
    X(missingStyle, 64)                                                                          \
    X(unmarkedStyleRow, 65)                                                                      \
    X(mismatchedStyleRef, 66)                                                                    \
    X(invalidStyleCount, 67)                                                                     \
    X(missingHyperlinkData, 68)                                                                  \
    X(mismatchedHyperlinkRef, 69)                                                                \
    X(unmarkedHyperlinkCell, 70)                                                                 \
    X(unmarkedHyperlinkRow, 71)                                                                  \
    X(invalidSpacerTailLocation, 72)                                                             \
    X(invalidSpacerHeadLocation, 73)                                                             \
    X(unwrappedSpacerHead, 74)                                                                   \
    X(blankRowHasContent, 75)                                                                    \
    /* LZ4 block decoding of compressed pages */                                                 \
    X(truncatedInput, 90)                                                                        \
    X(invalidOffset, 91)                                                                         \
    X(outputTooSmall, 92)                                                                        \
    X(outputSizeMismatch, 93)                                                                    \
    /* snapshot format */                                                                        \
    X(invalidMagic, 100)                                                                         \
    X(unsupportedVersion, 101)                                                                   \
    X(invalidChecksum, 102)                                                                      \
    X(payloadNotExhausted, 103)                                                                  \
    X(unexpectedRecordTag, 104)                                                                  \
    X(payloadTooLarge, 105)                                                                      \
    X(invalidDimensions, 106)                                                                    \
    X(pageTooLarge, 107)                                                                         \
    X(invalidDestinationCapacity, 108)                                                           \
    X(invalidKind, 109)                                                                          \
    X(invalidRowCellCount, 110)                                                                  \
    X(invalidWideCell, 111)                                                                      \
    X(tooManyGraphemes, 112)                                                                     \
    X(invalidUri, 113)                                                                           \
    X(invalidExplicitId, 114)                                                                    \
    X(stringTooLong, 115)                                                                        \
    X(invalidPalette, 116)                                                                       \
    /* snapshot records: writer validation and reader structure */                            \
    X(invalidScrollingRegion, 117)                                                               \
    X(invalidActiveScreenKey, 118)                                                               \
    X(invalidPreviousCodepoint, 119)                                                             \
    X(invalidTabStops, 120)                                                                      \
    X(invalidCharsetState, 121)                                                                  \
    X(pageCountOverflow, 122)                                                                    \
    X(overflow, 123)                                                                             \
    X(invalidScreenCount, 124)                                                                   \
    X(invalidKey, 125)                                                                           \
    X(invalidPageCount, 126)                                                                     \
    X(noPages, 127)                                                                              \
    X(invalidPageDimensions, 128)                                                                \
    X(insufficientRows, 129)                                                                     \
    X(unexpectedScreenKey, 130)                                                                  \
    X(duplicateScreen, 131)                                                                      \
    X(unexpectedHistoryKey, 132)                                                                 \
    X(duplicateHistory, 133)                                                                     \
    X(unexpectedKittyKey, 134)                                                                   \
    X(rowCountOverflow, 135)                                                                     \
    X(pageSizeOverflow, 136)                                                                     \
    X(decoderNotReady, 137)                                                                      \
    X(decoderFailed, 138)                                                                        \
    X(continuationLimitExceeded, 139)                                                            \
    /* pending-sequence replay */                                                                \
    X(invalidContinuation, 160)                                                                  \
    X(continuationDisabled, 161)                                                                 \
    X(continuationUnavailable, 162)                                                              \
    X(noPendingState, 163)                                                                       \
    X(nonCanonicalContinuation, 164)                                                             \
    X(replayWouldCommit, 165)                                                                    \
    X(outOfSpace, 168)                                                                           \
    X(invalidValue, 185)                                                                         \
    /* APC strings: kitty graphics and glyph registration */                                    \
    X(invalidCharacter, 200)                                                                     \
    X(invalidFormat, 202)                                                                        \
    X(invalidData, 203)                                                                          \
    X(base64Invalid, 204)                                                                        \
    X(malformedPayload, 205)                                                                     \
    X(compositeUnsupported, 206)                                                                 \
    X(hintingUnsupported, 207)                                                                   \
    X(outOfNamespace, 208)                                                                       \
    X(invalidOptions, 209)                                                                       \
    X(unsupportedFormat, 210)                                                                    \
    X(unsupportedMedium, 211)                                                                    \
    X(temporaryFileNotInTempDir, 212)                                                            \
    X(temporaryFileNotNamedCorrectly, 213)                                                       \
    X(dimensionsTooLarge, 214)                                                                   \
    X(dimensionsRequired, 215)                                                                   \
    X(decompressionFailed, 216)                                                                  \
    X(insufficientData, 217)                                                                     \
    X(filePathTooLong, 218)                                                                      \
    X(unsupportedDepth, 219)                                                                     \
    X(badPathName, 220)                                                                          \
    X(fileNotFound, 221)                                                                         \
    X(nameTooLong, 222)                                                                          \
    X(notRegularFile, 223)                                                                       \
    /* render state */                                                                           \
    X(placementGridOutOfBounds, 224)

// The fixed underlying type makes each 16-bit number a valid value of the enum, so casting a
// stored code is well defined even if no enumerator has it. No entry uses code 0, and none may: an
// error with that code would turn into a successful Status, and into a Result that claims to hold
// a value.
enum class CoreError : uint16_t {
// Turns one entry into one enumerator: X(outOfMemory, 7) becomes "outOfMemory = 7,". The trailing
// comma after the last entry is legal in an enum. Because the code is written out and not counted,
// an entry can be inserted anywhere without moving the others. The enum itself rejects a repeated
// name but would accept a repeated code, which is why that check rests on the switch in errorName.
#define ZARIRIROVI_ENUM_CASE(name, code) name = code,
    // The list takes the name of the macro to apply, so other places can expand the same entries
    // with a macro of their own, as errorName does for its cases.
    ZARIRIROVI_CORE_ERRORS(ZARIRIROVI_ENUM_CASE)
#undef ZARIRIROVI_ENUM_CASE
};

// The name of a code as published: the enumerator with its first letter in upper case
// ("OutOfMemory" for outOfMemory); "Unknown" for a code without a name.
std::string_view errorName(CoreError error) noexcept;
// For callers that hold a bare number, such as the one from Status::code(). 7 gives "OutOfMemory";
// 0 gives "Unknown", since success has no entry, so test a status before naming it. A plain int
// argument also lands here, because an int does not convert implicitly to a scoped enum, and it is
// narrowed to 16 bits on the way: 65543 would be named like 7.
inline std::string_view errorName(uint16_t code) noexcept {
    return errorName(static_cast<CoreError>(code));
}

// Success, or one error code. Code 0 is success.
class [[nodiscard]] Status {
public:
    // A Status declared without an argument is already a success, so a variable meant to collect a
    // failure reads as ok until an error is assigned to it.
    constexpr Status() noexcept = default;
    // Implicit on purpose of use: a function returning Status can write "return
    // CoreError::overflow;", and readExact can return got.error() directly. The argument must be a
    // real error, because a cast of 0 would produce a success.
    constexpr Status(CoreError error) noexcept : code_(static_cast<uint16_t>(error)) {}

    static constexpr Status success() noexcept { return Status{}; }

    // Success is the absence of a code, so a number without an enumerator still counts as a
    // failure.
    constexpr bool ok() const noexcept { return code_ == 0; }
    // Being explicit, it works in conditions such as "if (Status status = feed(byte); !status)"
    // but does not let a Status slip into arithmetic or into a bool return value. True means
    // success here, while a non-zero code() means failure, so the two must not be swapped in a
    // test.
    constexpr explicit operator bool() const noexcept { return ok(); }
    // Only meaningful when !ok().
    constexpr CoreError error() const noexcept { return static_cast<CoreError>(code_); }
    // The number in the form that can be stored or handed on: 0 for success, the listed code
    // otherwise. A failure with CoreError::overflow gives 123, and errorName maps 123 back to
    // "Overflow".
    constexpr uint16_t code() const noexcept { return code_; }

    // As a non-member it allows the implicit conversion on either side, so a status can be
    // compared directly with an enumerator, as in status == CoreError::endOfStream, without first
    // asking whether it failed. Two successes compare equal.
    friend constexpr bool operator==(Status a, Status b) noexcept { return a.code_ == b.code_; }

private:
    // Kept as a number and not as a CoreError, because success has no enumerator. The initialiser
    // 0 is what makes the default constructor yield a success.
    uint16_t code_ = 0;
};

// A value, or one error code.
template <typename T>
class [[nodiscard]] Result {
public:
    // Implicit, so a function can simply return the value, as SpanReader::read does with n. The
    // argument is taken by value and moved in, which lets a move-only T be stored. error_ keeps
    // its initial 0, so the result is ok whatever the value is. With noexcept here, a T whose move
    // constructor throws would end the program.
    constexpr Result(T value) noexcept : value_(std::move(value)) {}
    // Leaves value_ at its default T{}, so T must be default constructible even if the function
    // never fails. T cannot be CoreError itself, since both constructors would then have the same
    // signature. As with Status, an error of code 0 would read as success.
    constexpr Result(CoreError error) noexcept : error_(static_cast<uint16_t>(error)) {}

    // Looks at the code alone. A Result<size_t> holding 0 is ok, which is how a ByteReader reports
    // the end of its input without an error.
    constexpr bool ok() const noexcept { return error_ == 0; }
    // Tests the outcome and not the value: a Result<bool> that holds false still converts to true.
    // This is why readExact needs two checks, !got for a failed source and *got == 0 for an ended
    // one.
    constexpr explicit operator bool() const noexcept { return ok(); }
    // Read it only after a failed test; on an ok result it is the cast of 0, which matches no
    // enumerator.
    constexpr CoreError error() const noexcept { return static_cast<CoreError>(error_); }
    // For a caller that returns Status itself or does not need the value. A Result has no implicit
    // conversion to Status, so dropping the value has to be written out. The code is carried over
    // unchanged: a result failed with endOfStream gives a Status with code 10.
    constexpr Status status() const noexcept {
        return ok() ? Status::success() : Status(error());
    }

    // Only meaningful when ok().
    constexpr T& value() noexcept { return value_; }
    // A const result gives read-only access. Neither overload checks the outcome: after a failure
    // they return the default value, which for Result<size_t> is 0 and could be taken for a
    // genuine count.
    constexpr const T& value() const noexcept { return value_; }
    // The reference points into this object, so it must not outlive the Result. To keep the value
    // longer, copy it or take it with std::move(*result); the latter leaves the error code at 0,
    // so the result still reads as ok although its value has been moved from.
    constexpr T& operator*() noexcept { return value_; }
    constexpr const T& operator*() const noexcept { return value_; }
    // The address of a member is never null, so this pointer says nothing about success. If T is
    // itself a pointer, the arrow reaches only the stored pointer; its target needs
    // (*result)->member.
    constexpr T* operator->() noexcept { return &value_; }
    constexpr const T* operator->() const noexcept { return &value_; }

private:
    // Value-initialised, so a failed result holds a defined value, such as 0 for numbers and null
    // for pointers, and not leftover memory. A T object therefore exists in each Result, including
    // the failed ones.
    T value_{};
    // Stays 0 unless the constructor from CoreError ran. Assigning a new Result replaces value and
    // code together, so a variable reused in a loop keeps no error from an earlier pass.
    uint16_t error_ = 0;
};

}  // namespace zaririrovi
