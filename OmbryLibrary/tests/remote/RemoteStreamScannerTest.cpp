/*
 * Drives a scanner with terminal byte sequences and compares the events it returns. One table
 * pairs inputs with expected events and is run twice, first whole and then cut in two at each
 * position, so a new row is checked both ways. Further tests cover size limits, kitty
 * notifications that arrive in parts, and random input under a fixed seed. A scanner keeps its
 * state between scans, so tests that need a clean start build a new one, while others reuse one to
 * see that it recovers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "OmbryLibrary/remote/RemoteStreamScanner.h"

using OmbryLibrary::RemoteStreamScanner;
using Event = RemoteStreamScanner::Event;
using Source = RemoteStreamScanner::Source;

namespace {

const std::string ESC = "\x1b";
const std::string BEL = "\x07";
// Built from ESC, which must stay above it: globals in one file are initialised in the order of
// their definitions, so ESC has to be ready first.
const std::string ST = ESC + "\\";
const std::string ST8 = "\x9c";
const std::string OSC8 = "\x9d";
const std::string DCS8 = "\x90";
// The mixed case and the dots matter: rows below need the full name and its first label, work-mac,
// to match without regard to case.
constexpr const char* hostName = "Work-Mac.example.org";

std::string osc(const std::string& body, const std::string& end = BEL) {
    return ESC + "]" + body + end;
}

// Wraps an inner sequence in a tmux passthrough, doubling every ESC inside.
std::string passthrough(const std::string& inner) {
    std::string doubled;
    for (char c : inner) {
        doubled += c;
        if (c == '\x1b') doubled += c;
    }
    // The ESC of the closing ST is added after the doubling and stays single, which sets the end
    // of the passthrough apart from an ESC inside it.
    return ESC + "Ptmux;" + doubled + ST;
}

}  // namespace

namespace OmbryLibrary {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace around
// the event's class. In the unnamed namespace it would not be found, and a failure would print raw
// bytes.
void PrintTo(const RemoteStreamScanner::Event& event, std::ostream* out) {
    *out << "{kind " << static_cast<int>(event.kind) << " host " << event.host.value_or("(none)")
         << " path " << event.path << " title " << event.title << " body " << event.body
         << " source " << static_cast<int>(event.source) << "}";
}
}  // namespace OmbryLibrary

namespace {

// A new scanner for each input keeps an unfinished sequence from leaking into the next case.
std::vector<Event> scanOnce(const std::string& input) {
    RemoteStreamScanner scanner(hostName);
    return scanner.scan(input);
}

// An absent host stands for this machine, whichever spelling of it the sequence used.
Event dir(std::optional<std::string> host, std::string path) {
    return Event::directory(std::move(host), std::move(path));
}
Event note(std::string title, std::string body, Source source) {
    return Event::notification(std::move(title), std::move(body), source);
}

// The events are expected in order and in full; an empty list means that the input must yield
// nothing.
struct Case {
    const char* name;
    std::string input;
    std::vector<Event> events;
};

// Hosts are percent-decoded before they are lowered, so h%41st becomes hAst and then hast. A
// broken escape such as %2 or %zz drops the event, while bytes that are not UTF-8 become U+FFFD.
// OSC 9 and 777 count inside a passthrough but not directly; directories and command starts are
// the reverse. Some literals are split in two because a hex escape takes in each hex digit after
// it: \x85c would be read as one escape.
std::vector<Case> sequenceCases() {
    // Longer than the 512 characters a title keeps, so its row expects the last 88 to be gone.
    const std::string longTitle(600, 'x');
    // What a byte means depends on its place. In the UTF-8 pair c4 9c the second byte belongs to a
    // character and must not end the OSC, and c3 9d in plain text must not open one. CAN and SUB
    // drop the open sequence, so the BEL or ST after them completes nothing. ESC ] inside an OSC
    // discards the first sequence and starts another, and a BEL inside a passthrough ends the
    // inner sequence but not the DCS.
    return {
        {"osc7 remote", osc("7;file://remotehost/home/u"), {dir("remotehost", "/home/u")}},
        {"osc7 st7", osc("7;file://remotehost/home/u", ST), {dir("remotehost", "/home/u")}},
        {"osc7 8-bit", OSC8 + "7;file://remotehost/x" + ST8, {dir("remotehost", "/x")}},
        {"osc7 upper remote lowered", osc("7;file://WEB-1/x"), {dir("web-1", "/x")}},
        {"osc7 this machine", osc("7;file://work-mac.example.org/x"), {dir(std::nullopt, "/x")}},
        {"osc7 this machine upper",
         osc("7;file://WORK-MAC.EXAMPLE.ORG/x"),
         {dir(std::nullopt, "/x")}},
        {"osc7 first label", osc("7;file://Work-Mac/x"), {dir(std::nullopt, "/x")}},
        {"osc7 localhost", osc("7;file://LOCALHOST/x"), {dir(std::nullopt, "/x")}},
        {"osc7 empty host", osc("7;file:///tmp"), {dir(std::nullopt, "/tmp")}},
        {"osc7 kitty scheme", osc("7;kitty-shell-cwd://h2/y"), {dir("h2", "/y")}},
        {"osc7 other scheme", osc("7;http://h2/y"), {}},
        {"osc7 scheme case", osc("7;FILE://h2/y"), {}},
        {"osc7 no url", osc("7;not a url"), {}},
        {"osc7 percent", osc("7;file://h%41st/a%20b"), {dir("hast", "/a b")}},
        {"osc7 bad percent", osc("7;file://h/a%2"), {}},
        {"osc7 percent runs", osc("7;file://h/%41%42c%2Fd%20"), {dir("h", "/ABc/d ")}},
        {"osc7 percent not hex", osc("7;file://h/a%zz"), {}},
        {"osc7 percent last", osc("7;file://h/a%"), {}},
        {"osc7 percent bad utf-8",
         osc("7;file://h/a%FFb"),
         {dir("h",
              "/a\xEF\xBF\xBD"
              "b")}},
        {"osc7 query and fragment cut", osc("7;file://h/a?b#c"), {dir("h", "/a")}},
        {"osc7 fragment first", osc("7;file://h/a#b?c"), {dir("h", "/a")}},
        {"osc7 raw bad utf-8", osc("7;file://h/a\xFF"), {dir("h", "/a\xEF\xBF\xBD")}},
        {"osc7 non-ascii host lowered",
         osc("7;file://\xC3\x89T\xC3\x89/x"),
         {dir("\xC3\xA9t\xC3\xA9", "/x")}},
        {"osc7 user and port", osc("7;file://me@h3:22/p"), {dir("h3", "/p")}},
        {"osc133 C", osc("133;C", ST), {Event::commandStarted()}},
        {"osc133 C with args", osc("133;C;x"), {Event::commandStarted()}},
        {"osc133 A", osc("133;A"), {}},
        {"osc133 D", osc("133;D;0"), {}},
        {"osc133 empty", osc("133;"), {}},
        {"osc133 C later", osc("133; C"), {}},
        {"no semicolon", osc("7"), {}},
        {"unknown code", osc("52;c;aGk="), {}},
        {"osc9 direct", osc("9;hello"), {}},
        {"osc777 direct", osc("777;notify;T;B"), {}},
        {"osc9 passthrough", passthrough(osc("9;hello")), {note("", "hello", Source::passthrough)}},
        {"osc9 8-bit dcs",
         DCS8 + "tmux;" + ESC + ESC + "]9;hi" + BEL + ST8,
         {note("", "hi", Source::passthrough)}},
        {"osc9 progress", passthrough(osc("9;4;1;50")), {}},
        {"osc777 three parts",
         passthrough(osc("777;notify;T;B;C")),
         {note("T", "B;C", Source::passthrough)}},
        {"osc777 two parts",
         passthrough(osc("777;notify;T")),
         {note("T", "", Source::passthrough)}},
        {"osc777 not notify", passthrough(osc("777;foo;T;B")), {}},
        {"passthrough drops directory", passthrough(osc("7;file://h/x")), {}},
        {"passthrough drops command start", passthrough(osc("133;C")), {}},
        {"kitty title", osc("99;;Hi", ST), {note("Hi", "", Source::kitty)}},
        {"kitty in passthrough", passthrough(osc("99;;Hi")), {note("Hi", "", Source::passthrough)}},
        {"kitty chunks",
         osc("99;i=1:d=0;Hel") + osc("99;i=1;lo"),
         {note("Hello", "", Source::kitty)}},
        {"kitty chunks over passthroughs",
         passthrough(osc("99;i=1:d=0;Hel")) + passthrough(osc("99;i=1;lo")),
         {note("Hello", "", Source::passthrough)}},
        {"kitty body", osc("99;i=1:p=body;x"), {note("", "x", Source::kitty)}},
        {"kitty payload semicolons", osc("99;;a;b"), {note("a;b", "", Source::kitty)}},
        {"kitty base64", osc("99;e=1;SGk="), {note("Hi", "", Source::kitty)}},
        {"kitty bad base64", osc("99;e=1;***"), {}},
        {"kitty unknown part", osc("99;p=icon;x"), {}},
        {"kitty no metadata end", osc("99;x"), {}},
        {"kitty later key wins", osc("99;p=icon:p=body;x"), {note("", "x", Source::kitty)}},
        {"long title cut",
         osc("99;;" + longTitle),
         {note(std::string(512, 'x'), "", Source::kitty)}},
        {"controls dropped",
         osc("99;;a\tb\xc2\x85"
             "c"),
         {note("abc", "", Source::kitty)}},
        {"utf8 9C inside osc", osc("7;file://h/\xc4\x9c"), {dir("h", "/\xc4\x9c")}},
        {"utf8 9D in ground",
         "\xc3\x9d"
         "7;file://h/x" +
             BEL,
         {}},
        {"can abandons osc", ESC + "]7;file://h/x" + "\x18" + "\\" + BEL, {}},
        {"sub abandons osc", ESC + "]7;file://h/x" + "\x1a" + ST, {}},
        {"can abandons dcs", ESC + "Ptmux;" + ESC + ESC + "]9;x" + BEL + "\x18" + ST, {}},
        {"bel does not end dcs",
         ESC + "Ptmux;" + ESC + ESC + "]9;x" + BEL + BEL + ST,
         {note("", "x", Source::passthrough)}},
        {"esc restarts osc", ESC + "]7;file://a/x" + ESC + "]7;file://b/y" + BEL, {dir("b", "/y")}},
        {"non tmux dcs", ESC + "Pqfoo" + ST, {}},
        {"nested passthrough", passthrough(passthrough(osc("9;deep"))), {}},
        {"esc esc then ]", ESC + ESC + "]133;C" + BEL, {Event::commandStarted()}},
    };
}

TEST(RemoteStreamScanner, SequencesYieldTheirEvents) {
    for (const Case& c : sequenceCases()) {
        EXPECT_EQ(scanOnce(c.input), c.events) << c.name;
    }
}

// A cut may part an ESC from its next byte or fall inside a UTF-8 character, so the scanner has to
// carry its state from one call to the next. The joined events must equal those of a single scan.
TEST(RemoteStreamScanner, EverySplitYieldsTheSameEvents) {
    for (const Case& c : sequenceCases()) {
        // The bound is inclusive: at zero the first scan gets nothing, and at the full size the
        // second does.
        for (std::size_t at = 0; at <= c.input.size(); ++at) {
            RemoteStreamScanner scanner(hostName);
            std::vector<Event> events = scanner.scan(c.input.substr(0, at));
            std::vector<Event> second = scanner.scan(c.input.substr(at));
            events.insert(events.end(), second.begin(), second.end());
            EXPECT_EQ(events, c.events) << c.name << " split at " << at;
        }
    }
}

TEST(RemoteStreamScanner, SplitOsc7EndsOnlyInTheSecondScan) {
    const std::string input = osc("7;file://remotehost/home/u", ST);
    // Neither part is empty here. ST is two bytes, so the last cut falls between ESC and \, and
    // even then the first scan must return nothing: the directory is complete only with the final
    // byte.
    for (std::size_t at = 1; at < input.size(); ++at) {
        RemoteStreamScanner scanner(hostName);
        EXPECT_TRUE(scanner.scan(input.substr(0, at)).empty()) << at;
        EXPECT_EQ(scanner.scan(input.substr(at)).size(), 1u) << at;
    }
}

TEST(RemoteStreamScanner, EmptyScanChangesNothing) {
    RemoteStreamScanner scanner(hostName);
    scanner.scan(ESC + "]7;fi");
    // An empty scan must neither end nor reset the open sequence. The state stays osc, and the
    // next bytes complete the scheme from fi to file.
    EXPECT_TRUE(scanner.scan(std::string()).empty());
    EXPECT_EQ(scanner.state(), RemoteStreamScanner::State::osc);
    EXPECT_EQ(scanner.scan("le://h/x" + BEL), std::vector<Event>{dir("h", "/x")});
}

TEST(RemoteStreamScanner, LocalHostsFromTheMachineName) {
    struct HostCase {
        std::string name;
        std::set<std::string> hosts;
    };
    // The full name and its first label are both added in lower case; a name without a dot gives
    // one entry for both. In .lead.x the empty part before the first dot is skipped, so the label
    // is lead.
    const HostCase cases[] = {
        {"Work-Mac.example.org", {"", "localhost", "work-mac.example.org", "work-mac"}},
        {"plain", {"", "localhost", "plain"}},
        {"", {"", "localhost"}},
        {".lead.x", {"", "localhost", ".lead.x", "lead"}},
    };
    for (const HostCase& c : cases)
        EXPECT_EQ(RemoteStreamScanner(c.name).localHosts(), c.hosts) << c.name;
}

TEST(RemoteStreamScanner, OscBodyLimitAtAndPastItsBound) {
    const std::string prefix = "99;;";
    // Fills the body exactly to the limit with the prefix counted: four bytes of 99;; and then as
    // many a as still fit. One byte more makes the scanner drop the event rather than shorten it.
    const std::string atLimit =
        prefix + std::string(RemoteStreamScanner::oscBodyLimit - prefix.size(), 'a');
    RemoteStreamScanner scanner(hostName);
    ASSERT_EQ(scanner.scan(osc(atLimit)).size(), 1u);
    EXPECT_TRUE(scanner.scan(osc(atLimit + "a")).empty());
    EXPECT_LE(scanner.bufferSize(), RemoteStreamScanner::oscBodyLimit);
    // The same scanner must accept a normal sequence after an oversized one, so the drop may not
    // outlast the sequence that caused it.
    EXPECT_EQ(scanner.scan(osc("133;C")), std::vector<Event>{Event::commandStarted()});
}

TEST(RemoteStreamScanner, DcsBodyLimitAtAndPastItsBound) {
    const std::string inner = ESC + ESC + "]9;x" + BEL;  // five body bytes after collapsing
    // The doubled ESC is stored once, so the seven bytes of inner count as six here.
    const std::size_t innerBodyBytes = inner.size() - 1;
    const std::string head = "tmux;";
    // The head takes five bytes and the inner part six, so the fill is the limit less eleven. One
    // more a puts the body past the limit, and the notification at its end is lost with the rest
    // of the passthrough.
    const std::size_t fill = RemoteStreamScanner::dcsBodyLimit - head.size() - innerBodyBytes;
    const std::string atLimit = ESC + "P" + head + std::string(fill, 'a') + inner + ST;
    RemoteStreamScanner scanner(hostName);
    EXPECT_EQ(scanner.scan(atLimit).size(), 1u);
    const std::string pastLimit = ESC + "P" + head + std::string(fill + 1, 'a') + inner + ST;
    EXPECT_TRUE(scanner.scan(pastLimit).empty());
    EXPECT_EQ(scanner.scan(passthrough(osc("9;y"))).size(), 1u);
}

TEST(RemoteStreamScanner, KittyTableLimit) {
    RemoteStreamScanner scanner(hostName);
    // Each d=0 part leaves its identifier open, so the loop fills the table to its limit.
    for (std::size_t i = 0; i < RemoteStreamScanner::kittyPendingLimit; ++i)
        scanner.scan(osc("99;i=n" + std::to_string(i) + ":d=0;part"));
    EXPECT_EQ(scanner.kittyPendingCount(), RemoteStreamScanner::kittyPendingLimit);
    // A new identifier finds no room and its part is dropped, which is why the next part yields
    // final and not lostfinal. That closing part needs no entry, as it completes at once.
    EXPECT_TRUE(scanner.scan(osc("99;i=extra:d=0;lost")).empty());
    EXPECT_EQ(scanner.kittyPendingCount(), RemoteStreamScanner::kittyPendingLimit);
    EXPECT_EQ(scanner.scan(osc("99;i=extra;final")),
              std::vector<Event>{note("final", "", Source::kitty)});
    // A pending identifier may still grow while the table is full.
    EXPECT_TRUE(scanner.scan(osc("99;i=n0:d=0;more")).empty());
    EXPECT_EQ(scanner.scan(osc("99;i=n0;!")),
              std::vector<Event>{note("partmore!", "", Source::kitty)});
}

TEST(RemoteStreamScanner, BadBase64LeavesPendingEntriesUntouched) {
    RemoteStreamScanner scanner(hostName);
    scanner.scan(osc("99;i=1:d=0;Hel"));
    // This part has no d=0, so if it counted it would end the entry with Hel alone. It is ignored
    // as a whole instead, and lo still completes Hello.
    EXPECT_TRUE(scanner.scan(osc("99;i=1:e=1;***")).empty());
    EXPECT_EQ(scanner.scan(osc("99;i=1;lo")), std::vector<Event>{note("Hello", "", Source::kitty)});
}

TEST(RemoteStreamScanner, HostileInputKeepsMemoryBounded) {
    std::mt19937 random(98);
    // Openers, ends, cut UTF-8 and pieces of bodies, so that random joins often come close to
    // valid sequences or form them.
    const std::string fragments[] = {ESC,           "]",        "P",
                                     "tmux;",       BEL,        ST,
                                     ST8,           OSC8,       DCS8,
                                     "\x18",        "99;i=",    ":d=0;",
                                     "7;file://h/", "133;C",    "\xc3",
                                     "\x9c",        "\xf4\x8f", "\xff",
                                     ESC + ESC,     "9;x",      "777;notify;a;b"};
    // One scanner serves all rounds, so unfinished sequences and pending notifications carry over
    // and any unbounded growth would add up.
    RemoteStreamScanner scanner(hostName);
    for (int round = 0; round < 2000; ++round) {
        std::string chunk;
        const int pieces = static_cast<int>(random() % 64);
        for (int i = 0; i < pieces; ++i) {
            if (random() % 4 == 0) {
                // Digits that land behind 99;i= become part of an identifier, so new ones keep
                // pressing on the pending table.
                chunk += std::to_string(random() % 40);
            } else if (random() % 50 == 0) {
                chunk += std::string(random() % 70000, static_cast<char>(random() % 256));
            } else {
                chunk += fragments[random() % std::size(fragments)];
            }
        }
        scanner.scan(chunk);
        ASSERT_LE(scanner.bufferSize(), RemoteStreamScanner::dcsBodyLimit);
        // Capacity may run ahead of size when a buffer grows, so it has a looser bound of twice
        // the limit.
        ASSERT_LE(scanner.bufferCapacity(), 2 * RemoteStreamScanner::dcsBodyLimit);
        ASSERT_LE(scanner.kittyPendingCount(), RemoteStreamScanner::kittyPendingLimit);
    }
}

// The fast path over text between sequences gives what the byte-by-byte rules give: hostile
// mixes of text, UTF-8 (whole, cut and broken), C1 bytes and sequences, scanned in random chunks
// against the same bytes consumed one at a time.
TEST(RemoteStreamScanner, TextSkippingMatchesTheByteRules) {
    std::mt19937 random(4242);
    const std::string fragments[] = {ESC,
                                     "]",
                                     "P",
                                     "tmux;",
                                     BEL,
                                     ST,
                                     ST8,
                                     OSC8,
                                     DCS8,
                                     "\x18",
                                     "\x9c",
                                     "\xc3\xa9",
                                     "\xc3",
                                     "\xe2\x82",
                                     "\xe2\x82\xac",
                                     "\xf0\x9f\x98\x80",
                                     "\xf4\x8f",
                                     "\xc0\x80",
                                     "\xff",
                                     "\x80\xbf",
                                     "7;file://web-1/srv",
                                     "133;C",
                                     "9;x",
                                     "[1;31m",
                                     "(B",
                                     "plain text, no escape "};
    for (int round = 0; round < 500; ++round) {
        std::string input;
        const int pieces = static_cast<int>(random() % 80);
        for (int i = 0; i < pieces; ++i) input += fragments[random() % std::size(fragments)];
        // Both scanners get the same bytes, chunked through scan and bytewise through consume,
        // which appends to expected. Neither is reset within a round, so a sequence may span
        // several chunks.
        RemoteStreamScanner chunked(hostName);
        RemoteStreamScanner bytewise(hostName);
        std::vector<Event> got;
        std::vector<Event> expected;
        for (std::size_t at = 0; at < input.size();) {
            // Now and then the whole rest at once, so the sixteen-byte search runs long.
            const std::size_t rest = input.size() - at;
            const std::size_t size =
                random() % 4 == 0 ? rest : std::min<std::size_t>(1 + random() % 40, rest);
            const std::string_view chunk = std::string_view(input).substr(at, size);
            for (auto& event : chunked.scan(chunk)) got.push_back(std::move(event));
            // char may be signed, so the cast is needed to pass bytes from 0x80 up as 128 to 255.
            for (const char byte : chunk)
                bytewise.consume(static_cast<std::uint8_t>(byte), expected);
            at += size;
            // Where each chunk ends, both are in the same state with the same body so far.
            ASSERT_EQ(chunked.state(), bytewise.state()) << "round " << round << " at " << at;
            ASSERT_EQ(chunked.bufferSize(), bytewise.bufferSize()) << "round " << round;
        }
        ASSERT_EQ(got, expected) << "round " << round;
    }
}

TEST(RemoteStreamScanner, EndlessBodiesStayWithinTheirLimits) {
    RemoteStreamScanner scanner(hostName);
    scanner.scan(ESC + "]7;");
    // 1 << 20 is 1048576 bytes, more than either limit. Bytes past a limit must not be stored, so
    // the size stops exactly there.
    const std::string flood(1 << 20, 'z');
    scanner.scan(flood);
    EXPECT_EQ(scanner.bufferSize(), RemoteStreamScanner::oscBodyLimit);
    // BEL closes the flooded OSC before the same scanner opens a passthrough, whose own limit then
    // applies.
    scanner.scan(BEL + ESC + "Ptmux;");
    scanner.scan(flood);
    EXPECT_EQ(scanner.bufferSize(), RemoteStreamScanner::dcsBodyLimit);
}

}  // namespace
