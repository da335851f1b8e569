/*
 * Holds decodeCsi to a table of control sequences: each body is parsed into a CsiSequence,
 * decoded, and compared with the expected command, warning or empty result. Warnings are compared
 * as finished text, because appendMessage joins their fixed part with the sequence or a number.
 * Later tests cover the steps around the decoder: how parameters are collected and limited to 24,
 * how a sequence is printed for the log, and how a LogOnceSet holds back repeated warnings. The
 * expected messages are exact, including spaces and the letters they name, so a change of wording
 * in the decoder shows up here.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/LogOnceSet.h"
#include "parser/CsiDecoder.h"
#include "support/CsiTestSupport.h"
#include "support/LogCapture.h"

namespace zaririrovi {
namespace {

using testing::collectCsi;
using testing::csiOf;
using Cmd = CsiCommand;
using Level = CsiWarning::Level;

// A warning as the log shows it: the whole message, its level and its once-only key.
struct Logged {
    // The text after appendMessage has run, not only the fixed part stored in the warning.
    std::string message;
    // Without a key the warning may be logged any number of times. With one, it is logged only
    // while that key is not yet in the LogOnceSet.
    std::optional<std::uint16_t> onceKey = std::nullopt;
    Level level = Level::warning;
};

// Expected when decodeCsi returns std::monostate: the sequence is recognised but yields neither a
// command nor a warning, as with "22;0t".
struct Nothing {};

using Expected = std::variant<Nothing, Cmd, Logged>;

struct Case {
    // A view, not a copy, so the text must outlive the case; the tables use string literals.
    std::string_view body;  // after ESC [
    Expected expected;
};

// Builds a parameter list as if the values had come with semicolons, since no colon bit is set
// here. An empty list gives a count of 0, which is how a sequence without parameters looks. The
// number of values is not checked against the array's size.
CsiParameters params(std::initializer_list<std::uint16_t> values) {
    CsiParameters p;
    for (const auto v : values) p.values[p.count++] = v;
    return p;
}

// Runs each row through csiOf and decodeCsi and compares by the kind of result expected. A result
// of the wrong kind ends the function through ASSERT_NE, so the rows after it do not run; a
// mismatch within the right kind is reported and the loop goes on. SCOPED_TRACE puts the body into
// the failure text, as the rows have no other name.
void expectDecodes(const std::vector<Case>& cases) {
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(std::string("CSI ") + std::string(body));
        const CsiSequence csi = csiOf(body);
        const CsiDecodeResult result = decodeCsi(csi);
        if (std::holds_alternative<Nothing>(expected)) {
            EXPECT_TRUE(std::holds_alternative<std::monostate>(result)) << result.index();
        } else if (const auto* command = std::get_if<Cmd>(&expected)) {
            const auto* got = std::get_if<Cmd>(&result);
            ASSERT_NE(got, nullptr) << "result kind " << result.index();
            // The alternative's index is compared first because it prints as a number and shows
            // when a different command was decoded; the comparison below then covers its fields
            // too.
            EXPECT_EQ(got->value.index(), command->value.index());
            EXPECT_TRUE(*got == *command);
        } else {
            const auto& logged = std::get<Logged>(expected);
            const auto* got = std::get_if<CsiWarning>(&result);
            ASSERT_NE(got, nullptr) << "result kind " << result.index();
            std::string message;
            // The message needs the sequence the warning came from, since most warnings end with
            // it printed out.
            got->appendMessage(message, csi);
            EXPECT_EQ(message, logged.message);
            EXPECT_EQ(got->onceKey, logged.onceKey);
            EXPECT_EQ(got->level, logged.level);
        }
    }
}

// An absent count becomes 1, but a written 0 stays 0, so "A" moves by 1 and "0A" by 0. In ";j" the
// empty first parameter reads as 0 and the empty one at the end is not counted, which leaves a
// single 0. Some finals are second names: k acts as A, j as D and the backquote as G. A warning
// about intermediates names the main letter ("$j" reports CSI D), while one about the parameter
// count prints the letter received.
TEST(CsiDecoder, CountedFamilyTakesOneCountDefaultingToOne) {
    expectDecodes({
        {"5A", Cmd{Cmd::CursorUp{5}}},
        {"0A", Cmd{Cmd::CursorUp{0}}},
        {"A", Cmd{Cmd::CursorUp{1}}},
        {"65535A", Cmd{Cmd::CursorUp{65535}}},
        {"1;2A", Logged{"invalid cursor up command: ESC [  { 1, 2 } A"}},
        {"3k", Cmd{Cmd::CursorUp{3}}},
        {">k", Logged{"ignoring unimplemented CSI A with intermediates: >"}},
        {"B", Cmd{Cmd::CursorDown{1}}},
        {"1;1B", Logged{"invalid cursor down command: ESC [  { 1, 1 } B"}},
        {"!B", Logged{"ignoring unimplemented CSI B with intermediates: !"}},
        {"7C", Cmd{Cmd::CursorRight{7}}},
        {"1;1C", Logged{"invalid cursor right command: ESC [  { 1, 1 } C"}},
        {"D", Cmd{Cmd::CursorLeft{1}}},
        {"4j", Cmd{Cmd::CursorLeft{4}}},
        {"$j", Logged{"ignoring unimplemented CSI D with intermediates: $"}},
        {";j", Cmd{Cmd::CursorLeft{0}}},
        {"1;1j", Logged{"invalid cursor left command: ESC [  { 1, 1 } j"}},
        {"2E", Cmd{Cmd::CursorNextLine{2}}},
        {"1;1E", Logged{"invalid cursor up command: ESC [  { 1, 1 } E"}},
        {" E", Logged{"ignoring unimplemented CSI E with intermediates:  "}},
        {"F", Cmd{Cmd::CursorPrecedingLine{1}}},
        {"1;1F", Logged{"invalid cursor down command: ESC [  { 1, 1 } F"}},
        {"#F", Logged{"ignoring unimplemented CSI F with intermediates: #"}},
        {"9G", Cmd{Cmd::CursorColumn{9}}},
        {"`", Cmd{Cmd::CursorColumn{1}}},
        {"?`", Logged{"ignoring unimplemented CSI G with intermediates: ?"}},
        {"1;2G", Logged{"invalid HPA command: ESC [  { 1, 2 } G"}},
        {"I", Cmd{Cmd::HorizontalTab{1}}},
        {"0I", Cmd{Cmd::HorizontalTab{0}}},
        {"1;1I", Logged{"invalid horizontal tab command: ESC [  { 1, 1 } I"}},
        {"?I", Logged{"ignoring unimplemented CSI I with intermediates: ?"}},
        {"L", Cmd{Cmd::InsertLines{1}}},
        {"1;1L", Logged{"invalid IL command: ESC [  { 1, 1 } L"}},
        {"'L", Logged{"ignoring unimplemented CSI L with intermediates: '"}},
        {"3M", Cmd{Cmd::DeleteLines{3}}},
        {"1;1M", Logged{"invalid DL command: ESC [  { 1, 1 } M"}},
        {"?M", Logged{"ignoring unimplemented CSI M with intermediates: ?"}},
        {"2P", Cmd{Cmd::DeleteChars{2}}},
        {"1;1P", Logged{"invalid delete characters command: ESC [  { 1, 1 } P"}},
        {">P", Logged{"ignoring unimplemented CSI P with intermediates: >"}},
        {"S", Cmd{Cmd::ScrollUp{1}}},
        {"1;1S", Logged{"invalid scroll up command: ESC [  { 1, 1 } S"}},
        {"?S", Logged{"ignoring unimplemented CSI S with intermediates: ?"}},
        {"4T", Cmd{Cmd::ScrollDown{4}}},
        {"1;1T", Logged{"invalid scroll down command: ESC [  { 1, 1 } T"}},
        {">T", Logged{"ignoring unimplemented CSI T with intermediates: >"}},
        {"0X", Cmd{Cmd::EraseChars{0}}},
        {"1;1X", Logged{"invalid erase characters command: ESC [  { 1, 1 } X"}},
        {"!X", Logged{"ignoring unimplemented CSI X with intermediates: !"}},
        {"2Z", Cmd{Cmd::CursorBackTab{2}}},
        {"1;1Z", Logged{"invalid horizontal tab back command: ESC [  { 1, 1 } Z"}},
        {"?Z", Logged{"ignoring unimplemented CSI Z with intermediates: ?"}},
        {"a", Cmd{Cmd::CursorColumnRelative{1}}},
        {"1;1a", Logged{"invalid HPR command: ESC [  { 1, 1 } a"}},
        {"$a", Logged{"ignoring unimplemented CSI a with intermediates: $"}},
        {"0b", Cmd{Cmd::PrintRepeat{0}}},
        {"10000b", Cmd{Cmd::PrintRepeat{10000}}},
        {"1;1b", Logged{"invalid print repeat command: ESC [  { 1, 1 } b"}},
        {"!b", Logged{"ignoring unimplemented CSI b with intermediates: !"}},
        {"d", Cmd{Cmd::CursorRowAbsolute{1}}},
        {"1;1d", Logged{"invalid VPA command: ESC [  { 1, 1 } d"}},
        {"?d", Logged{"ignoring unimplemented CSI d with intermediates: ?"}},
        {"0e", Cmd{Cmd::CursorRowRelative{0}}},
        {"1;1e", Logged{"invalid VPR command: ESC [  { 1, 1 } e"}},
        {"!#e", Logged{"ignoring unimplemented CSI e with intermediates: !#"}},
    });
}

// Unlike the counted commands above, a written 0 counts as 1 here. The warning about intermediates
// also prints the whole sequence, so " @" shows three spaces before the brace: two from the format
// and one that is the intermediate.
TEST(CsiDecoder, InsertBlanksCountsZeroAsOne) {
    expectDecodes({
        {"@", Cmd{Cmd::InsertBlanks{1}}},
        {"0@", Cmd{Cmd::InsertBlanks{1}}},
        {"3@", Cmd{Cmd::InsertBlanks{3}}},
        {"1;2@", Logged{"invalid ICH command: ESC [  { 1, 2 } @"}},
        {" @", Logged{"ignoring unimplemented CSI @: ESC [   {  } @"}},
    });
}

// A missing parameter becomes 1, but an empty one that was sent reads as 0. So "5H" gives row 5
// and column 1, while ";7H" gives row 0 and column 7, and the receiver has to cope with the 0.
TEST(CsiDecoder, CursorPositionTakesRowAndColumn) {
    expectDecodes({
        {"H", Cmd{Cmd::CursorPosition{1, 1}}},
        {"5H", Cmd{Cmd::CursorPosition{5, 1}}},
        {";7H", Cmd{Cmd::CursorPosition{0, 7}}},
        {"30;100f", Cmd{Cmd::CursorPosition{30, 100}}},
        {"1;2;3H", Logged{"invalid CUP command: ESC [  { 1, 2, 3 } H"}},
        {">f", Logged{"ignoring unimplemented CSI H with intermediates: >"}},
    });
}

// The separator check comes before the final byte is looked up: "5:Q" gets the colon warning
// although Q has no command at all. A final m passes with or without a marker, as ">4:2m" shows.
TEST(CsiDecoder, ColonsAreRefusedOutsideSgr) {
    expectDecodes({
        {"2:3H", Logged{"CSI colon or mixed separators only allowed for 'm' command, got: "
                        "ESC [  { 2, 3 } H"}},
        {"5:Q", Logged{"CSI colon or mixed separators only allowed for 'm' command, got: "
                       "ESC [  { 5 } Q"}},
        {"?1:2h", Logged{"CSI colon or mixed separators only allowed for 'm' command, got: "
                         "ESC [ ? { 1, 2 } h"}},
        {"4:3m", Cmd{Cmd::SetAttributes{csiOf("4:3m").parameters}}},
        {">4:2m", Cmd{Cmd::ModifyOtherKeys{true}}},
    });
}

TEST(CsiDecoder, EraseDisplayAndLine) {
    using EDM = EraseDisplayMode;
    using ELM = EraseLineMode;
    // No parameter means mode 0, below for J and right for K. A single "?" sets the second field
    // to true; another marker, or a second intermediate as in "?$K", makes the command invalid.
    // Numbers are matched one by one: 22 is a display mode while 4 is not.
    expectDecodes({
        {"J", Cmd{Cmd::EraseDisplay{EDM::below, false}}},
        {"1J", Cmd{Cmd::EraseDisplay{EDM::above, false}}},
        {"?2J", Cmd{Cmd::EraseDisplay{EDM::complete, true}}},
        {"3J", Cmd{Cmd::EraseDisplay{EDM::scrollback, false}}},
        {"22J", Cmd{Cmd::EraseDisplay{EDM::scrollClear, false}}},
        {"4J", Logged{"invalid erase display command: ESC [  { 4 } J"}},
        {"1;2J", Logged{"invalid erase display command: ESC [  { 1, 2 } J"}},
        {">J", Logged{"invalid erase display command: ESC [ > {  } J"}},
        {"K", Cmd{Cmd::EraseLine{ELM::right, false}}},
        {"?1K", Cmd{Cmd::EraseLine{ELM::left, true}}},
        {"2K", Cmd{Cmd::EraseLine{ELM::complete, false}}},
        {"3K", Logged{"invalid erase line command: ESC [  { 3 } K"}},
        {"0;0K", Logged{"invalid erase line command: ESC [  { 0, 0 } K"}},
        {"?$K", Logged{"invalid erase line command: ESC [ ?$ {  } K"}},
    });
}

TEST(CsiDecoder, TabStopControls) {
    // For W, "?" is accepted only with exactly the parameter 5. For g the mode has to fit in eight
    // bits, which gives two different warnings: 255 fits and is reported as an unknown mode, 256
    // does not and is reported as invalid. Two parameters are refused even when both are 0.
    expectDecodes({
        {"W", Cmd{Cmd::TabSet{}}},
        {"0W", Cmd{Cmd::TabSet{}}},
        {"2W", Cmd{Cmd::TabClearAtCursor{}}},
        {"5W", Cmd{Cmd::TabClearAll{}}},
        {"3W", Logged{"invalid cursor tabulation control: ESC [  { 3 } W"}},
        {"0;0W", Logged{"invalid cursor tabulation control: ESC [  { 0, 0 } W"}},
        {"?5W", Cmd{Cmd::TabResetEvery8{}}},
        {"?W", Logged{"invalid cursor tabulation control: ESC [ ? {  } W"}},
        {"?4W", Logged{"invalid cursor tabulation control: ESC [ ? { 4 } W"}},
        {">5W", Logged{"invalid cursor tabulation control: ESC [ > { 5 } W"}},
        {"$!W", Logged{"ignoring unimplemented CSI W with intermediates: $!"}},
        {"g", Cmd{Cmd::TabClearAtCursor{}}},
        {"0g", Cmd{Cmd::TabClearAtCursor{}}},
        {"3g", Cmd{Cmd::TabClearAll{}}},
        {"1g", Logged{"unknown tab clear mode: @fromBackingInt(1)"}},
        {"255g", Logged{"unknown tab clear mode: @fromBackingInt(255)"}},
        {"256g", Logged{"invalid tab clear mode: 256"}},
        {"0;3g", Logged{"invalid tab clear command: ESC [  { 0, 3 } g"}},
        {"?g", Logged{"ignoring unimplemented CSI g with intermediates: ?"}},
    });
}

TEST(CsiDecoder, DeviceAttributesIgnoreParametersAndRefuseOtherMarkersOnce) {
    using K = DeviceAttributesKind;
    // Parameters do not change an accepted request. In a refused one the first parameter becomes
    // the once-only key, or 0 when there is none: "!7;1c" has key 7 and "!c" key 0. Refusals with
    // the same first parameter are therefore logged once between them.
    expectDecodes({
        {"c", Cmd{Cmd::DeviceAttributes{K::primary}}},
        {"1;2c", Cmd{Cmd::DeviceAttributes{K::primary}}},
        {">c", Cmd{Cmd::DeviceAttributes{K::secondary}}},
        {"=0c", Cmd{Cmd::DeviceAttributes{K::tertiary}}},
        {"!c", Logged{"invalid device attributes command: ESC [ ! {  } c", 0}},
        {"!7;1c", Logged{"invalid device attributes command: ESC [ ! { 7, 1 } c", 7}},
        {">=c", Logged{"invalid device attributes command: ESC [ >= {  } c", 0}},
    });
}

TEST(CsiDecoder, ModeFamiliesCarryEveryNumber) {
    using A = Cmd::ModeAction;
    // The second field is true without a "?" and false with it. Numbers are passed on unchecked,
    // so 9999 arrives in the command, and an unknown mode is left to whoever carries it out. With
    // a "?", the finals s and r save and restore modes; without it they mean something else, as
    // the margin tests show.
    expectDecodes({
        {"4h", Cmd{Cmd::Modes{A::set, true, params({4})}}},
        {"?4h", Cmd{Cmd::Modes{A::set, false, params({4})}}},
        {"?25;9999;1l", Cmd{Cmd::Modes{A::reset, false, params({25, 9999, 1})}}},
        {"h", Cmd{Cmd::Modes{A::set, true, params({})}}},
        {"$h", Logged{"invalid set mode command: ESC [ $ {  } h"}},
        {"?$l", Logged{"invalid set mode command: ESC [ ?$ {  } l"}},
        {"?1049s", Cmd{Cmd::Modes{A::save, false, params({1049})}}},
        {"?1049;2004r", Cmd{Cmd::Modes{A::restore, false, params({1049, 2004})}}},
    });
}

TEST(CsiDecoder, ModeKeysAndUnknownModeWarnings) {
    // Modes sent without "?" get the bit 0x8000 added to their key, so 4 becomes 0x8004 and 20
    // becomes 0x8014, apart from the "?" modes, whose key is the bare number. That leaves 15 bits
    // for the number itself, so 0x8000 has no key.
    const Cmd::Modes ansi{Cmd::ModeAction::set, true, params({4, 0x8000, 20})};
    EXPECT_EQ(ansi.modeKey(0), std::optional<std::uint16_t>(0x8004));
    EXPECT_EQ(ansi.modeKey(1), std::nullopt);  // never a mode
    EXPECT_EQ(ansi.modeKey(2), std::optional<std::uint16_t>(0x8014));
    EXPECT_EQ(ansi.modeKey(3), std::nullopt);  // past the end

    const Cmd::Modes dec{Cmd::ModeAction::reset, false, params({9999})};
    EXPECT_EQ(dec.modeKey(0), std::optional<std::uint16_t>(9999));

    const CsiSequence csi = csiOf("?9999h");
    // The sequence is passed because appendMessage takes one, but these warnings print the mode's
    // own number: the warning for mode 20 says 20 although the sequence holds 9999.
    const auto render = [&](const CsiWarning& w) {
        std::string out;
        w.appendMessage(out, csi);
        return out;
    };
    EXPECT_EQ(render(dec.unknownModeWarning(0)), "unimplemented mode: 9999");
    EXPECT_EQ(dec.unknownModeWarning(0).onceKey, std::optional<std::uint16_t>(9999));
    EXPECT_EQ(render(ansi.unknownModeWarning(2)), "unimplemented mode: 20");
    // The key is 0x8014 while the text says 20, so this warning does not hold back one about mode
    // 20 sent with a "?".
    EXPECT_EQ(ansi.unknownModeWarning(2).onceKey, std::optional<std::uint16_t>(0x8014));

    // Warnings about saving or restoring an unknown mode carry no key and are logged each time.
    const Cmd::Modes save{Cmd::ModeAction::save, false, params({77})};
    EXPECT_EQ(render(save.unknownModeWarning(0)), "unimplemented save mode: 77");
    EXPECT_EQ(save.unknownModeWarning(0).onceKey, std::nullopt);
    const Cmd::Modes restore{Cmd::ModeAction::restore, false, params({77})};
    EXPECT_EQ(render(restore.unknownModeWarning(0)), "unimplemented restore mode: 77");
    EXPECT_EQ(restore.unknownModeWarning(0).onceKey, std::nullopt);
}

TEST(CsiDecoder, FinalMSelectsSgrOrModifyOtherKeys) {
    // Without a marker the parameters are passed on as they came, even an impossible 300. After
    // ">" only 4;2 turns the command on; 0, 1, 2 or nothing turns it off, and 3, 5 or a third
    // parameter is refused. Any other single marker is reported once for each character, with its
    // code as the key: 61 for "=" and 63 for "?".
    expectDecodes({
        {"m", Cmd{Cmd::SetAttributes{params({})}}},
        {"1;38;5;300m", Cmd{Cmd::SetAttributes{params({1, 38, 5, 300})}}},
        {">4;2m", Cmd{Cmd::ModifyOtherKeys{true}}},
        {">4m", Cmd{Cmd::ModifyOtherKeys{false}}},
        {">m", Cmd{Cmd::ModifyOtherKeys{false}}},
        {">0m", Cmd{Cmd::ModifyOtherKeys{false}}},
        {">1;2m", Cmd{Cmd::ModifyOtherKeys{false}}},
        {">2;2m", Cmd{Cmd::ModifyOtherKeys{false}}},
        {">4;1m", Cmd{Cmd::ModifyOtherKeys{false}}},
        {">3m", Logged{"invalid setModifyKeyFormat: ESC [ > { 3 } m"}},
        {">5m", Logged{"invalid setModifyKeyFormat: ESC [ > { 5 } m"}},
        {">4;2;1m", Logged{"invalid setModifyKeyFormat: ESC [ > { 4, 2, 1 } m"}},
        {"=m", Logged{"unknown CSI m with intermediate: 61", 61}},
        {"?5m", Logged{"unknown CSI m with intermediate: 63", 63}},
        {"!$m", Logged{"ignoring unimplemented CSI m with intermediates: !$"}},
    });
    // The SGR parameters keep their colon separators.
    const CsiDecodeResult decoded = decodeCsi(csiOf("38:2:255:0:0m"));
    const auto* sgr = std::get_if<Cmd>(&decoded);
    ASSERT_NE(sgr, nullptr);
    const auto& attributes = std::get<Cmd::SetAttributes>(sgr->value);
    // Bit i is set when a colon follows parameter i. Five parameters joined by four colons set the
    // four lowest bits.
    EXPECT_EQ(attributes.parameters.colonBits, 0b1111u);
    EXPECT_EQ(attributes.parameters.size(), 5u);
}

TEST(CsiDecoder, StatusReports) {
    // A report sent with "?" has 0x8000 added to its number: 6 becomes 0x8006 and 996, which is
    // 0x3E4, becomes 0x83E4. There is no default, so a bare n is refused. After ">" the parameters
    // are ignored and the result is ModifyOtherKeys false, even for 4;2. The unknown marker in
    // "!n" is printed as its code 33 but has no once-only key, unlike with m.
    expectDecodes({
        {"5n", Cmd{Cmd::DeviceStatusReport{5}}},
        {"6n", Cmd{Cmd::DeviceStatusReport{6}}},
        {"n", Logged{"invalid device status report command: ESC [  {  } n"}},
        {"7n", Logged{"invalid device status report command: ESC [  { 7 } n"}},
        {"5;6n", Logged{"invalid device status report command: ESC [  { 5, 6 } n"}},
        {"?6n", Cmd{Cmd::DeviceStatusReport{0x8006}}},
        {"?996n", Cmd{Cmd::DeviceStatusReport{0x83E4}}},
        {"?998n", Cmd{Cmd::DeviceStatusReport{0x83E6}}},
        {"?5n", Logged{"invalid device status report command: ESC [ ? { 5 } n"}},
        {"?$6n", Logged{"invalid set mode command: ESC [ ?$ { 6 } n"}},
        {">n", Cmd{Cmd::ModifyOtherKeys{false}}},
        {">4;2n", Cmd{Cmd::ModifyOtherKeys{false}}},
        {"!n", Logged{"unknown CSI n with intermediate: 33"}},
        {"$!n", Logged{"ignoring unimplemented CSI n with intermediates: $!"}},
    });
}

TEST(CsiDecoder, FinalPModeRequestsAndSoftReset) {
    // The intermediates must match exactly and in order: "?$" asks for a mode, while "$?" is
    // unimplemented. A request takes exactly one parameter and a soft reset none. The boolean is
    // true for a request without "?".
    expectDecodes({
        {"4$p", Cmd{Cmd::RequestMode{4, true}}},
        {"?25$p", Cmd{Cmd::RequestMode{25, false}}},
        {"$p", Logged{"invalid DECRQM command: ESC [ $ {  } p"}},
        {"?1;2$p", Logged{"invalid DECRQM command: ESC [ ?$ { 1, 2 } p"}},
        {"!p", Cmd{Cmd::SoftReset{}}},
        {"1!p", Logged{"invalid DECSTR command: ESC [ ! { 1 } p"}},
        {"p", Logged{"ignoring unimplemented CSI p with intermediates: "}},
        {"#p", Logged{"ignoring unimplemented CSI p with intermediates: #"}},
        {"$?p", Logged{"ignoring unimplemented CSI p with intermediates: $?"}},
        {"?$!p", Logged{"ignoring unimplemented CSI p with intermediates: ?$!"}},
    });
}

TEST(CsiDecoder, FinalQCursorStyleProtectionAndVersion) {
    // The intermediate picks the command. With a space the style may be 0 to 6 and defaults to 0;
    // with a quotation mark 1 switches protection on, and 0, 2 or nothing switches it off.
    // Parameters after ">" are ignored. The message for no intermediate or for two names CSI p,
    // the one for a single unknown intermediate names CSI q.
    expectDecodes({
        {" q", Cmd{Cmd::SetCursorStyle{0}}},
        {"3 q", Cmd{Cmd::SetCursorStyle{3}}},
        {"6 q", Cmd{Cmd::SetCursorStyle{6}}},
        {"7 q", Logged{"invalid cursor style value: 7"}},
        {"1;2 q", Logged{"invalid set cursor style command: ESC [   { 1, 2 } q"}},
        {"\"q", Cmd{Cmd::SetProtectedMode{false}}},
        {"1\"q", Cmd{Cmd::SetProtectedMode{true}}},
        {"2\"q", Cmd{Cmd::SetProtectedMode{false}}},
        {"3\"q", Logged{"invalid set protected mode command: ESC [ \" { 3 } q"}},
        {"1;1\"q", Logged{"invalid set protected mode command: ESC [ \" { 1, 1 } q"}},
        {">q", Cmd{Cmd::ReportXtversion{}}},
        {">5q", Cmd{Cmd::ReportXtversion{}}},
        {"#q", Logged{"ignoring unimplemented CSI q with intermediates: #"}},
        {"q", Logged{"ignoring unimplemented CSI p with intermediates: "}},
        {" #q", Logged{"ignoring unimplemented CSI p with intermediates:  #"}},
    });
}

TEST(CsiDecoder, MarginsSaveAndShiftEscape) {
    using A = Cmd::ModeAction;
    // Margins that were not sent are passed on as 0, not 1, so the receiver can see that they were
    // left out. A bare s gives one command that covers both the cursor save and the margin reset,
    // because the decoder does not know which applies; as soon as there is a parameter it sets
    // margins. Warnings about markers on r name CSI s.
    expectDecodes({
        {"r", Cmd{Cmd::SetTopAndBottomMargin{0, 0}}},
        {"5;5r", Cmd{Cmd::SetTopAndBottomMargin{5, 5}}},
        {"2r", Cmd{Cmd::SetTopAndBottomMargin{2, 0}}},
        {";9r", Cmd{Cmd::SetTopAndBottomMargin{0, 9}}},
        {"1;2;3r", Logged{"invalid DECSTBM command: ESC [  { 1, 2, 3 } r"}},
        {">r", Logged{"unknown CSI s with intermediate: ESC [ > {  } r"}},
        {"$#r", Logged{"ignoring unimplemented CSI s with intermediates: ESC [ $# {  } r"}},
        {"s", Cmd{Cmd::SaveCursorOrResetMargins{}}},
        {"2;10s", Cmd{Cmd::SetLeftAndRightMargin{2, 10}}},
        {"5s", Cmd{Cmd::SetLeftAndRightMargin{5, 0}}},
        {"1;2;3s", Logged{"invalid DECSLRM command: ESC [  { 1, 2, 3 } s"}},
        {"?1s", Cmd{Cmd::Modes{A::save, false, params({1})}}},
        {">s", Cmd{Cmd::SetShiftEscape{false}}},
        {">0s", Cmd{Cmd::SetShiftEscape{false}}},
        {">1s", Cmd{Cmd::SetShiftEscape{true}}},
        {">2s", Logged{"invalid XTSHIFTESCAPE command: ESC [ > { 2 } s"}},
        {">0;1s", Logged{"invalid XTSHIFTESCAPE command: ESC [ > { 0, 1 } s"}},
        {"=s", Logged{"unknown CSI s with intermediate: ESC [ = {  } s"}},
        {"$#s", Logged{"ignoring unimplemented CSI s with intermediates: ESC [ $# {  } s"}},
    });
}

TEST(CsiDecoder, WindowOperations) {
    using K = Cmd::SizeReportKind;
    // The first parameter selects the operation. Operation 8 takes up to two more values, in the
    // order sent and 0 when absent. For 22 and 23 the second must be 0 or 2 and a third may
    // follow; these give no result at all, and other forms warn once with 22 or 23 as the key. An
    // unknown operation uses its own number as the key. Only a t without parameters is logged as
    // an error.
    expectDecodes({
        {"t",
         Logged{"ignoring CSI t with no parameters: ESC [  {  } t", std::nullopt, Level::error}},
        {"8t", Cmd{Cmd::ResizeRequest{0, 0}}},
        {"8;24t", Cmd{Cmd::ResizeRequest{24, 0}}},
        {"8;24;80t", Cmd{Cmd::ResizeRequest{24, 80}}},
        {"8;1;2;3t", Logged{"ignoring CSI 8 t with extra parameters: ESC [  { 8, 1, 2, 3 } t"}},
        {"14t", Cmd{Cmd::SizeReport{K::textAreaPixels}}},
        {"14;1t", Logged{"ignoring CSI 14 t with extra parameters: ESC [  { 14, 1 } t"}},
        {"16t", Cmd{Cmd::SizeReport{K::cellPixels}}},
        {"16;1t", Logged{"ignoring CSI 16 t with extra parameters: ESC [  { 16, 1 } t"}},
        {"18t", Cmd{Cmd::SizeReport{K::textAreaCells}}},
        {"18;1t", Logged{"ignoring CSI 18 t with extra parameters: ESC [  { 18, 1 } t"}},
        {"19t", Cmd{Cmd::SizeReport{K::screenCells}}},
        {"19;1t", Logged{"ignoring CSI 19 t with extra parameters: ESC [  { 19, 1 } t"}},
        {"21t", Cmd{Cmd::SizeReport{K::windowTitle}}},
        {"21;1t", Logged{"ignoring CSI 21 t with extra parameters: ESC [  { 21, 1 } t"}},
        {"22;0t", Nothing{}},
        {"22;2;5t", Nothing{}},
        {"23;2;1t", Nothing{}},
        {"22t", Logged{"ignoring CSI 22/23 t with extra parameters: ESC [  { 22 } t", 22}},
        {"23;1t", Logged{"ignoring CSI 22/23 t with extra parameters: ESC [  { 23, 1 } t", 23}},
        {"22;0;1;2t",
         Logged{"ignoring CSI 22/23 t with extra parameters: ESC [  { 22, 0, 1, 2 } t", 22}},
        {"99t", Logged{"ignoring CSI t with unimplemented parameter: ESC [  { 99 } t", 99}},
        {"0t", Logged{"ignoring CSI t with unimplemented parameter: ESC [  { 0 } t", 0}},
        {">14t", Logged{"ignoring unimplemented CSI t with intermediates: ESC [ > { 14 } t"}},
    });
}

TEST(CsiDecoder, FinalUCursorRestoreAndKittyKeyboard) {
    using M = Cmd::KittyKeyboardSetMode;
    // Flags must fit in five bits, so 31 passes while 32 and 40 are refused. For "=" the second
    // parameter chooses replace, add or remove as 1, 2 or 3, with replace when it is absent; a
    // written 0 is refused, and a third parameter is ignored. A push takes its flags only from a
    // lone parameter, so ">5;6u" pushes 0. A pop defaults to 1 but keeps a written 0.
    expectDecodes({
        {"u", Cmd{Cmd::RestoreCursor{}}},
        {"1;2u", Cmd{Cmd::RestoreCursor{}}},
        {"?u", Cmd{Cmd::KittyKeyboardQuery{}}},
        {"=u", Cmd{Cmd::KittyKeyboardSet{0, M::replace}}},
        {"=5;2u", Cmd{Cmd::KittyKeyboardSet{5, M::add}}},
        {"=4;3u", Cmd{Cmd::KittyKeyboardSet{4, M::remove}}},
        {"=31;1;9u", Cmd{Cmd::KittyKeyboardSet{31, M::replace}}},
        {"=40u", Logged{"invalid setKittyKeyboard command: ESC [ = { 40 } u"}},
        {"=5;4u", Logged{"invalid setKittyKeyboard command: ESC [ = { 5, 4 } u"}},
        {"=5;0u", Logged{"invalid setKittyKeyboard command: ESC [ = { 5, 0 } u"}},
        {">u", Cmd{Cmd::KittyKeyboardPush{0}}},
        {">5u", Cmd{Cmd::KittyKeyboardPush{5}}},
        {">5;6u", Cmd{Cmd::KittyKeyboardPush{0}}},
        {">32u", Logged{"invalid pushKittyKeyboard command: ESC [ > { 32 } u"}},
        {"<u", Cmd{Cmd::KittyKeyboardPop{1}}},
        {"<3u", Cmd{Cmd::KittyKeyboardPop{3}}},
        {"<0u", Cmd{Cmd::KittyKeyboardPop{0}}},
        {"<1;2u", Cmd{Cmd::KittyKeyboardPop{1}}},
        {"!u", Logged{"unknown CSI s with intermediate: ESC [ ! {  } u"}},
        {"$!u", Logged{"ignoring unimplemented CSI u: ESC [ $! {  } u"}},
    });
}

TEST(CsiDecoder, Checksums) {
    // The extension value is cut to its low bits: 12 stays 12, but 33, which is 32 + 1, becomes 1.
    // For the rectangle the second parameter is skipped, so "1;2;3;4;5;6*y" gives 1, 3, 4, 5, 6.
    // Missing values are 0, and a seventh parameter makes the request invalid.
    expectDecodes({
        {"#y", Cmd{Cmd::SelectChecksumExtension{0}}},
        {"12#y", Cmd{Cmd::SelectChecksumExtension{12}}},
        {"33#y", Cmd{Cmd::SelectChecksumExtension{1}}},
        {"1;2#y", Logged{"invalid XTCHECKSUM command: ESC [ # { 1, 2 } y"}},
        {"*y", Cmd{Cmd::RectangleChecksum{0, 0, 0, 0, 0}}},
        {"1;2;3;4;5;6*y", Cmd{Cmd::RectangleChecksum{1, 3, 4, 5, 6}}},
        {"7;1;2*y", Cmd{Cmd::RectangleChecksum{7, 2, 0, 0, 0}}},
        {"1;2;3;4;5;6;7*y", Logged{"invalid DECRQCRA command: ESC [ * { 1, 2, 3, 4, 5, 6, 7 } y"}},
        {"y", Logged{"ignoring unimplemented CSI y: ESC [  {  } y"}},
        {"$y", Logged{"ignoring unimplemented CSI y: ESC [ $ {  } y"}},
        {"#*y", Logged{"ignoring unimplemented CSI y: ESC [ #* {  } y"}},
    });
}

TEST(CsiDecoder, ColumnsAndStatusDisplay) {
    // Column counts treat a written 0 as 1, like InsertBlanks. The status display has no default:
    // only 0 and 1 are accepted, and "$}" without a parameter is unimplemented. In the messages
    // for this final the last brace is the final byte itself, after the brace that closes the
    // parameter list.
    expectDecodes({
        {"'}", Cmd{Cmd::InsertColumns{1}}},
        {"0'}", Cmd{Cmd::InsertColumns{1}}},
        {"4'}", Cmd{Cmd::InsertColumns{4}}},
        {"1;2'}", Logged{"invalid DECIC command: ESC [ ' { 1, 2 } }"}},
        {"'~", Cmd{Cmd::DeleteColumns{1}}},
        {"0'~", Cmd{Cmd::DeleteColumns{1}}},
        {"3'~", Cmd{Cmd::DeleteColumns{3}}},
        {"1;2'~", Logged{"invalid DECDC command: ESC [ ' { 1, 2 } ~"}},
        {"1$}", Cmd{Cmd::SelectActiveStatusDisplay{true}}},
        {"0$}", Cmd{Cmd::SelectActiveStatusDisplay{false}}},
        {"2$}", Logged{"unimplemented CSI callback: ESC [ $ { 2 } }"}},
        {"$}", Logged{"unimplemented CSI callback: ESC [ $ {  } }"}},
        {"}", Logged{"unimplemented CSI callback: ESC [  {  } }"}},
        {"'$}", Logged{"unimplemented CSI callback: ESC [ '$ {  } }"}},
        {"~", Logged{"unimplemented CSI action: ESC [  {  } ~"}},
        {"$~", Logged{"unimplemented CSI action: ESC [ $ {  } ~"}},
    });
}

TEST(CsiDecoder, FinalsWithoutARowAreUnimplemented) {
    std::vector<Case> cases;
    // Q and q are different finals, so "5Q" belongs here although q has commands. The last two
    // bodies show that intermediates lead to the same warning.
    for (const char* body : {"5Q", "N", "O", "R", "U", "V", "Y", "[", "\\", "]",   "^",
                             "_",  "i", "o", "v", "w", "x", "z", "{", "|",  "?1i", "!x"}) {
        std::string message = "unimplemented CSI action: ";
        // The expected text is built with formatCsi itself, so these rows check the fixed part and
        // the choice of warning; the exact log form is checked further down with written-out
        // strings.
        formatCsi(message, csiOf(body));
        cases.push_back({body, Logged{message}});
    }
    expectDecodes(cases);
    // The stored text is only the fixed beginning; the sequence is added when the message is
    // built.
    EXPECT_EQ(std::get<CsiWarning>(decodeCsi(csiOf("5Q"))).text, "unimplemented CSI action: ");
}

TEST(CsiDecoder, EveryWarningIsScopedToTheStream) {
    EXPECT_EQ(CsiWarning::kScope, "stream");
}

// Each separator stores the parameter before it, and the final byte adds the one still being read.
// With 23 times "1;" and a closing 2, that makes 23 + 1 = 24, the most that fit. One separator
// more fills the list before the final byte, and the whole sequence is dropped, even when nothing
// follows that separator.
TEST(CsiSequence, TwentyFourParametersRunAndMoreAreDroppedSilently) {
    std::string ones;
    for (int i = 0; i < 23; ++i) ones += "1;";
    // The 24th parameter is the one still being read when the final byte arrives.
    const auto exactly24 = collectCsi(ones + "2m");
    ASSERT_TRUE(exactly24.has_value());
    EXPECT_EQ(exactly24->parameters.size(), 24u);
    EXPECT_EQ(exactly24->parameters.values[23], 2);
    // 24 stored by separators (the last one empty) and 25 parameters: dropped.
    EXPECT_FALSE(collectCsi(ones + "1;m").has_value());
    EXPECT_FALSE(collectCsi(ones + "1;1m").has_value());

    // Calls completed directly, the step that ends a sequence. Its third argument says whether a
    // parameter is still being read, and the second is that parameter's value. A list that already
    // holds 24 is refused even with nothing left to add.
    CsiSequence raw;
    raw.parameters.count = 24;
    EXPECT_FALSE(CsiSequence::completed(raw, 0, false).has_value());
    raw.parameters.count = 23;
    const auto done = CsiSequence::completed(raw, 65535, true);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->parameters.size(), 24u);
    EXPECT_EQ(done->parameters.values[23], 65535);
    // With false as the third argument the 9 is not added and the count stays at 23.
    EXPECT_EQ(CsiSequence::completed(raw, 9, false)->parameters.size(), 23u);
}

TEST(CsiSequence, ParametersSaturateAndEmptyOnesReadZero) {
    // Numbers stop at 65535 instead of wrapping; 99999 cut to 16 bits would read as 34463. An
    // empty parameter between separators is stored as 0, an empty one at the end is not stored.
    // at() returns 0 past the end, so decoding code can ask for a parameter that was not sent.
    const CsiSequence csi = csiOf("99999;;7m");
    EXPECT_EQ(csi.parameters.size(), 3u);
    EXPECT_EQ(csi.parameters.values[0], 65535);
    EXPECT_EQ(csi.parameters.values[1], 0);
    EXPECT_EQ(csi.parameters.at(2), 7);
    EXPECT_EQ(csi.parameters.at(3), 0);
    EXPECT_EQ(csiOf("5;H").parameters.size(), 1u);
}

// Colons are printed as commas, so the log form does not show which separators were used. The
// spaces around the intermediates are always printed: none gives two spaces before the brace, and
// a space as the intermediate gives three.
TEST(CsiSequence, LogFormShowsIntermediatesAndParameters) {
    const auto format = [](std::string_view body) {
        std::string out;
        formatCsi(out, csiOf(body));
        return out;
    };
    EXPECT_EQ(format("?1;2h"), "ESC [ ? { 1, 2 } h");
    EXPECT_EQ(format("A"), "ESC [  {  } A");
    EXPECT_EQ(format("38:2:255:0:0m"), "ESC [  { 38, 2, 255, 0, 0 } m");
    EXPECT_EQ(format("65535 q"), "ESC [   { 65535 } q");
}

TEST(CsiWarning, OnceOnlyWarningsShareKeysAcrossKinds) {
    LogOnceSet once;
    const auto da = std::get<CsiWarning>(decodeCsi(csiOf("!22c")));
    const auto titleStack = std::get<CsiWarning>(decodeCsi(csiOf("22t")));
    const auto ordinary = std::get<CsiWarning>(decodeCsi(csiOf("1;2A")));
    EXPECT_TRUE(da.admit(once));
    EXPECT_FALSE(da.admit(once));
    // The set holds bare numbers without the kind of warning, so the title stack's 22 counts as
    // seen although only the device attributes warning was admitted.
    EXPECT_FALSE(titleStack.admit(once));  // key 22 is already in the set
    // A warning without a key is admitted each time and leaves no trace in the set.
    EXPECT_TRUE(ordinary.admit(once));
    EXPECT_TRUE(ordinary.admit(once));
}

// Built by hand, because decodeCsi turns modes 0 and 3 into commands and never warns about them.
// The "follows" field decides what is added after the text, here the mode's name or, for a number
// without one, the number in brackets. The sequence does not appear in the message.
TEST(CsiWarning, TabClearModeNamesItsEnumerationValue) {
    const CsiSequence csi = csiOf("g");
    CsiWarning warning;
    warning.text = "unknown tab clear mode: ";
    warning.follows = CsiWarning::Follows::tabClearMode;
    for (const auto& [value, expected] : std::vector<std::pair<std::uint32_t, std::string>>{
             {0, "unknown tab clear mode: .current"},
             {3, "unknown tab clear mode: .all"},
             {42, "unknown tab clear mode: @fromBackingInt(42)"}}) {
        warning.number = value;
        std::string out;
        warning.appendMessage(out, csi);
        EXPECT_EQ(out, expected);
    }
}

TEST(CsiWarning, LogsUnderStreamAtItsLevelAndOnceOnlyOnce) {
    // Has to exist before the first logCsiWarning call, as it collects what is logged from then
    // on.
    testing::LogCapture log;
    LogOnceSet once;
    const CsiSequence ordinarySequence = csiOf("1;2A");
    const auto ordinary = std::get<CsiWarning>(decodeCsi(ordinarySequence));
    const CsiSequence daSequence = csiOf("!22c");
    const auto onceOnly = std::get<CsiWarning>(decodeCsi(daSequence));
    ASSERT_TRUE(onceOnly.onceKey.has_value());
    logCsiWarning(ordinary, ordinarySequence, once);
    logCsiWarning(ordinary, ordinarySequence, once);
    logCsiWarning(onceOnly, daSequence, once);
    logCsiWarning(onceOnly, daSequence, once);

    std::string ordinaryText;
    ordinary.appendMessage(ordinaryText, ordinarySequence);
    std::string onceText;
    onceOnly.appendMessage(onceText, daSequence);
    // Four calls give three entries: the ordinary warning twice, and the one with key 22 only the
    // first time. ASSERT ends the test on another count, since the lines below index the entries.
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.lines[0], "stream: " + ordinaryText);
    EXPECT_EQ(log.lines[1], "stream: " + ordinaryText);
    EXPECT_EQ(log.lines[2], "stream: " + onceText);
    EXPECT_EQ(log.entries[0].level, static_cast<int>(ordinary.level));
    EXPECT_EQ(log.entries[2].level, static_cast<int>(onceOnly.level));
}

// No LogCapture is set up here, yet logCsiWarning still enters key 22 into the set, so admit then
// finds it taken. A capture that starts later would not see this warning from the same set.
TEST(CsiWarning, OnceOnlyKeyIsTakenWithoutAHook) {
    LogOnceSet once;
    const CsiSequence csi = csiOf("!22c");
    const auto warning = std::get<CsiWarning>(decodeCsi(csi));
    logCsiWarning(warning, csi, once);
    EXPECT_FALSE(warning.admit(once));
}

}  // namespace
}  // namespace zaririrovi
