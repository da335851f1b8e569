// The coding agents the system recognises: their stable raw values (their form in every JSON
// record), their names for people, the command line that starts them and the shell command that
// resumes one of their sessions.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary {

enum class AgentKind { claudeCode, codex, gemini, opencode, aider, amp, other };

struct AgentKinds {
    static constexpr std::array<AgentKind, 7> allCases = {
        AgentKind::claudeCode, AgentKind::codex, AgentKind::gemini, AgentKind::opencode,
        AgentKind::aider,      AgentKind::amp,   AgentKind::other};

    // Words that start another program, passed over by detection (matched case-sensitively).
    static constexpr std::array<std::string_view, 8> launcherWords = {
        "npx", "bunx", "pnpx", "env", "command", "exec", "nohup", "caffeinate"};

    // A session identifier placed in a resume command: this many characters, each an ASCII
    // letter, digit, ".", "_", ":" or "-", the first a letter or digit (never an option).
    static constexpr std::size_t sessionIDMinimumLength = 4;
    static constexpr std::size_t sessionIDMaximumLength = 128;

    // "claude-code", "codex", "gemini", "opencode", "aider", "amp", "other".
    static std::string_view rawValue(AgentKind kind);
    // The kind whose raw value equals the text exactly (case-sensitive), or nothing.
    static std::optional<AgentKind> fromRawValue(std::string_view text);
    // "Claude Code", "Codex", "Gemini CLI", "OpenCode", "Aider", "Amp", "Agent".
    static std::string_view displayName(AgentKind kind);

    // The agent the first simple command of a command line starts, read through the shell
    // tokenizer; nothing when it starts none (never other).
    static std::optional<AgentKind> detect(std::string_view commandLine);

    static bool isResumableSessionID(std::string_view sessionID);
    // The shell command resuming the session with this kind's agent; nothing for a kind without
    // one or an identifier of another shape.
    static std::optional<std::string> resumeCommand(AgentKind kind, std::string_view sessionID);
};

}  // namespace OmbryLibrary
