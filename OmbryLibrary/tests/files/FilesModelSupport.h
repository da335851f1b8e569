// Support for the Files model's tests: a model on the test's main queue with its preview folder
// in a folder of the test, a local pane description, and git runs for a repository of the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OmbryLibrary/files/FilesModel.h"
#include "OmbryLibrary/process/ProcessRunner.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "OmbryLibrary/tests/support/TestMainQueue.h"

namespace OmbryLibrary::Testing {

inline FilesPane localPane(std::string launch, std::optional<std::string> reported = {}) {
    FilesPane pane;
    pane.launchDirectory = std::move(launch);
    pane.reportedDirectory = std::move(reported);
    return pane;
}

inline void runGit(const std::filesystem::path& folder, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {"-C", folder.string(), "-c", "user.name=t", "-c",
                      "user.email=t@example.invalid", "-c", "commit.gpgsign=false"});
    const auto output =
        ProcessRunner::runBlocking("/usr/bin/git", arguments, std::nullopt, std::nullopt, 30);
    ASSERT_EQ(output.status, 0) << std::string(output.stderr.begin(), output.stderr.end());
}

// A repository with a committed file "kept", then changed, and an untracked file "new".
inline void makeRepository(const std::filesystem::path& folder) {
    writeFile(folder / "kept", "one\n");
    runGit(folder, {"init", "-q"});
    runGit(folder, {"add", "kept"});
    runGit(folder, {"commit", "-q", "-m", "first"});
    writeFile(folder / "kept", "two\n");
    writeFile(folder / "new", "new\n");
}

struct FilesModelHarness {
    explicit FilesModelHarness(FilesModel::Dependencies dependencies = {})
        : cache("ombry-files-cache") {
        dependencies.mainQueue = main.poster();
        dependencies.cacheParent = cache.path;
        model = FilesModel::make(std::move(dependencies));
    }
    ~FilesModelHarness() {
        if (model) model->close();
    }
    bool settles() {
        return main.drainUntil([&] { return !model->loading(); }, std::chrono::seconds(60));
    }
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (const auto& row : model->rows()) names.push_back(row.name);
        return names;
    }

    TemporaryFolder cache;
    TestMainQueue main;
    std::shared_ptr<FilesModel> model;
};

}  // namespace OmbryLibrary::Testing
