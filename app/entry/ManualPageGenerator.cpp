// Writes the manual page Ombry(1) from the program's usage table (app/entry/ProgramUsage), so the
// page and `Ombry --help` say the same. Usage: ombry-manual-page OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "app/entry/ProgramUsage.h"

namespace {

using namespace Ombry::ProgramUsage;

// Text for a roff line: backslashes and hyphens escaped, a leading control character defused.
std::string roff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // A line that begins with a dot or an apostrophe is a roff request, so the zero-width \& goes
    // before it. It is added after the loop, or its own backslash would be escaped too. Only the
    // first character is looked at, so the text must be a single line.
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
    return out;
}

std::string page() {
    std::string text = ".TH OMBRY 1 \"\" \"" + roff(versionLine()) + "\" \"User Commands\"\n";
    text += ".SH NAME\n" + roff(programName) + " \\- " + roff(summary) + "\n";
    text += ".SH SYNOPSIS\n.B " + roff(programName) + "\n" + roff(synopsis) + "\n";
    text += ".SH DESCRIPTION\n" + roff(description) + "\n";
    text += ".SH OPTIONS\n";
    for (const auto& section : sections()) {
        text += ".SS " + roff(section.title) + "\n";
        if (!section.lead.empty()) text += roff(section.lead) + "\n";
        for (const auto& each : section.switches) {
            text += ".TP\n.B " + roff(each.name) + "\n";
            // The value belongs on the .B line just ended, so it goes in before that line's
            // newline: --fps with N becomes ".B \-\-fps \fIN\fR". The font escapes stay outside
            // roff(), which would print them as text.
            if (!each.value.empty())
                text.insert(text.size() - 1, " \\fI" + roff(each.value) + "\\fR");
            text += roff(each.what) + "\n";
        }
    }
    text += ".PP\n" + roff(qtOptions) + "\n";
    text += ".SH EXIT STATUS\n";
    for (const auto& each : exitStatuses())
        text += ".TP\n.B " + std::to_string(each.status) + "\n" + roff(each.when) + "\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ombry-manual-page OUTPUT\n";
        return 2;
    }
    const std::string output = argv[1];
    // The page is written beside the output and renamed over it, so a failed write leaves an
    // earlier page as it was.
    const std::string temporary = output + ".tmp";
    {
        // The block closes the file before the rename. A failed open shows in the flush test too,
        // since the stream stays in its failed state.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << page();
        if (!file.flush()) {
            std::cerr << "ombry-manual-page: cannot write " << temporary << "\n";
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::cerr << "ombry-manual-page: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
