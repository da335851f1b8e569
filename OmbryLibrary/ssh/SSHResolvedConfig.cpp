/*
 * Turns the text printed by "ssh -G" into a record of the effective options. parsing splits the
 * text into lines, collects the values of each lower-cased key in order of appearance, and then
 * fills the named fields from that map. Most single-valued fields go through firstValue, which
 * treats empty and "none" as unset, while repeatable options keep their whole list. proxyJumps and
 * sharesConnections interpret the stored fields later, when a launch plan is built.
 */
#include "OmbryLibrary/ssh/SSHResolvedConfig.h"

#include <charconv>

namespace OmbryLibrary {
namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& character : result)
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    return result;
}

std::string_view trimBlanksAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // The last search cannot fail once the first has found something. In "  a b" the positions are
    // 2 and 4, so 3 characters remain: "a b".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The length of the line break at index, 0 when there is none: LF, VT, FF, CR, CR LF, and the
// UTF-8 forms of NEL (U+0085), LS (U+2028) and PS (U+2029).
std::size_t lineBreakLength(std::string_view text, std::size_t index) {
    const auto byte = static_cast<unsigned char>(text[index]);
    if (byte == '\r') return index + 1 < text.size() && text[index + 1] == '\n' ? 2 : 1;
    if (byte == '\n' || byte == '\v' || byte == '\f') return 1;
    // Reads 0 past the end, which matches none of the bytes compared below, so a sequence cut off
    // at the end is no line break.
    const auto next = [&](std::size_t offset) {
        return index + offset < text.size() ? static_cast<unsigned char>(text[index + offset]) : 0;
    };
    if (byte == 0xC2 && next(1) == 0x85) return 2;
    if (byte == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) return 3;
    return 0;
}

std::optional<std::int64_t> decimal(std::string_view text) {
    // from_chars takes a minus sign but no plus, so one plus is removed first. "+22" gives 22;
    // "+-22" keeps its plus and is refused.
    if (text.starts_with('+') && text.size() > 1 && text[1] != '-') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "22x" gives nothing, and so does a number too large for 64
    // bits.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> SSHResolvedConfig::firstValue(const std::string& key,
                                                         const std::map<std::string, std::vector<std::string>>& all) {
    const auto found = all.find(key);
    if (found == all.end() || found->second.empty()) return std::nullopt;
    const std::string& value = found->second.front();
    if (value.empty() || lowered(value) == "none") return std::nullopt;
    return value;
}

SSHResolvedConfig SSHResolvedConfig::parsing(std::string_view text) {
    SSHResolvedConfig config;
    std::size_t start = 0;
    for (std::size_t index = 0; index <= text.size();) {
        // The end of the text counts as a break of length 1. This closes a last line without a
        // line break and moves index past the size, which ends the loop.
        const std::size_t breakLength = index < text.size() ? lineBreakLength(text, index) : 1;
        if (breakLength == 0) {
            ++index;
            continue;
        }
        const std::string_view line = trimBlanksAndTabs(text.substr(start, index - start));
        index += breakLength;
        start = index;
        if (line.empty()) continue;
        const auto space = line.find(' ');
        // Split at the first space only: "localforward 8080 [web]:80" has the value "8080
        // [web]:80". A key standing alone gets an empty value.
        const std::string_view value = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
        config.all[lowered(line.substr(0, space))].emplace_back(value);
    }

    const auto& all = config.all;
    const auto every = [&](const char* key) {
        const auto found = all.find(key);
        return found == all.end() ? std::vector<std::string>{} : found->second;
    };
    config.hostName = firstValue("hostname", all).value_or("");
    config.user = firstValue("user", all);
    if (const auto port = firstValue("port", all)) config.port = decimal(*port).value_or(defaultPort);
    config.proxyJump = firstValue("proxyjump", all);
    config.proxyCommand = firstValue("proxycommand", all);
    config.identityFiles = every("identityfile");
    // Does not use firstValue, because "none" must survive here: the launch plan switches the
    // agent off for it, while an absent value means no preference.
    if (const auto agent = every("identityagent"); !agent.empty() && !agent.front().empty())
        config.identityAgent = agent.front();
    config.controlMaster = firstValue("controlmaster", all).value_or("false");
    config.controlPath = firstValue("controlpath", all);
    config.controlPersist = firstValue("controlpersist", all);
    config.localForwards = every("localforward");
    config.remoteForwards = every("remoteforward");
    config.dynamicForwards = every("dynamicforward");
    config.remoteCommand = firstValue("remotecommand", all);
    config.requestTTY = firstValue("requesttty", all);
    return config;
}

std::vector<std::string> SSHResolvedConfig::proxyJumps() const {
    std::vector<std::string> jumps;
    if (!proxyJump) return jumps;
    std::string_view rest = *proxyJump;
    for (;;) {
        const auto comma = rest.find(',');
        // Empty pieces are dropped, so "a, ,b" gives a and b.
        if (const auto piece = trimBlanksAndTabs(rest.substr(0, comma)); !piece.empty()) jumps.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return jumps;
}

bool SSHResolvedConfig::sharesConnections() const {
    const auto master = lowered(controlMaster);
    // Other values, such as "auto" or "ask", count as sharing, even when no control path is set.
    return master != "false" && master != "no";
}

}  // namespace OmbryLibrary
