/*
 * Feeds sequences of terminal reads to OutputGroupAttribution and checks which process group each
 * stretch of output is credited to. Every case starts from a fresh object built with the shell's
 * group. The object carries what it learned from one read to the next, so the order of reads
 * within a case matters while the cases stay independent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pty/process/OutputGroupAttribution.h"

using TermPTY::OutputGroupAttribution;

namespace {

constexpr pid_t shell = 100;
constexpr pid_t program = 200;
constexpr pid_t next = 300;

struct Read {
    // Foreground group sampled once the stretch has been read, which makes it the sample before
    // the following stretch as well. A value of -1 means there was no foreground group.
    pid_t sampledAfter;
    bool readOn;
    OutputGroupAttribution::Stretch expected;
};

struct Case {
    const char* name;
    std::vector<Read> reads;
};

}  // namespace

// Each stretch is the group sampled on both sides of it where they agree; where the foreground
// changed while it was written, a program's first output or the tail of the program last seen
// writing, never the shell's output after a program that was never seen writing.
TEST(OutputGroupAttribution, AStretchIsTheGroupOnBothSidesOrTheOneThatWasWriting) {
    // In the flood case the fourth read samples 100 but expects {200, true}, because the read
    // before it had 200 on both sides. Where 200 was sampled only once, the same change back
    // expects {100, false}.
    const std::vector<Case> cases{
        {"the first stretch is its sample's", {{program, false, {program, false}}}},
        {"the shell throughout", {{shell, false, {shell, false}}, {shell, false, {shell, false}}}},
        {"a program's first output, sampled once it has the terminal",
         {{shell, false, {shell, false}}, {program, false, {program, false}}}},
        {"a flood read after its program exited",
         {{shell, false, {shell, false}},
          {program, false, {program, false}},
          {program, true, {program, false}},
          {shell, false, {program, true}},
          {shell, false, {shell, false}}}},
        {"a tail longer than one stretch goes on while read without a pause",
         {{program, false, {program, false}},
          {program, true, {program, false}},
          {shell, false, {program, true}},
          {shell, true, {program, true}},
          {shell, true, {program, true}},
          {shell, false, {shell, false}}}},
        {"a program never seen writing a whole stretch takes none of the shell's output",
         {{shell, false, {shell, false}},
          {program, false, {program, false}},
          {shell, false, {shell, false}}}},
        {"a program after another: the later one's",
         {{program, false, {program, false}},
          {program, false, {program, false}},
          {next, false, {next, false}}}},
        {"a tail read on into the next program's output is that program's",
         {{program, false, {program, false}},
          {program, false, {program, false}},
          {shell, false, {program, true}},
          {next, true, {next, false}}}},
        {"no foreground group: the sample before",
         {{program, false, {program, false}},
          {-1, true, {program, false}},
          {program, true, {program, false}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputGroupAttribution attribution(shell);
        int index = 0;
        for (const Read& read : c.reads) {
            // The position counts from 0, so a failure names the case and the read in it.
            SCOPED_TRACE(index++);
            const auto got = attribution.read(read.sampledAfter, read.readOn);
            EXPECT_EQ(got.group, read.expected.group);
            EXPECT_EQ(got.programTail, read.expected.programTail);
        }
    }
}
