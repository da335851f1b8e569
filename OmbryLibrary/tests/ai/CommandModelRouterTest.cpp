#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "OmbryLibrary/ai/CommandModelRouter.h"

using OmbryLibrary::allCommandModelTasks;
using OmbryLibrary::CommandModelBackend;
using OmbryLibrary::CommandModelRouter;
using OmbryLibrary::CommandModelTask;

namespace {

constexpr auto mlx = CommandModelBackend::mlx;
constexpr auto systemModel = CommandModelBackend::foundationModels;

TEST(CommandModelRouterTest, DecisionTableForEveryTask) {
    struct Row {
        CommandModelRouter router;
        std::optional<CommandModelBackend> inlineCompletion;
        std::optional<CommandModelBackend> otherTasks;
    };
    const Row rows[] = {
        {{false, false, false}, std::nullopt, std::nullopt},
        {{false, true, true}, std::nullopt, std::nullopt},
        {{true, true, true}, mlx, systemModel},
        {{true, false, true}, std::nullopt, systemModel},
        {{true, true, false}, mlx, mlx},
        {{true, false, false}, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        for (const auto task : allCommandModelTasks) {
            const auto expected =
                task == CommandModelTask::inlineCompletion ? row.inlineCompletion : row.otherTasks;
            EXPECT_EQ(row.router.backend(task), expected)
                << rawValue(task) << " enabled=" << row.router.enabled
                << " mlx=" << row.router.mlxAvailable
                << " system=" << row.router.foundationModelsAvailable;
        }
    }
}

TEST(CommandModelRouterTest, RawValuesAreTheCaseNamesAndExact) {
    EXPECT_EQ(allCommandModelTasks.size(), 4u);
    const char* taskNames[] = {"inlineCompletion", "fixLastCommand", "naturalLanguage", "explain"};
    for (std::size_t i = 0; i < allCommandModelTasks.size(); ++i) {
        EXPECT_EQ(rawValue(allCommandModelTasks[i]), taskNames[i]);
        EXPECT_EQ(OmbryLibrary::commandModelTask(taskNames[i]), allCommandModelTasks[i]);
    }
    EXPECT_EQ(rawValue(mlx), "mlx");
    EXPECT_EQ(rawValue(systemModel), "foundationModels");
    EXPECT_EQ(OmbryLibrary::commandModelBackend("foundationModels"), systemModel);
    EXPECT_EQ(OmbryLibrary::commandModelBackend("mlx"), mlx);
    for (const char* wrong : {"FoundationModels", "foundationmodels", "MLX", "", "mlx "})
        EXPECT_EQ(OmbryLibrary::commandModelBackend(wrong), std::nullopt) << wrong;
    EXPECT_EQ(OmbryLibrary::commandModelTask("Explain"), std::nullopt);
}

}  // namespace
