// The editor windows' questions answered as a test tells and counted.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "app/editor/EditorDialogs.h"

namespace Ombry::Testing {

// Answers every question as told and counts them.
struct ScriptedEditorDialogs final : EditorDialogs {
    // Cancel is the default, so a test has to ask for saving or discarding explicitly.
    SaveAnswer saveAnswer = SaveAnswer::cancel;
    bool latin1 = false;
    int saveQuestions = 0;
    int encodingQuestions = 0;
    std::vector<QString> alerts;
    // A queue of answers for chooseCopy, used from the front, one per call.
    std::vector<QString> copyDestinations;
    std::vector<QString> proposedNames;

    bool openAsLatin1() override {
        ++encodingQuestions;
        return latin1;
    }
    SaveAnswer askToSave(QWidget*, const QString&, const QString&) override {
        ++saveQuestions;
        return saveAnswer;
    }
    bool offerCopy(QWidget*, const QString& title, const QString&) override {
        alerts.push_back(title);
        // Accepts the offer only while a destination is left, so accepting once is followed by a
        // real choice and a test with none ends in a refusal.
        return !copyDestinations.empty();
    }
    std::optional<QString> chooseCopy(QWidget*, const QString&,
                                      const QString& proposedName) override {
        proposedNames.push_back(proposedName);
        // An empty queue acts like a cancelled file dialog. The proposed name is recorded even
        // then.
        if (copyDestinations.empty()) return std::nullopt;
        auto destination = copyDestinations.front();
        copyDestinations.erase(copyDestinations.begin());
        return destination;
    }
    void alert(QWidget*, const QString& message, const QString&) override {
        // Shares its list with offerCopy, which records the title where this records the message.
        alerts.push_back(message);
    }
};

}  // namespace Ombry::Testing
