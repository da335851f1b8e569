/*
 * Pins down how a failure built on CaseFailure keeps its case and optional payload, compares,
 * hashes and is caught. Three small derived types stand for a copyable number as payload, no
 * payload, and a payload without a hash. Static assertions settle at compile time which of them
 * count as hashable, and the tests then exercise values at run time, first one by one, then in
 * pairs, in hashed sets and through a throw.
 */
#include "common/CaseFailure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_set>

namespace {

enum class SampleCase : std::uint8_t { refused, tooLarge };

// A failure whose cases carry a number, with its own sentence.
class NumberedSample : public OmbryCommon::CaseFailure<SampleCase, int> {
  public:
    NumberedSample(Case failureCase, int number) : CaseFailure(failureCase, number) {}
    const char* what() const noexcept override {
        return failureCase() == Case::refused ? "The sample was refused." : "The sample is too large.";
    }
};

// A failure whose case says everything.
class PlainSample : public OmbryCommon::CaseFailure<SampleCase> {
  public:
    explicit PlainSample(Case failureCase) : CaseFailure(failureCase) {}
    const char* what() const noexcept override { return "plain sample"; }
};

// Can be compared but has no std::hash specialisation, so a failure carrying it must stay
// comparable while dropping out of the hashable ones.
struct Unhashable {
    int field = 0;
    bool operator==(const Unhashable&) const = default;
};

// Fixes the case to refused, so the payload alone varies.
class UnhashableSample : public OmbryCommon::CaseFailure<SampleCase, Unhashable> {
  public:
    explicit UnhashableSample(Unhashable payload) : CaseFailure(Case::refused, payload) {}
};

static_assert(OmbryCommon::HashableCaseFailure<NumberedSample>);
static_assert(OmbryCommon::HashableCaseFailure<PlainSample>);
static_assert(!OmbryCommon::HashableCaseFailure<UnhashableSample>);
// The concept must answer false, not fail to compile, for types that are no CaseFailure. An int is
// the telling one, because std::hash exists for it.
static_assert(!OmbryCommon::HashableCaseFailure<int>);
static_assert(!OmbryCommon::HashableCaseFailure<std::runtime_error>);
// The base cannot be made on its own: the derived type owns the sentence.
static_assert(!std::is_constructible_v<OmbryCommon::CaseFailure<SampleCase>, SampleCase>);

}  // namespace

TEST(CaseFailure, KeepsCaseAndPayload) {
    const NumberedSample failure(SampleCase::tooLarge, 70'000);
    EXPECT_EQ(failure.failureCase(), SampleCase::tooLarge);
    EXPECT_EQ(failure.payload(), 70'000);
    EXPECT_EQ(PlainSample(SampleCase::refused).failureCase(), SampleCase::refused);
    EXPECT_EQ(UnhashableSample(Unhashable{5}).payload().field, 5);
}

TEST(CaseFailure, EqualOnlyWhenCaseAndPayloadAreEqual) {
    struct Row {
        NumberedSample left;
        NumberedSample right;
        bool equal;
    };
    // Each unequal row differs in one part: rows two and four would pass as equal if the payload
    // or the case, respectively, were left out of the comparison.
    const Row rows[] = {
        {{SampleCase::refused, 1}, {SampleCase::refused, 1}, true},
        {{SampleCase::refused, 1}, {SampleCase::refused, 2}, false},
        {{SampleCase::refused, 1}, {SampleCase::tooLarge, 1}, false},
        {{SampleCase::tooLarge, 0}, {SampleCase::refused, 0}, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.left == row.right, row.equal);
        EXPECT_EQ(row.left != row.right, !row.equal);
        // Hashes are compared for equal values alone, since unequal values may collide without
        // breaking a hashed container.
        if (row.equal) {
            EXPECT_EQ(std::hash<NumberedSample>{}(row.left), std::hash<NumberedSample>{}(row.right));
        }
    }
    EXPECT_EQ(PlainSample(SampleCase::refused), PlainSample(SampleCase::refused));
    EXPECT_NE(PlainSample(SampleCase::refused), PlainSample(SampleCase::tooLarge));
}

TEST(CaseFailure, HashedContainersTellCasesAndPayloadsApart) {
    std::unordered_set<NumberedSample> seen;
    seen.insert({SampleCase::refused, 1});
    seen.insert({SampleCase::refused, 1});
    seen.insert({SampleCase::refused, 2});
    seen.insert({SampleCase::tooLarge, 1});
    // Four inserts leave three entries: the repeated (refused, 1) is dropped, while a different
    // number or a different case makes a new one.
    EXPECT_EQ(seen.size(), 3U);
    EXPECT_TRUE(seen.contains({SampleCase::tooLarge, 1}));
    EXPECT_FALSE(seen.contains({SampleCase::tooLarge, 2}));

    std::unordered_set<PlainSample> plain{PlainSample(SampleCase::refused),
                                          PlainSample(SampleCase::refused),
                                          PlainSample(SampleCase::tooLarge)};
    EXPECT_EQ(plain.size(), 2U);
}

TEST(CaseFailure, CaughtAsAnExceptionWithTheDerivedSentence) {
    try {
        throw NumberedSample(SampleCase::refused, 3);
    } catch (const std::exception& failure) {
        // Caught by reference to the base, so the call reaches the derived what() and the object
        // is not sliced.
        EXPECT_EQ(std::string(failure.what()), "The sample was refused.");
    }
}
