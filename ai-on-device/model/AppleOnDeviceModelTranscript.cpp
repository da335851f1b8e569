// The on-device model's transcript: a conversation's earlier messages replayed into a new
// session, after the instructions and the tools' definitions.
#include "ai-core/base/UUID.h"
#include "ai-on-device/model/AppleOnDeviceModel.h"
#include "platform/foundation_models/GeneratedContent.h"

namespace VarekAIFoundationModels {

namespace {

using OmbryFoundationModels::TranscriptEntry;
using VarekAICore::AIMessage;

std::string newID() {
    return VarekAICore::UUID::random().text();
}

// An entry with a new id and, holding the text, one segment with a new id.
TranscriptEntry textEntry(TranscriptEntry::Kind kind, std::string text) {
    auto entry = TranscriptEntry::of(kind, std::move(text));
    entry.id = newID();
    entry.segmentID = newID();
    return entry;
}

TranscriptEntry toolCallsEntry(const std::vector<VarekAICore::AIToolCall>& calls) {
    // All calls of one message share this entry, which has no text and gets no segment id here.
    auto entry = TranscriptEntry::of(TranscriptEntry::Kind::toolCalls, {});
    entry.id = newID();
    for (const auto& call : calls) {
        auto arguments = call.argumentsJSON();
        // The parsed value is thrown away; only whether parsing succeeds matters. One unreadable
        // call fails the whole transcript.
        try {
            // The arguments must read as generated content, as the layer reads them.
            static_cast<void>(OmbryFoundationModels::GeneratedContent(arguments));
        } catch (...) {
            throw VarekAICore::AIError::invalidOutput();
        }
        // The call keeps its own id, so the later tool output can be matched to it.
        entry.toolCalls.push_back({call.id, call.name, std::move(arguments)});
    }
    return entry;
}

}  // namespace

OmbryFoundationModels::Transcript AppleOnDeviceModel::transcript(
    const std::optional<std::string>& instructions,
    const std::vector<std::shared_ptr<OmbryFoundationModels::Tool>>& tools,
    const std::vector<AIMessage>& messages) {
    OmbryFoundationModels::Transcript transcript;
    // Instructions that are present but empty still make an entry; with neither instructions nor
    // tools the transcript starts at the first message.
    if (instructions || !tools.empty()) {
        auto entry =
            TranscriptEntry::of(TranscriptEntry::Kind::instructions, instructions.value_or(""));
        entry.id = newID();
        // With tools alone the entry has empty text, so no segment id is set.
        if (instructions) entry.segmentID = newID();
        for (const auto& tool : tools)
            entry.toolDefinitions.push_back({tool->name(), tool->description()});
        transcript.entries.push_back(std::move(entry));
    }
    // This must run before the loop, whose tool branch dereferences the call id and the tool name.
    // Callers other than prepare may not have checked the messages.
    validateMessages(messages);
    auto& entries = transcript.entries;
    // Order is kept. System messages match no branch and add no entry.
    for (const auto& message : messages) {
        if (message.role == AIMessage::Role::user) {
            entries.push_back(textEntry(TranscriptEntry::Kind::prompt, message.content));
        } else if (message.role == AIMessage::Role::assistant) {
            // Text comes before calls: an assistant message with text and two calls gives two
            // entries, a response and one toolCalls entry holding both; with neither it gives
            // none.
            if (!message.content.empty())
                entries.push_back(textEntry(TranscriptEntry::Kind::response, message.content));
            if (!message.toolCalls.empty()) entries.push_back(toolCallsEntry(message.toolCalls));
        } else if (message.role == AIMessage::Role::tool) {
            auto entry = TranscriptEntry::toolOutput(*message.toolCallID, *message.toolName,
                                                     message.content);
            // Unlike the other entries, this one takes the call's id instead of a random one,
            // which ties the output to its call.
            entry.id = *message.toolCallID;
            entry.segmentID = newID();
            entries.push_back(std::move(entry));
        }
    }
    return transcript;
}

}  // namespace VarekAIFoundationModels
