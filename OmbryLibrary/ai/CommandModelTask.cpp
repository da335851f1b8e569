/*
 * Turns tasks into raw values and back. The reverse lookup compares against rawValue over
 * allCommandModelTasks, so a new case needs both a switch entry and a place in that array.
 */
#include "OmbryLibrary/ai/CommandModelTask.h"

#include "common/RawValueLookup.h"

namespace OmbryLibrary {

std::string_view rawValue(CommandModelTask task) {
    switch (task) {
        case CommandModelTask::inlineCompletion:
            return "inlineCompletion";
        case CommandModelTask::fixLastCommand:
            return "fixLastCommand";
        case CommandModelTask::naturalLanguage:
            return "naturalLanguage";
        case CommandModelTask::explain:
            return "explain";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

std::optional<CommandModelTask> commandModelTask(std::string_view raw) {
    return OmbryCommon::caseWithRawValue(allCommandModelTasks, raw,
                                         [](auto each) { return rawValue(each); });
}

}  // namespace OmbryLibrary
