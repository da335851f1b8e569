// A command line with the judgement expected of it, for the tables of the rule tests.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "OmbryLibrary/safety/CommandRisk.h"

namespace OmbryLibrary::Testing {

struct AssessmentCase {
    std::string line;
    OmbryLibrary::RiskLevel level;
    OmbryLibrary::RiskFlags flags;
    std::vector<std::string> reasons;

    friend std::ostream& operator<<(std::ostream& out, const AssessmentCase& example) {
        return out << example.line;
    }
};

// The table: each case is assessed as a whole line (the test lives in CommandAssessmentTest).
class AssessmentTable : public testing::TestWithParam<AssessmentCase> {};

}  // namespace OmbryLibrary::Testing
