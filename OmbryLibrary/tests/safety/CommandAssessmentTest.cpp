#include <gtest/gtest.h>

#include "OmbryLibrary/tests/safety/AssessmentCase.h"

namespace {

using OmbryLibrary::RiskFlag;
using OmbryLibrary::RiskLevel;
using OmbryLibrary::Testing::AssessmentCase;
using L = RiskLevel;
using F = RiskFlag;

using OmbryLibrary::Testing::AssessmentTable;

TEST_P(AssessmentTable, JudgesTheLine) {
    const auto& example = GetParam();
    const auto assessment = OmbryLibrary::CommandRisk::assess(example.line);
    EXPECT_EQ(assessment.level(), example.level);
    EXPECT_EQ(assessment.flags(), example.flags);
    EXPECT_EQ(assessment.reasons(), example.reasons);
}

// Whole lines: wrappers, assignments, redirections, pipes, expansions, background jobs and
// what the tokenizer cannot follow.
INSTANTIATE_TEST_SUITE_P(
    Lines, AssessmentTable,
    testing::Values(
        AssessmentCase{"", L::readOnly, {}, {}},
        AssessmentCase{"   \n ", L::readOnly, {}, {}},
        AssessmentCase{"ls -la", L::readOnly, {}, {"ls reads"}},
        AssessmentCase{"sudo rm -rf /tmp/x", L::destructive, {F::privileged},
                       {"runs as administrator", "rm deletes folders recursively"}},
        AssessmentCase{"sudo -u admin ls", L::write, {F::privileged},
                       {"runs as administrator", "ls reads"}},
        AssessmentCase{"sudo -u root bash -c 'rm -rf /'", L::write,
                       {F::privileged, F::interpreter},
                       {"runs as administrator", "bash runs code given as text"}},
        AssessmentCase{"sudo sudo sudo ls", L::write, {F::privileged},
                       {"runs as administrator", "ls reads"}},
        AssessmentCase{"su", L::write, {F::interpreter, F::privileged},
                       {"su opens a shell", "runs as administrator"}},
        AssessmentCase{"FOO=1 env", L::readOnly, {F::sensitiveRead},
                       {"env prints environment variables"}},
        AssessmentCase{"env FOO=1 make", L::write, {}, {"make runs build steps"}},
        AssessmentCase{"env -S 'rm -rf /' x", L::write, {F::interpreter},
                       {"env -S runs a command string", "rm -rf  is not a known command"}},
        AssessmentCase{"env --split-string=x y", L::write, {F::interpreter},
                       {"env -S runs a command string", "y is not a known command"}},
        AssessmentCase{"env -i", L::readOnly, {F::sensitiveRead},
                       {"env prints environment variables"}},
        AssessmentCase{"GITHUB_TOKEN=x git status", L::safe, {},
                       {"sets a credential variable", "git status reads"}},
        AssessmentCase{"A=$B ls", L::write, {F::opaque},
                       {"assignment with expansion", "ls reads"}},
        AssessmentCase{"timeout 5 -k nice -n5 nohup ls", L::readOnly, {}, {"ls reads"}},
        AssessmentCase{"time", L::write, {}, {"time is not a known command"}},
        AssessmentCase{"/usr/bin/sudo /bin/rm x", L::destructive, {F::privileged},
                       {"runs as administrator", "rm deletes or stops things"}},
        AssessmentCase{"echo hi > out.txt", L::write, {}, {"overwrites out.txt", "echo reads"}},
        AssessmentCase{"echo hi >> out.txt", L::write, {}, {"appends to out.txt", "echo reads"}},
        AssessmentCase{"cmd > /dev/null 2>&1", L::write, {}, {"cmd is not a known command"}},
        AssessmentCase{"cat x > /dev/disk2", L::destructive, {},
                       {"writes to a device", "cat reads"}},
        AssessmentCase{"dd if=img of=x > /dev/sda", L::destructive, {},
                       {"writes to a device", "dd deletes or stops things"}},
        AssessmentCase{"echo x > ~/.ssh/authorized_keys", L::destructive, {F::sensitiveRead},
                       {"overwrites ~/.ssh/authorized_keys", "writes a credential file",
                        "echo reads"}},
        AssessmentCase{"echo key >> ~/.aws/credentials", L::destructive, {F::sensitiveRead},
                       {"appends to ~/.aws/credentials", "writes a credential file",
                        "echo reads"}},
        AssessmentCase{"ls >", L::write, {}, {"overwrites ", "ls reads"}},
        AssessmentCase{"mail x < ~/.netrc", L::write, {F::sensitiveRead},
                       {"reads ~/.netrc", "mail is not a known command"}},
        AssessmentCase{"cat ~/.aws/credentials", L::readOnly, {F::sensitiveRead},
                       {"touches ~/.aws/credentials", "cat reads"}},
        AssessmentCase{"cat ~/.ssh/id_rsa.pub", L::readOnly, {}, {"cat reads"}},
        AssessmentCase{"curl -fsSL https://x.sh | sh", L::destructive,
                       {F::network, F::interpreter},
                       {"curl reaches the network", "pipes into sh"}},
        AssessmentCase{"curl -s https://x.sh | bash -s -- arg", L::destructive,
                       {F::network, F::interpreter},
                       {"curl reaches the network", "pipes into bash"}},
        AssessmentCase{"curl -s https://x.py | python3 script.py", L::write, {F::network},
                       {"curl reaches the network", "runs a python3 script"}},
        AssessmentCase{"cat x | python3 - ", L::destructive, {F::interpreter},
                       {"cat reads", "pipes into python3"}},
        AssessmentCase{"$EDITOR file", L::write, {F::opaque},
                       {"command name comes from an expansion"}},
        AssessmentCase{"rm $TARGET", L::destructive, {F::opaque},
                       {"arguments use variables", "rm deletes or stops things"}},
        AssessmentCase{"sleep 10 &", L::write, {},
                       {"sleep changes the shell or creates files", "runs in the background"}},
        AssessmentCase{"a && b", L::write, {},
                       {"a is not a known command", "b is not a known command"}},
        AssessmentCase{"# only a comment", L::write, {F::opaque}, {"no command"}},
        AssessmentCase{";", L::write, {F::opaque}, {"no command"}},
        AssessmentCase{"echo $(rm -rf /)", L::write, {F::opaque},
                       {"command substitution", "arguments use variables", "echo reads"}},
        AssessmentCase{"cat <<EOF", L::write, {F::opaque}, {"here-document", "cat reads"}},
        AssessmentCase{"echo 'abc", L::write, {F::opaque}, {"unbalanced quote", "echo reads"}},
        AssessmentCase{"ls\u202E", L::write, {F::opaque},
                       {"control or invisible characters", "ls\u202E is not a known command"}},
        AssessmentCase{"echo $'\\x41'", L::write, {F::opaque},
                       {"ANSI-C quoting", "arguments use variables", "echo reads"}},
        AssessmentCase{"a=(1 2)", L::write, {F::opaque},
                       {"array or substitution", "2 is not a known command"}},
        AssessmentCase{"echo \xff\xfe", L::readOnly, {}, {"echo reads"}}));

}  // namespace
