// A command's manual page as data: the one-line summary of its NAME section and its option
// entries, each with the option names of its header, a short and a full description. Parsed
// from the text `man` renders (backspace overstrikes already removed).
//
// Invariants: parsing never fails: text without a NAME section has no summary, text without
// option lines has no entries. No two entries carry only option names an earlier one carries.
// `options` maps each option name to the summary of the first entry that names it. Pages are
// immutable values, shared freely between threads.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

class ManPage final {
  public:
    struct Entry {
        std::string header;              // the entry's first line up to its first gap of 2+ blanks
        std::vector<std::string> flags;  // the option names in the header, in order
        std::string summary;             // details shortened (see shorten)
        std::string details;             // the whole description, white space runs as one space
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // A description is cut once its copy reaches shortenThreshold characters, to shortenLength
    // characters and "…".
    static constexpr std::size_t shortenThreshold = 221;
    static constexpr std::size_t shortenLength = 217;
    static constexpr std::size_t tabWidth = 8;
    // The pattern of an option name in a header; its first group is the name.
    static constexpr std::string_view flagPattern = "(?<![\\w-])(--?[A-Za-z0-9?@#][A-Za-z0-9-]*)";

    ManPage() = default;
    // A page with a summary and options but no entries.
    ManPage(std::optional<std::string> summary, std::map<std::string, std::string> options);

    // Invalid UTF-8 in the text becomes U+FFFD.
    static ManPage parse(std::string_view text);

    const std::optional<std::string>& summary() const { return summary_; }
    const std::map<std::string, std::string>& options() const { return options_; }
    const std::vector<Entry>& entries() const { return entries_; }

    // The parsing steps. Lines are valid UTF-8 with tabs expanded.
    static std::optional<std::string> nameSummary(const std::vector<std::string>& lines);
    static std::vector<Entry> entries(const std::vector<std::string>& lines);
    // At most two sentences, or the first shortenLength characters and "…".
    static std::string shorten(std::string_view details);
    // The number of leading space characters (tabs do not count).
    static std::size_t indentation(std::string_view line);
    // The option names flagPattern finds in a header, in order.
    static std::vector<std::string> flags(std::string_view header);
    // The line with each tab turned into the spaces that reach the next multiple of tabWidth
    // characters.
    static std::string expandingTabs(std::string_view line);

    friend bool operator==(const ManPage&, const ManPage&) = default;

  private:
    std::optional<std::string> summary_;
    std::map<std::string, std::string> options_;
    std::vector<Entry> entries_;
};

}  // namespace OmbryLibrary
