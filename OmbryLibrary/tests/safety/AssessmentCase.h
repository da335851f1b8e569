// A command line with the judgement expected of it, for the tables of the rule tests.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "safety/CommandRisk.h"

namespace OmbryLibraryTest {

struct AssessmentCase {
    std::string line;
    OmbryLibrary::RiskLevel level;
    OmbryLibrary::RiskFlags flags;
    std::vector<std::string> reasons;

    friend std::ostream& operator<<(std::ostream& out, const AssessmentCase& example) {
        return out << example.line;
    }
};

inline void expectAssessment(const AssessmentCase& example) {
    const auto assessment = OmbryLibrary::CommandRisk::assess(example.line);
    EXPECT_EQ(assessment.level(), example.level) << example.line;
    EXPECT_EQ(assessment.flags(), example.flags) << example.line;
    EXPECT_EQ(assessment.reasons(), example.reasons) << example.line;
}

}  // namespace OmbryLibraryTest
