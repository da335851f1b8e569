/*
 * Pins the values that the four AI tasks expose: raw name, title, model task and JSON form, all
 * driven from one table in the order of allLocalAITasks. A second test checks that a context
 * preview takes its label from its current backend.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "OmbryLibrary/ai/LocalAITask.h"
#include "ai-core/base/AIDecodingError.h"

using OmbryLibrary::AIContextPreview;
using OmbryLibrary::CommandModelBackend;
using OmbryLibrary::CommandModelTask;
using OmbryLibrary::LocalAITask;

namespace {

TEST(LocalAITaskTest, TitlesRawValuesAndModelTasksInOrder) {
    struct Row {
        LocalAITask task;
        const char* raw;
        const char* title;
        CommandModelTask modelTask;
    };
    const Row rows[] = {
        {LocalAITask::explainError, "explainError", "Explain Error", CommandModelTask::explain},
        {LocalAITask::summarizeOutput, "summarizeOutput", "Summarize Output",
         CommandModelTask::explain},
        {LocalAITask::naturalLanguageCommand, "naturalLanguageCommand", "Command from Description",
         CommandModelTask::naturalLanguage},
        {LocalAITask::historyQuestion, "historyQuestion", "Search History",
         CommandModelTask::explain},
    };
    // Fatal on a mismatch, because the loop below indexes both lists up to 4.
    ASSERT_EQ(OmbryLibrary::allLocalAITasks.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(OmbryLibrary::allLocalAITasks[i], row.task);
        EXPECT_EQ(rawValue(row.task), row.raw);
        EXPECT_EQ(title(row.task), row.title);
        EXPECT_EQ(commandModelTask(row.task), row.modelTask);
        EXPECT_EQ(nlohmann::json(row.task), nlohmann::json(row.raw));
        EXPECT_EQ(nlohmann::json(row.raw).get<LocalAITask>(), row.task);
    }
    // Decoding is case-sensitive, so a capital first letter is enough to be refused; a number ends
    // in the same error type as an unknown name.
    EXPECT_THROW(nlohmann::json("ExplainError").get<LocalAITask>(), VarekAICore::AIDecodingError);
    EXPECT_THROW(nlohmann::json(1).get<LocalAITask>(), VarekAICore::AIDecodingError);
}

TEST(LocalAITaskTest, PreviewNamesItsBackend) {
    AIContextPreview preview{LocalAITask::summarizeOutput, CommandModelBackend::mlx, "p", 2, true};
    EXPECT_EQ(preview.backendLabel(), "On-device \u00B7 llama.cpp");
    // Only the backend changes between the two checks, so the label has to be worked out on each
    // call.
    preview.backend = CommandModelBackend::foundationModels;
    EXPECT_EQ(preview.backendLabel(), "On-device \u00B7 system model");
}

}  // namespace
