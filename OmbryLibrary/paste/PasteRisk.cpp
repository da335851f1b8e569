// The risk table and its search.
#include "OmbryLibrary/paste/PasteRisk.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace OmbryLibrary {
namespace {

using Kind = PasteRisk::Kind;

// Quoted character for character: every backslash and vertical bar belongs to the pattern.
constexpr std::array<PasteRisk::Pattern, 13> table = {{
    {Kind::remoteScript,
     uR"re((?:curl|wget|fetch|http|aria2c)\b[^\n|]*\|\s*(?:(?:sudo\s+(?:-\S+\s+)*)?(?:/\S*/)?(?:ba|z|da|k|fi|c|tc)?sh|python[0-9.]*|perl|ruby|node|osascript|php)\b)re"},
    {Kind::remoteScript,
     uR"re((?:(?:sudo\s+(?:-\S+\s+)*)?(?:/\S*/)?(?:ba|z|da|k|fi|c|tc)?sh|python[0-9.]*|perl|ruby|node|osascript|php)\s+(?:-\S+\s+)*<\s*\(\s*(?:curl|wget|fetch|http|aria2c)\b)re"},
    {Kind::remoteScript,
     uR"re((?:(?:sudo\s+(?:-\S+\s+)*)?(?:/\S*/)?(?:ba|z|da|k|fi|c|tc)?sh|python[0-9.]*|perl|ruby|node|osascript|php|eval)\s+(?:-\S+\s+)*["']?\$\(\s*(?:curl|wget|fetch|http|aria2c)\b)re"},
    {Kind::obfuscatedScript,
     uR"re(base64\s+(?:-\S*[dD]\S*|--decode)[^\n]*\|\s*(?:(?:sudo\s+(?:-\S+\s+)*)?(?:/\S*/)?(?:ba|z|da|k|fi|c|tc)?sh|python[0-9.]*|perl|ruby|node|osascript|php)\b)re"},
    {Kind::obfuscatedScript,
     uR"re((?:(?:sudo\s+(?:-\S+\s+)*)?(?:/\S*/)?(?:ba|z|da|k|fi|c|tc)?sh|python[0-9.]*|perl|ruby|node|osascript|php|eval)\s+(?:-\S+\s+)*["']?\$\([^)]*base64\s+(?:-\S*[dD]|--decode))re"},
    {Kind::quarantineRemoval, uR"re(\bxattr\s+(?:-\S+\s+)*(?:-\S*[dc]\S*)\b[^\n]*)re"},
    {Kind::quarantineRemoval, uR"re(com\.apple\.quarantine)re"},
    {Kind::appleScript, uR"re(\bosascript\b)re"},
    {Kind::privileges, uR"re((?:^|[;&|(]\s*|\s)(?:sudo|doas|su)\b)re"},
    {Kind::destructive,
     uR"re(\brm\s+(?:-\S+\s+)*-(?:[a-zA-Z]*r[a-zA-Z]*f|[a-zA-Z]*f[a-zA-Z]*r)[a-zA-Z]*\b)re"},
    {Kind::destructive, uR"re(\bdd\b[^\n]*\bof=/dev/)re"},
    {Kind::destructive,
     uR"re(\b(?:mkfs(?:\.\w+)?|newfs_\w+)\b|\bdiskutil\s+(?:erase\w*|zero\w*|secureErase|partitionDisk)\b)re"},
    {Kind::destructive, uR"re(>\s*/dev/(?:r?disk|sd)\w*)re"},
}};

// The tail every match of a slow row must contain, found much faster than the row itself: a row
// whose tail is absent cannot match and is not run. (A match of the row holds a match of its
// tail, so skipping never changes the answer.)
constexpr std::array<std::u16string_view, table.size()> requiredTails = {
    u"",
    uR"re(<\s*\(\s*(?:curl|wget|fetch|http|aria2c)\b)re",
    uR"re(\$\(\s*(?:curl|wget|fetch|http|aria2c)\b)re",
    u"",
    uR"re(\$\([^)]*base64\s+(?:-\S*[dD]|--decode))re",
    u"",
    u"",
    u"",
    u"",
    u"",
    u"",
    u"",
    u"",
};

// The result refers to the caller's characters without copying them, so they must outlive it. The
// false says that the text need not end in a null character.
icu::UnicodeString unicode(std::u16string_view text) {
    return icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size()));
}

using Compiled = std::array<std::unique_ptr<icu::RegexPattern>, table.size()>;

// Compiled once; a pattern that does not compile is a programming error.
Compiled compile(const std::array<std::u16string_view, table.size()>& expressions) {
    Compiled built;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // An empty expression leaves a null pointer in its slot; for the tails, that tells
        // detect() to run the row without a check beforehand.
        if (expressions[i].empty()) continue;
        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        // Multi-line mode lets "^" match after each line break, so a command at the start of a
        // later line is found as well. Rows and tails are compiled with the same flags; a tail
        // that was stricter than its row could wrongly rule the row out.
        built[i].reset(icu::RegexPattern::compile(
            unicode(expressions[i]), UREGEX_CASE_INSENSITIVE | UREGEX_MULTILINE, where, status));
        if (U_FAILURE(status)) std::abort();
    }
    return built;
}

