#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ai-core/tools/AIToolValue.h"

namespace VarekAICore {

// The person-facing preview text of a tool call. Pure functions of their input; any thread.
// Sanitised text never holds a control, format, separator, surrogate, private-use, unassigned,
// default-ignorable or overlay scalar, nor more than maximumConsecutiveMarks marks in a row.
namespace AIToolPreview {

inline constexpr std::size_t maximumConsecutiveMarks = 2;
inline constexpr std::string_view bullet = "\u2022 ";
inline constexpr std::string_view warningMarker = "\u26A0\uFE0E ";
inline constexpr std::string_view labelSeparator = ": ";
inline constexpr std::string_view elementSeparator = ", ";

// The text with unsafe scalars removed; always a single line.
std::string sanitizeLine(std::string_view text);
// Each "\n"-separated line sanitised, the line feeds kept (CR LF does not split and vanishes).
std::string sanitizeText(std::string_view text);
// Whether a word (a run of letters and numbers) mixes Latin with Greek or Cyrillic letters.
bool hasMixedScriptWord(std::string_view text);
// One-line JSON-like text: strings sanitised and quoted, object keys in ascending order.
std::string renderValue(const AIToolValue& value);
// A string value's own text, any other value rendered; then sanitised.
std::string displayText(const AIToolValue& value);
// The default preview of a call: the tool name, then one bullet line per argument in key order.
std::string render(std::string_view toolName, const AIToolValue::Object& arguments);

}  // namespace AIToolPreview

// Collects the lines of one preview; the first line is the sanitised title.
class AIPreviewBuilder final {
  public:
    explicit AIPreviewBuilder(std::string_view title)
        : lines_{AIToolPreview::sanitizeLine(title)} {}

    const std::vector<std::string>& lines() const { return lines_; }
    // "• ", the warning marker when text has a mixed-script word, the sanitised label, ": ", and
    // the text as given (callers pass sanitised or rendered text).
    void addLine(std::string_view label, std::string_view text);
    void addField(std::string_view label, const AIToolValue& value) {
        addLine(label, AIToolPreview::displayText(value));
    }
    void addArgument(std::string_view name, const AIToolValue& value);
    // The lines joined by "\n", no trailing line break.
    std::string text() const;

  private:
    std::vector<std::string> lines_;
};

}  // namespace VarekAICore
