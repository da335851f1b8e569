#pragma once

#include <string>

namespace TermEngine::Testing {

// What a shell with prompt marks writes: the prompt, a typed command line, its output and its
// end mark with the exit status.
inline constexpr const char* kPrompt = "\x1b]133;A\x07$ \x1b]133;B\x07";

inline std::string command(const std::string& line, const std::string& output, int status) {
    return std::string(kPrompt) + line + "\r\n\x1b]133;C\x07" + output + "\x1b]133;D;" +
           std::to_string(status) + "\x07";
}

// Numbered output lines.
inline std::string filler(int lines, const std::string& word = "filler") {
    std::string text;
    for (int i = 0; i < lines; ++i) text += word + " " + std::to_string(i) + "\r\n";
    return text;
}

}  // namespace TermEngine::Testing
