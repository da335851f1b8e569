// Random and hostile CSI records through the decoder and the SGR parser: nothing may crash,
// read out of bounds or loop, and every result must be well formed. Seeds are fixed.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>
#include <vector>

#include "parser/CsiDecoder.h"
#include "parser/SgrParser.h"
#include "support/CsiTestSupport.h"

namespace zaririrovi {
namespace {

// Walks every attribute of an SGR command and checks each stays inside the list.
void walkAttributes(const CsiParameters& parameters) {
    // The list can come from a record whose count was drawn at random, so limits are taken from
    // size() and the storage constant, never from the raw count.
    SgrParser parser(parameters);
    const std::size_t size = parameters.size();
    std::size_t steps = 0;
    while (const auto attribute = parser.next()) {
        // An ASSERT returns from this void helper, which is also what ends the loop if next()
        // keeps yielding: attribute kMaxCount + 2 fails. The bound leaves room for one attribute
        // more than the list has slots.
        ASSERT_LE(++steps, CsiParameters::kMaxCount + 1) << "the parser does not end";
        // An unknown attribute names a stretch of the list, which must be non-empty and end inside
        // it. With size 3, first 1 and count 2 reach 3 and pass; count 3 reaches 4 and fails.
        if (attribute->kind == SgrAttribute::Kind::unknown) {
            ASSERT_GE(attribute->parameterCount, 1);
            ASSERT_LE(attribute->firstParameter + attribute->parameterCount, size);
        }
        // Checked for every kind, so the field must stay in range even on attributes that have
        // nothing to do with underlines.
        ASSERT_LE(static_cast<int>(attribute->underline), 5);
    }
}

// Sorts the decoder's answer into warning, command or neither. Its fatal asserts leave only this
// function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop their own loops.
void checkResult(const CsiSequence& csi) {
    const CsiDecodeResult result = decodeCsi(csi);
    if (const auto* warning = std::get_if<CsiWarning>(&result)) {
        ASSERT_FALSE(warning->text.empty());
        std::string message;
        warning->appendMessage(message, csi);
        // The full message must begin with the fixed text; one shorter than the text compares
        // unequal and fails too.
        ASSERT_EQ(message.compare(0, warning->text.size(), warning->text), 0);
        // A colon outside 'm' must give this exact warning, whatever else is wrong with the
        // record.
        if (csi.finalByte != 'm' && csi.parameters.anyColon()) {
            ASSERT_EQ(warning->text,
                      "CSI colon or mixed separators only allowed for 'm' command, got: ");
        }
        return;
    }
    // Reached only without a warning, so it also catches a colon record that was dropped silently.
    ASSERT_FALSE(csi.finalByte != 'm' && csi.parameters.anyColon()) << "colon accepted";
    const auto* command = std::get_if<CsiCommand>(&result);
    if (command == nullptr) return;
    if (const auto* sgr = std::get_if<CsiCommand::SetAttributes>(&command->value)) {
        walkAttributes(sgr->parameters);
    } else if (const auto* modes = std::get_if<CsiCommand::Modes>(&command->value)) {
        // The last two indexes, kMaxCount and kMaxCount + 1, lie past the storage, so both calls
        // must cope with an index that has no number.
        for (std::size_t i = 0; i < CsiParameters::kMaxCount + 2; ++i) {
            const auto key = modes->modeKey(i);
            // Bit 15 marks ANSI keys. A DEC number such as 32768 must give no key, or it would
            // land among them.
            if (key && !modes->ansi) {
                ASSERT_LT(*key, 0x8000);
            }
            std::string message;
            modes->unknownModeWarning(i).appendMessage(message, csi);
        }
    } else if (const auto* set = std::get_if<CsiCommand::KittyKeyboardSet>(&command->value)) {
        ASSERT_LE(set->flags, 31);
    } else if (const auto* style = std::get_if<CsiCommand::SetCursorStyle>(&command->value)) {
        ASSERT_LE(style->style, 6);
    }
}

TEST(CsiHostileInput, RandomRecordsWithCorruptCounts) {
    std::mt19937 random(0x5eed1234);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::uint32_t> word;
    for (int round = 0; round < 40000; ++round) {
        CsiSequence csi;
        for (auto& value : csi.parameters.values) {
            // About 78% of values (200 of 256) are 0 to 39, where commands and attributes are
            // dense; the rest are any 16-bit value.
            value =
                static_cast<std::uint16_t>(byte(random) < 200 ? byte(random) % 40 : word(random));
        }
        csi.parameters.count =
            static_cast<std::uint8_t>(byte(random) < 230 ? byte(random) % 25 : byte(random));
        // Half the records have no colon, so commands other than SGR get past the colon rule. The
        // bits ignore the count and may mark positions beyond the list.
        csi.parameters.colonBits = byte(random) < 128 ? 0 : word(random);
        for (auto& b : csi.intermediates) b = static_cast<std::uint8_t>(byte(random));
        csi.intermediateCount =
            static_cast<std::uint8_t>(byte(random) < 230 ? byte(random) % 3 : byte(random));
        csi.finalByte =
            static_cast<std::uint8_t>(byte(random) < 240 ? 0x40 + byte(random) % 63 : byte(random));
        ASSERT_NO_FATAL_FAILURE(checkResult(csi));

        const auto completed =
            CsiSequence::completed(csi, static_cast<std::uint16_t>(word(random)), byte(random) & 1);
        if (completed) {
            ASSERT_NO_FATAL_FAILURE(checkResult(*completed));
        }
    }
}

TEST(CsiHostileInput, RandomSequenceBodies) {
    // Bodies built from the bytes a CSI may hold, weighted towards digits and separators.
    static constexpr std::string_view kBodyBytes = "0123456789;;;:::<=>? !\"#$%&'*";
    std::mt19937 random(0xc5150001);
    std::uniform_int_distribution<int> length(0, 80);
    std::uniform_int_distribution<std::size_t> pick(0, kBodyBytes.size() - 1);
    std::uniform_int_distribution<int> finalByte(0x40, 0x7E);
    for (int round = 0; round < 40000; ++round) {
        std::string body;
        const int n = length(random);
        for (int i = 0; i < n; ++i) body += kBodyBytes[pick(random)];
        // Bytes picked above are all below 0x40, so only this one can be a final. Every third
        // round forces 'm' to keep the SGR parser busy.
        body += static_cast<char>(round % 3 == 0 ? 'm' : finalByte(random));
        const auto csi = testing::collectCsi(body);
        // Bodies that yield no sequence are skipped; only collected records are checked.
        if (csi) {
            ASSERT_NO_FATAL_FAILURE(checkResult(*csi)) << body;
        }
    }
}

TEST(CsiHostileInput, EveryFinalWithEveryMarkerAndExtremeValues) {
    // Seven bytes outside the final range 0x40 to 0x7E join its 63 members. With 14 markers, 13
    // values and 7 counts that makes 89,180 records.
    std::vector<int> finals = {0x00, 0x1B, 0x3F, 0x7F, 0x80, 0x9B, 0xFF};
    for (int final = 0x40; final <= 0x7E; ++final) finals.push_back(final);
    for (const int final : finals) {
        for (const char* marks :
             {"", "?", ">", "=", "<", " ", "\"", "$", "!", "'", "#", "*", "?$", "$!"}) {
            for (const std::uint16_t value :
                 {0, 1, 2, 5, 6, 7, 22, 255, 256, 996, 32767, 32768, 65535}) {
                for (std::uint8_t count = 0; count <= 24; count += 4) {
                    CsiSequence csi;
                    csi.parameters.values.fill(value);
                    csi.parameters.count = count;
                    const std::string_view m(marks);
                    for (std::size_t i = 0; i < m.size(); ++i) {
                        csi.intermediates[i] = static_cast<std::uint8_t>(m[i]);
                    }
                    csi.intermediateCount = static_cast<std::uint8_t>(m.size());
                    csi.finalByte = static_cast<std::uint8_t>(final);
                    ASSERT_NO_FATAL_FAILURE(checkResult(csi));
                }
            }
        }
    }
}

}  // namespace
}  // namespace zaririrovi
