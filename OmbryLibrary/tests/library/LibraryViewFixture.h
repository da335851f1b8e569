// A library view over a command store in the test's own folder, with a context that records
// what it was asked to insert and whether it was closed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OmbryLibrary/library/CommandStore.h"
#include "OmbryLibrary/library/LibraryView.h"
#include "OmbryLibrary/tests/library/CommandStoreFixture.h"

namespace OmbryLibrary::Testing {

class LibraryViewTest : public CommandStoreTest {
  protected:
    std::shared_ptr<CommandStore> store = std::make_shared<CommandStore>(file, false);
    std::vector<std::string> inserted;
    int closes = 0;
    std::vector<std::optional<std::string>> chooserAnswers;

    LibraryContext context() {
        LibraryContext made;
        made.insert = [this](const std::string& text) { inserted.push_back(text); };
        made.close = [this] { ++closes; };
        made.localHost = "here";
        made.choosePath = [this]() -> std::optional<std::string> {
            if (chooserAnswers.empty()) return std::nullopt;
            auto answer = chooserAnswers.front();
            chooserAnswers.erase(chooserAnswers.begin());
            return answer;
        };
        return made;
    }

    std::unique_ptr<LibraryView> open(LibraryTab tab, LibraryContext made) {
        auto view = std::make_unique<LibraryView>(std::move(made), tab, store);
        view->appear();
        return view;
    }
    std::unique_ptr<LibraryView> open(LibraryTab tab) { return open(tab, context()); }

    SavedCommand saved(std::string title, std::string commandTemplate = "echo hello") {
        auto command = makeCommand(std::move(title), std::move(commandTemplate));
        store->save(command);
        return command;
    }

    static LibraryContext::LoggedCommand logged(std::string command, int startSecond,
                                                std::optional<int> exitCode = 0) {
        LibraryContext::LoggedCommand entry;
        entry.command = std::move(command);
        entry.started =
            LibraryContext::Clock::time_point(std::chrono::seconds(1'700'000'000 + startSecond));
        entry.finished = entry.started + std::chrono::seconds(1);
        entry.exitCode = exitCode;
        entry.directory = "/work";
        return entry;
    }

    static std::vector<std::string> commandsOf(const std::vector<HistoryEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& entry : entries) out.push_back(entry.command);
        return out;
    }
    static std::vector<std::string> titlesOf(const std::vector<SavedCommand>& commands) {
        std::vector<std::string> out;
        for (const auto& command : commands) out.push_back(command.title);
        return out;
    }
};

}  // namespace OmbryLibrary::Testing
