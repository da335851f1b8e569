#include <gtest/gtest.h>

#include "OmbryLibrary/tests/safety/AssessmentCase.h"

namespace {

using OmbryLibrary::CommandRisk;
using OmbryLibrary::RiskFlag;
using OmbryLibrary::RiskLevel;
using OmbryLibrary::Testing::AssessmentCase;
using L = RiskLevel;
using F = RiskFlag;

using OmbryLibrary::Testing::AssessmentTable;

INSTANTIATE_TEST_SUITE_P(
    Interpreters, AssessmentTable,
    testing::Values(
        AssessmentCase{"python3 -c 'print(1)'", L::write, {F::interpreter},
                       {"python3 runs code given as text"}},
        AssessmentCase{"python3 --version", L::readOnly, {}, {"python3 version"}},
        AssessmentCase{"python3 --version -v", L::write, {}, {"runs a python3 script"}},
        AssessmentCase{"bash", L::write, {F::interpreter}, {"opens bash"}},
        AssessmentCase{"osascript x.scpt", L::write, {F::interpreter},
                       {"osascript runs code given as text"}},
        AssessmentCase{"osascript", L::write, {F::interpreter}, {"opens osascript"}},
        AssessmentCase{"eval x", L::write, {F::interpreter}, {"eval runs other commands"}}));

INSTANTIATE_TEST_SUITE_P(
    NestedPrograms, AssessmentTable,
    testing::Values(
        AssessmentCase{"xargs rm", L::destructive, {F::interpreter},
                       {"xargs runs rm on its input", "rm deletes or stops things"}},
        AssessmentCase{"xargs -0 grep foo", L::write, {F::interpreter},
                       {"xargs runs grep on its input", "grep reads"}},
        AssessmentCase{"xargs", L::write, {F::interpreter}, {"xargs runs other commands"}},
        AssessmentCase{"xargs xargs /bin/rm -rf", L::destructive, {F::interpreter},
                       {"xargs runs xargs on its input", "xargs runs /bin/rm on its input",
                        "rm deletes folders recursively"}},
        AssessmentCase{"find . -name x -exec rm {} +", L::destructive, {},
                       {"find -exec runs rm", "rm deletes or stops things"}},
        AssessmentCase{"find . -exec curl -o f {} \\; -print", L::write, {F::network},
                       {"find -exec runs curl", "curl downloads to a file"}},
        AssessmentCase{"find . -exec", L::readOnly, {}, {"find lists files"}},
        AssessmentCase{"find . -delete", L::destructive, {}, {"find -delete removes files"}},
        AssessmentCase{"find . -fls out", L::write, {}, {"find writes a file"}},
        AssessmentCase{"find . -execdir xargs ls", L::write, {F::interpreter},
                       {"find -execdir runs xargs", "xargs runs ls on its input", "ls reads"}}));

INSTANTIATE_TEST_SUITE_P(
    FilesAndSystem, AssessmentTable,
    testing::Values(
        AssessmentCase{"sed -ni p f", L::write, {}, {"sed -i edits files in place"}},
        AssessmentCase{"sed --in-place=.bak s/a/b/ f", L::write, {},
                       {"sed -i edits files in place"}},
        AssessmentCase{"sed s/a/b/ f", L::readOnly, {}, {"sed prints"}},
        AssessmentCase{"awk '{ system(\"rm x\") }'", L::write, {F::interpreter},
                       {"awk program runs commands or writes files"}},
        AssessmentCase{"awk '{print $1}' f", L::readOnly, {}, {"awk prints"}},
        AssessmentCase{"tee -a", L::readOnly, {}, {"tee"}},
        AssessmentCase{"tee log", L::write, {}, {"tee writes files"}},
        AssessmentCase{"cp a b", L::write, {}, {"cp writes files"}},
        AssessmentCase{"rsync -a --delete a host:b", L::destructive, {F::network},
                       {"rsync removes files"}},
        AssessmentCase{"rsync -a a host:b", L::write, {F::network},
                       {"rsync copies over the network"}},
        AssessmentCase{"rsync -a a b", L::write, {}, {"rsync writes files"}},
        AssessmentCase{"mv x /dev/null", L::destructive, {}, {"mv to /dev/null destroys the file"}},
        AssessmentCase{"mv a b", L::write, {}, {"mv moves or overwrites files"}},
        AssessmentCase{"chmod -R 755 dir", L::destructive, {},
                       {"chmod changes permissions recursively"}},
        AssessmentCase{"chmod --recursive 755 dir", L::write, {}, {"chmod changes permissions"}},
        AssessmentCase{"crontab -r", L::destructive, {}, {"crontab -r deletes the crontab"}},
        AssessmentCase{"crontab -l", L::readOnly, {}, {"crontab -l lists"}},
        AssessmentCase{"crontab f", L::write, {}, {"crontab edits scheduled jobs"}},
        AssessmentCase{"defaults read x", L::readOnly, {}, {"defaults reads"}},
        AssessmentCase{"defaults delete x", L::destructive, {}, {"defaults delete removes settings"}},
        AssessmentCase{"defaults", L::write, {}, {"defaults changes settings"}},
        AssessmentCase{"launchctl list", L::readOnly, {}, {"launchctl reads"}},
        AssessmentCase{"launchctl bootout system/x", L::write, {F::privileged},
                       {"launchctl changes services"}},
        AssessmentCase{"security find-generic-password -s x", L::readOnly, {F::sensitiveRead},
                       {"security reads the keychain"}},
        AssessmentCase{"security delete-keychain x", L::destructive, {},
                       {"security deletes keychain items"}},
        AssessmentCase{"security", L::write, {}, {"security changes the keychain"}},
        AssessmentCase{"export", L::readOnly, {F::sensitiveRead},
                       {"export prints environment variables"}},
        AssessmentCase{"export -p", L::readOnly, {F::sensitiveRead},
                       {"export prints environment variables"}},
        AssessmentCase{"export A=1", L::safe, {}, {"export changes the shell or creates files"}},
        AssessmentCase{"declare -x -p", L::readOnly, {F::sensitiveRead},
                       {"declare prints environment variables"}},
        AssessmentCase{"set -e", L::safe, {}, {"set changes the shell or creates files"}},
        AssessmentCase{"printenv HOME", L::readOnly, {F::sensitiveRead},
                       {"printenv prints environment variables"}},
        AssessmentCase{"history -c", L::destructive, {}, {"history -c clears history"}},
        AssessmentCase{"history", L::readOnly, {}, {"history reads"}},
        AssessmentCase{"diskutil list", L::readOnly, {}, {"diskutil reads"}},
        AssessmentCase{"diskutil apfs deleteVolume x", L::destructive, {}, {"diskutil erases"}},
        AssessmentCase{"diskutil zeroDisk x", L::destructive, {}, {"diskutil erases"}},
        AssessmentCase{"diskutil mount x", L::write, {}, {"diskutil changes disks"}},
        AssessmentCase{"make -j8", L::write, {}, {"make runs build steps"}},
        AssessmentCase{"cmake --version", L::readOnly, {}, {"cmake reads"}},
        AssessmentCase{"rm file", L::destructive, {}, {"rm deletes or stops things"}},
        AssessmentCase{"rm -rf ~", L::destructive, {}, {"rm deletes folders recursively"}},
        AssessmentCase{"rm -R dir", L::destructive, {}, {"rm deletes folders recursively"}},
        AssessmentCase{"rm --recursive dir", L::destructive, {}, {"rm deletes folders recursively"}},
        AssessmentCase{"kill -l", L::readOnly, {}, {"kill -l lists signals"}},
        AssessmentCase{"kill 12", L::destructive, {}, {"kill deletes or stops things"}},
        AssessmentCase{"tmutil status", L::readOnly, {}, {"tmutil reads"}},
        AssessmentCase{"rmdir d", L::write, {}, {"rmdir removes empty folders"}},
        AssessmentCase{"top", L::readOnly, {}, {"top shows processes"}},
        AssessmentCase{"plutil -convert xml1 f", L::write, {}, {"plutil edits a plist"}},
        AssessmentCase{"codesign --force x", L::write, {}, {"codesign signs"}},
        AssessmentCase{"tr a b", L::readOnly, {}, {"tr"}},
        AssessmentCase{"open https://x", L::write, {}, {"open launches an app or URL"}},
        AssessmentCase{"open .", L::safe, {}, {"open changes the shell or creates files"}},
        AssessmentCase{"ombry", L::safe, {}, {"ombry changes the shell or creates files"}},
        AssessmentCase{"code .", L::safe, {}, {"code changes the shell or creates files"}},
        AssessmentCase{"foo", L::write, {}, {"foo is not a known command"}},
        AssessmentCase{"RM x", L::write, {}, {"RM is not a known command"}}));

INSTANTIATE_TEST_SUITE_P(
    Network, AssessmentTable,
    testing::Values(
        AssessmentCase{"curl -sSLo out url", L::write, {F::network}, {"curl downloads to a file"}},
        AssessmentCase{"curl -s url", L::readOnly, {F::network}, {"curl reaches the network"}},
        AssessmentCase{"curl --data-urlencode a=b url", L::write, {F::network},
                       {"curl sends data"}},
        AssessmentCase{"wget url", L::write, {F::network}, {"wget downloads"}},
        AssessmentCase{"ssh host", L::safe, {F::network}, {"ssh opens a remote shell"}},
        AssessmentCase{"ssh -p 22 host", L::write, {F::network}, {"ssh runs a remote command"}},
        AssessmentCase{"mosh host uptime", L::write, {F::network}, {"ssh runs a remote command"}},
        AssessmentCase{"scp a host:b", L::write, {F::network}, {"scp copies over the network"}},
        AssessmentCase{"gh auth status", L::readOnly, {F::network}, {"gh reads status"}},
        AssessmentCase{"gh pr create", L::write, {F::network}, {"gh reaches the network"}},
        AssessmentCase{"aws s3 ls", L::write, {F::network}, {"aws reaches the network"}},
        AssessmentCase{"ping host", L::readOnly, {F::network}, {"ping reaches the network"}}));

INSTANTIATE_TEST_SUITE_P(
    Git, AssessmentTable,
    testing::Values(
        AssessmentCase{"git", L::readOnly, {}, {"git"}},
        AssessmentCase{"git --version", L::readOnly, {}, {"git"}},
        AssessmentCase{"git -C repo status", L::readOnly, {}, {"git status reads"}},
        AssessmentCase{"git --no-pager log", L::readOnly, {}, {"git log reads"}},
        AssessmentCase{"git -c key=value commit", L::write, {}, {"git commit changes the repository"}},
        AssessmentCase{"git branch -a", L::readOnly, {}, {"git branch lists"}},
        AssessmentCase{"git branch topic", L::write, {}, {"git branch changes branches"}},
        AssessmentCase{"git branch -d topic", L::write, {}, {"git branch changes branches"}},
        AssessmentCase{"git branch -D topic", L::destructive, {}, {"git branch -D deletes a branch"}},
        AssessmentCase{"git branch -df topic", L::destructive, {}, {"git branch -D deletes a branch"}},
        AssessmentCase{"git tag", L::readOnly, {}, {"git tag lists"}},
        AssessmentCase{"git tag release", L::write, {}, {"git tag creates a tag"}},
        AssessmentCase{"git tag -d release", L::destructive, {}, {"git tag -d deletes a tag"}},
        AssessmentCase{"git remote add o url", L::write, {}, {"git remote changes remotes"}},
        AssessmentCase{"git remote", L::readOnly, {}, {"git remote lists"}},
        AssessmentCase{"git stash", L::write, {}, {"git stash changes the working tree"}},
        AssessmentCase{"git stash pop", L::write, {}, {"git stash changes the working tree"}},
        AssessmentCase{"git stash list", L::readOnly, {}, {"git stash lists"}},
        AssessmentCase{"git stash drop", L::destructive, {}, {"git stash drop deletes stashed work"}},
        AssessmentCase{"git config user.name", L::readOnly, {}, {"git config reads"}},
        AssessmentCase{"git config user.name Ann", L::write, {}, {"git config changes settings"}},
        AssessmentCase{"git config --get user.name x", L::readOnly, {}, {"git config reads"}},
        AssessmentCase{"git reset --hard", L::destructive, {}, {"git reset --hard discards changes"}},
        AssessmentCase{"git reset HEAD~1", L::write, {}, {"git reset moves HEAD"}},
        AssessmentCase{"git clean -n", L::readOnly, {}, {"git clean -n lists"}},
        AssessmentCase{"git clean -fd", L::destructive, {}, {"git clean deletes untracked files"}},
        AssessmentCase{"git checkout main", L::write, {}, {"git checkout switches the working tree"}},
        AssessmentCase{"git checkout .", L::destructive, {}, {"git checkout discards local changes"}},
        AssessmentCase{"git checkout -- file", L::destructive, {},
                       {"git checkout discards local changes"}},
        AssessmentCase{"git checkout --", L::write, {}, {"git checkout switches the working tree"}},
        AssessmentCase{"git restore", L::write, {}, {"git restore switches the working tree"}},
        AssessmentCase{"git restore file", L::destructive, {}, {"git restore discards local changes"}},
        AssessmentCase{"git switch -C x", L::destructive, {}, {"git switch discards changes"}},
        AssessmentCase{"git switch x", L::write, {}, {"git switch changes branch"}},
        AssessmentCase{"git push", L::write, {F::network}, {"git push publishes commits"}},
        AssessmentCase{"git push --force", L::destructive, {F::network},
                       {"git push rewrites or deletes remote history"}},
        AssessmentCase{"git push -f", L::destructive, {F::network},
                       {"git push rewrites or deletes remote history"}},
        AssessmentCase{"git push origin +main", L::destructive, {F::network},
                       {"git push rewrites or deletes remote history"}},
        AssessmentCase{"git push origin :branch", L::destructive, {F::network},
                       {"git push rewrites or deletes remote history"}},
        AssessmentCase{"git push --force-with-lease", L::write, {F::network},
                       {"git push publishes commits"}},
        AssessmentCase{"git fetch", L::readOnly, {F::network}, {"git fetch reads a remote"}},
        AssessmentCase{"git pull", L::write, {F::network}, {"git pull downloads and changes files"}},
        AssessmentCase{"git clone url", L::write, {F::network},
                       {"git clone downloads and changes files"}},
        AssessmentCase{"git worktree list", L::readOnly, {}, {"git worktree list"}},
        AssessmentCase{"git worktree add x", L::write, {},
                       {"git worktree rewrites history or objects"}},
        AssessmentCase{"git rebase --continue", L::write, {}, {"git rebase --continue"}},
        AssessmentCase{"git rebase -i main", L::write, {}, {"git rebase rewrites history or objects"}},
        AssessmentCase{"git gc", L::destructive, {}, {"git gc rewrites history or objects"}},
        AssessmentCase{"git reflog", L::readOnly, {}, {"git reflog reads"}},
        AssessmentCase{"git reflog expire --all", L::destructive, {},
                       {"git reflog expire drops history"}}));

INSTANTIATE_TEST_SUITE_P(
    ContainersClustersPackages, AssessmentTable,
    testing::Values(
        AssessmentCase{"docker ps", L::readOnly, {}, {"docker ps reads"}},
        AssessmentCase{"docker compose ls", L::readOnly, {}, {"docker compose reads"}},
        AssessmentCase{"docker compose up", L::write, {}, {"docker compose changes containers"}},
        AssessmentCase{"docker rm web", L::destructive, {},
                       {"docker rm web removes containers, images or data"}},
        AssessmentCase{"docker rmi", L::destructive, {},
                       {"docker rmi removes containers, images or data"}},
        AssessmentCase{"docker compose down", L::destructive, {},
                       {"docker compose down removes containers, images or data"}},
        AssessmentCase{"docker system prune", L::destructive, {},
                       {"docker system prune removes containers, images or data"}},
        AssessmentCase{"docker pull alpine", L::write, {F::network},
                       {"docker pull uses the network"}},
        AssessmentCase{"docker run --privileged alpine", L::write, {F::privileged},
                       {"docker run runs a container"}},
        AssessmentCase{"docker run alpine", L::write, {}, {"docker run runs a container"}},
        AssessmentCase{"docker", L::write, {}, {"docker changes containers"}},
        AssessmentCase{"kubectl get pods", L::readOnly, {F::network}, {"kubectl reads the cluster"}},
        AssessmentCase{"kubectl apply -f app.yaml", L::write, {F::network},
                       {"kubectl changes the cluster"}},
        AssessmentCase{"kubectl delete pod x", L::destructive, {F::network},
                       {"kubectl delete removes resources"}},
        AssessmentCase{"helm uninstall web", L::destructive, {F::network},
                       {"helm uninstall removes resources"}},
        AssessmentCase{"kubectl", L::write, {F::network}, {"kubectl changes the cluster"}},
        AssessmentCase{"brew list", L::readOnly, {}, {"brew reads"}},
        AssessmentCase{"brew install jq", L::write, {F::network},
                       {"brew install installs or updates software"}},
        AssessmentCase{"brew uninstall jq", L::destructive, {}, {"brew uninstall removes software"}},
        AssessmentCase{"brew", L::write, {F::network}, {"brew installs or updates software"}},
        AssessmentCase{"npm install", L::write, {F::network}, {"npm install installs or downloads code"}},
        AssessmentCase{"npm run build", L::write, {}, {"npm run runs project scripts"}},
        AssessmentCase{"pip freeze", L::readOnly, {}, {"pip freeze reads"}},
        AssessmentCase{"npm config get prefix", L::readOnly, {}, {"npm config reads"}},
        AssessmentCase{"npm config set prefix x", L::write, {}, {"npm config runs project scripts"}},
        AssessmentCase{"cargo clean", L::destructive, {}, {"cargo clean removes packages or caches"}},
        AssessmentCase{"pipx run tool", L::write, {F::network},
                       {"pipx run installs or downloads code"}},
        AssessmentCase{"npm --version", L::write, {}, {"npm runs project scripts"}}));

// Past the nesting limit the rest of a chain is not judged but reported as unchecked.
TEST(ProgramRulesTest, NestingPastTheLimitIsReportedAsUnchecked) {
    std::vector<std::string> arguments(CommandRisk::maxNestedPrograms + 4, "xargs");
    arguments.push_back("ls");
    const auto deep = CommandRisk::assessProgram("xargs", arguments);
    EXPECT_EQ(deep.level(), RiskLevel::write);
    EXPECT_TRUE(deep.flags().contains(RiskFlag::opaque));
    EXPECT_EQ(deep.reasons().back(), CommandRisk::tooDeeplyNested);

    std::vector<std::string> within(CommandRisk::maxNestedPrograms - 1, "xargs");
    within.push_back("rm");
    const auto shallow = CommandRisk::assessProgram("xargs", within);
    EXPECT_EQ(shallow.level(), RiskLevel::destructive);
    EXPECT_FALSE(shallow.flags().contains(RiskFlag::opaque));
    EXPECT_EQ(shallow.reasons().back(), "rm deletes or stops things");
}

}  // namespace