const Compiled& compiledRows() {
    static const Compiled rows = [] {
        // Copies the expressions in table order, so that index i means the same row in table, in
        // the compiled rows and in the compiled tails.
        std::array<std::u16string_view, table.size()> expressions;
        for (std::size_t i = 0; i < table.size(); ++i) expressions[i] = table[i].expression;
        return compile(expressions);
    }();
    return rows;
}

const Compiled& compiledTails() {
    // Kept for the whole process like the rows, and built on the first call.
    static const Compiled tails = compile(requiredTails);
    return tails;
}

// Looks for a match anywhere in the text, not for a match of the whole text. An ICU error, on
// creating the matcher or during the search, gives the same answer as no match. The matcher refers
// to text, which must stay alive and unchanged until this returns.
bool matches(const icu::RegexPattern& pattern, const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    return U_SUCCESS(status) && matcher->find(0, status) && U_SUCCESS(status);
}

}  // namespace

// The span points at the constant table, so it stays valid for the life of the process.
std::span<const PasteRisk::Pattern> PasteRisk::patterns() {
    return table;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a kind is added; explanation() is built the same way.
std::string_view PasteRisk::name(Kind risk) {
    switch (risk) {
        case Kind::remoteScript:
            return "remoteScript";
        case Kind::obfuscatedScript:
            return "obfuscatedScript";
        case Kind::quarantineRemoval:
            return "quarantineRemoval";
        case Kind::appleScript:
            return "appleScript";
        case Kind::privileges:
            return "privileges";
        case Kind::destructive:
            return "destructive";
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::string_view PasteRisk::explanation(Kind risk) {
    switch (risk) {
        case Kind::remoteScript:
            return "Downloads a script from the internet and runs it immediately.";
        case Kind::obfuscatedScript:
            return "Decodes hidden text and runs it as a command.";
        case Kind::quarantineRemoval:
            return "Removes the quarantine mark that makes the system check downloaded apps.";
        case Kind::appleScript:
            return "Runs AppleScript, which can run commands or ask for your password.";
        case Kind::privileges:
            return "Runs with administrator privileges (sudo).";
        case Kind::destructive:
            return "Can delete files or overwrite a disk.";
    }
    return {};
}

std::vector<PasteRisk::Kind> PasteRisk::detect(std::string_view text) {
    // A UTF-16 unit takes at most three UTF-8 bytes: this prefix holds everything searched.
    constexpr std::size_t bytesSearched = 3 * (scanLimit + 1);
    // The cut may fall inside a multi-byte character, whose remains then turn into U+FFFD. The
    // spare unit keeps that out of the search: of the 196611 bytes at most three belong to the
    // broken character, and the 196608 before it give at least 65536 units, which is all that the
    // other overload reads.
    const auto prefix = text.substr(0, std::min(text.size(), bytesSearched));
    const auto wide = icu::UnicodeString::fromUTF8(
        icu::StringPiece(prefix.data(), static_cast<int32_t>(prefix.size())));
    // Passes a view into wide, which lives until the call returns; the kinds that come back hold
    // no reference to it.
    return detect(std::u16string_view(wide.getBuffer(), static_cast<std::size_t>(wide.length())));
}

std::vector<PasteRisk::Kind> PasteRisk::detect(std::u16string_view text) {
    // This is where scanLimit is enforced for both overloads; longer text is cut without any sign
    // to the caller. PasteReview compares the length itself to learn of it.
    const auto searched = unicode(text.substr(0, std::min(text.size(), scanLimit)));
    std::vector<Kind> found;
    const auto& rows = compiledRows();
    const auto& tails = compiledTails();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // One match per kind is enough. When the first remoteScript row matches, the other two are
        // not run, and this is also what keeps the result free of repeats.
        if (std::find(found.begin(), found.end(), table[i].risk) != found.end()) continue;
        // The tail runs first since it is the cheaper search; a row with no tail goes straight to
        // its own pattern.
        if (tails[i] && !matches(*tails[i], searched)) continue;
        // For "curl x | sudo sh" the first row matches and adds remoteScript, and the privileges
        // row matches the "sudo" after the space, so the result is remoteScript, privileges.
        if (matches(*rows[i], searched)) found.push_back(table[i].risk);
    }
    // Sorts by the order in which Kind is declared. The sort keeps the ascending result
    // independent of how the table's rows are arranged.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace OmbryLibrary
