// Random and hostile OSC payloads: no crash, no read outside the payload, and every byte range
// of a command lies inside the collected payload.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <random>
#include <string>
#include <vector>

#include "osc/MouseShape.h"
#include "osc/OscAgentStatus.h"
#include "osc/OscColor.h"
#include "osc/OscCommandParser.h"
#include "osc/OscKittyColor.h"
#include "osc/OscSemanticPrompt.h"
#include "osc/OscUtf8.h"
#include "osc/OscX11Colors.h"

namespace zaririrovi {
namespace {

// Mixes numbers that lead to commands with bare prefixes such as 552 and with numbers that have no
// command, such as 42. Removing one may leave a kind unproduced, which fails the count at the end
// of the random test.
constexpr unsigned kNumbers[] = {0,   1,   2,   3,    4,    5,    6,    7,   8,   9,   10,
                                 11,  12,  13,  17,   19,   21,   22,   30,  52,  55,  66,
                                 72,  75,  77,  99,   104,  105,  110,  115, 119, 133, 300,
                                 552, 750, 777, 1337, 3008, 5522, 7501, 42,  9999};

// Bytes that the parsers treat specially, mixed with arbitrary ones.
constexpr char kInteresting[] = ";:=/%\\'$?#,.-_+ \t0123456789abcdefABCDEFxrgbiLANPBICDe";

// A payload buffer of exactly the collected size on the heap, so that the sanitizer sees any
// read past it; it grows (exactly) only when a parser asks for room for its NUL.
class ExactPayload {
  public:
    // The payload points into this object and keeps its address for growing, so the object must
    // stay in place while the payload is in use. A second call frees the buffer of the first.
    // Capacity equals length, so there is no spare byte for a NUL until grow is called.
    OscPayload make(const std::string& bytes, std::size_t maximum) {
        buffer_ = std::make_unique<char[]>(bytes.size());
        std::memcpy(buffer_.get(), bytes.data(), bytes.size());
        OscPayload payload;
        payload.data = buffer_.get();
        payload.length = bytes.size();
        payload.capacity = bytes.size();
        payload.maximum = maximum;
        payload.growContext = this;
        // Without captures the lambda converts to a plain function pointer, so the object reaches
        // it through the context argument.
        payload.grow = [](void* context, OscPayload& p, std::size_t size) {
            auto& self = *static_cast<ExactPayload*>(context);
            auto bigger = std::make_unique<char[]>(size);
            std::memcpy(bigger.get(), p.data, p.length);
            // The bytes are copied before this line because p.data still points into the old
            // buffer, which is freed here. After that p.data must be set anew.
            self.buffer_ = std::move(bigger);
            p.data = self.buffer_.get();
            p.capacity = size;
            return true;
        };
        return payload;
    }

  private:
    std::unique_ptr<char[]> buffer_;
};

std::string randomBytes(std::mt19937& random, std::size_t length) {
    std::string bytes(length, '\0');
    for (char& c : bytes) {
        // One byte in four is arbitrary; the others come from the special set, so that separators
        // and digits turn up often enough to form fields.
        const auto pick = random() % 4;
        if (pick == 0) {
            c = static_cast<char>(random() & 0xFF);
        } else {
            // The minus one leaves out the NUL at the end of the literal.
            c = kInteresting[random() % (sizeof kInteresting - 1)];
        }
    }
    return bytes;
}

// Reads every byte of a range and checks it lies inside the payload (or is empty).
class RangeChecker {
  public:
    RangeChecker(const OscPayload& payload, const char* digits, std::size_t digitsSize)
        : payload_(payload), digits_(digits), digitsSize_(digitsSize) {}

    void operator()(std::string_view range) {
        // An empty view may hold a null or unrelated pointer, so it is let through before its
        // address is compared.
        if (range.empty()) return;
        const bool inPayload = range.data() >= payload_.data &&
                               range.data() + range.size() <= payload_.data + payload_.length;
        // With a null digits pointer and size 0 this is false for a non-empty range, so only the
        // payload counts.
        const bool inDigits =
            range.data() >= digits_ && range.data() + range.size() <= digits_ + digitsSize_;
        // ASSERT returns from this function only, so the caller goes on with the next field. It
        // also needs a void return type, as in exercise below.
        ASSERT_TRUE(inPayload || inDigits);
        // Touching each byte lets the sanitizer report a range whose memory has already been
        // freed, which comparing addresses would not show.
        for (char c : range) sum_ += static_cast<unsigned char>(c);
    }
    void operator()(const std::optional<std::string_view>& range) {
        if (range) (*this)(*range);
    }

  private:
    const OscPayload& payload_;
    const char* digits_;
    std::size_t digitsSize_;
    unsigned sum_ = 0;
};

// Walks a command the way its handler would.
void exercise(const OscCommand& command, RangeChecker& check) {
    if (const auto* title = command.get<osc::ChangeWindowTitle>()) {
        check(title->title);
        // With a limit as small as 7 the cut can fall in the middle of a multi-byte character, and
        // the result must still lie in the payload.
        check(truncateUtf8(title->title, 7));
        validateUtf8(title->title);
    } else if (const auto* icon = command.get<osc::ChangeWindowIcon>()) {
        check(icon->icon);
    } else if (const auto* mark = command.get<osc::SemanticPrompt>()) {
        check(mark->options);
        const SemanticPromptOptions options(mark->options);
        options.promptKind();
        options.redraw();
        options.clickMode();
        options.exitStatus();
        check(options.errorText());
        // The output has as many bytes as the options, so the decoded command line must not come
        // out longer than its source.
        std::vector<char> line(mark->options.size());
        ASSERT_LE(options.commandLine(line), line.size());
    } else if (const auto* clipboard = command.get<osc::ClipboardContents>()) {
        check(clipboard->data);
    } else if (const auto* pwd = command.get<osc::ReportPwd>()) {
        check(pwd->value);
        check(truncateUtf8(pwd->value, 4096));
    } else if (const auto* shape = command.get<osc::MouseShape>()) {
        check(shape->name);
        mouseShapeFromName(shape->name);
    } else if (const auto* colors = command.get<osc::ColorOperation>()) {
        for (std::size_t i = 0; i < colors->operations.size(); ++i) {
            const ColorOperation& op = colors->operations[i];
            ASSERT_LE(static_cast<int>(op.tag), 4);
            if (op.targetKind == ColorTargetKind::special) {
                // Special colours have indexes 0 to 4, and dynamic ones below keep their request
                // number, 10 to 19. Handlers may use these as bounds, so random input must not
                // break them.
                ASSERT_LT(op.targetIndex, 5);
            }
            if (op.targetKind == ColorTargetKind::dynamic) {
                ASSERT_GE(op.targetIndex, 10);
                ASSERT_LE(op.targetIndex, 19);
            }
        }
    } else if (const auto* kitty = command.get<osc::KittyColorProtocol>()) {
        ASSERT_LE(kitty->requests.size(), kKittyColorMaxRequests);
    } else if (const auto* note = command.get<osc::ShowDesktopNotification>()) {
        check(note->title);
        check(note->body);
    } else if (const auto* link = command.get<osc::HyperlinkStart>()) {
        ASSERT_FALSE(link->uri.empty());
        check(link->uri);
        check(link->id);
    } else if (const auto* progress = command.get<osc::ConemuProgressReport>()) {
        // Progress is optional, and the limit applies only when a number is present.
        if (progress->progress) {
            ASSERT_LE(*progress->progress, 100);
        }
    } else if (const auto* sleep = command.get<osc::ConemuSleep>()) {
        ASSERT_LE(sleep->milliseconds, 10000);
    } else if (const auto* text = command.get<osc::ConemuShowMessageBox>()) {
        check(text->text);
    } else if (const auto* tab = command.get<osc::ConemuChangeTabTitle>()) {
        check(tab->title);
    } else if (const auto* sizing = command.get<osc::KittyTextSizing>()) {
        check(sizing->text);
        ASSERT_TRUE(isEscapeCodeSafeUtf8(sizing->text));
    } else if (const auto* clip = command.get<osc::KittyClipboardProtocol>()) {
        check(clip->metadata);
        check(clip->payload);
    } else if (const auto* drag = command.get<osc::DragAndDrop>()) {
        check(drag->head);
        check(drag->tail);
    } else if (const auto* context = command.get<osc::HierarchicalContext>()) {
        check(context->id);
        check(context->rest);
    } else if (const auto* kittyNote = command.get<osc::KittyNotification>()) {
        check(kittyNote->metadata);
        check(kittyNote->payload);
        ASSERT_TRUE(isEscapeCodeSafeUtf8(kittyNote->payload));
    } else if (const auto* unknown = command.get<osc::Unknown>()) {
        check(unknown->data);
    } else if (const auto* status = command.get<osc::ProgramStatus>()) {
        // Only a report is examined further; for other forms the payload is left alone.
        if (status->report) {
            check(status->payload);
            // The title and message are checked by their content and not by range, since text held
            // in these local arrays lies outside the payload and the range check would refuse it.
            std::array<char, kAgentStatusMaxTitle> title;
            std::array<char, kAgentStatusMaxMessage> message;
            const AgentStatusReport report =
                agentStatusReport(status->payload, status->state, title, message);
            ASSERT_TRUE(isEscapeCodeSafeUtf8(report.title));
            ASSERT_TRUE(isEscapeCodeSafeUtf8(report.message));
            ASSERT_TRUE(report.progress <= 100 || report.progress == kAgentStatusNoProgress);
        }
    }
}

TEST(OscHostileInput, RandomPayloadsThroughTheCommandParser) {
    // The seed is fixed, and the C++ standard defines the numbers that mt19937 gives, so a failing
    // round comes back on the next run. Adding or removing a call to random() shifts all later
    // rounds.
    std::mt19937 random(0x05C0FFEE);
    OscCommandParser withAllocator(&heapAllocator());
    OscCommandParser withoutAllocator(nullptr);
    ExactPayload buffer;
    const std::optional<std::uint8_t> terminators[] = {0x07, 0x1B, 0x18, 0x1A, std::nullopt};
    // Indexed by command kind, so a new kind needs a larger array. The check at the end starts at
    // slot 1.
    std::array<int, 29> produced{};
    for (int round = 0; round < 30000; ++round) {
        OscCommandParser& parser = (random() % 4 == 0) ? withoutAllocator : withAllocator;
        // The old command may still refer to the buffer that make replaces further down, so it is
        // released first.
        parser.reset();
        // One payload in 16 may reach 4999 bytes, well beyond 2048; the others stay below 64 so
        // that many rounds run quickly.
        const std::size_t length = (random() % 16 == 0) ? random() % 5000 : random() % 64;
        std::string body = randomBytes(random, length);
        const unsigned number = kNumbers[random() % std::size(kNumbers)];
        // Start the payload like a real command often enough to reach the deeper parsers.
        static constexpr const char* kStarts[] = {"",       "notify;",
                                                  "4;1;",   "1;",
                                                  "12",     "10;",
                                                  "A;",     "C;cmdline=",
                                                  "D;",     "state=working:",
                                                  "id=a:",  "start=",
                                                  "end=",   "CurrentDir=",
                                                  "Copy=:", "s=2;",
                                                  "e=1;",   "foreground=",
                                                  "1;rgb:", "2;",
                                                  "3;",     "5",
                                                  "6;",     "7;",
                                                  "8;",     "9;",
                                                  "11;",    ";"};
        body.insert(0, kStarts[random() % std::size(kStarts)]);

        OscCollected collected;
        const auto states = random() % 16;
        // Four of the 16 values choose unusual states, and the other twelve give a normal number,
        // so three quarters of the rounds can reach a specific parser.
        collected.state = states == 0   ? OscCollectState::start
                          : states == 1 ? OscCollectState::invalid
                          : states == 2 ? OscCollectState::unknown
                          : states == 3 ? OscCollectState::unknownTruncated
                                        : OscCollectState::number;
        collected.number = static_cast<std::uint16_t>(number);
        collected.collecting = random() % 8 != 0;
        // Gives limits from 0 to 3, so both disabled and very short captures occur.
        collected.captureLimit = random() % 3 == 0 ? 0 : random() % 4;
        // About half the rounds leave no byte for the NUL and the rest leave exactly one, so
        // parsers that need it meet both refusal and success.
        const std::size_t maximum = body.size() + random() % 2;
        collected.payload = buffer.make(collected.collecting ? body : std::string(), maximum);

        const OscCommand* command =
            parser.end(collected, terminators[random() % std::size(terminators)]);
        // Null is a normal outcome for random input; only commands that were produced are checked.
        if (command == nullptr) continue;
        ASSERT_NE(command->kind(), OscCommandKind::invalid);
        ++produced[static_cast<std::size_t>(command->kind())];
        // Prefix captures point at the parser's own digit storage, which lives in the parser.
        const auto* unknown = command->get<osc::Unknown>();
        const char* digits = unknown ? unknown->data.data() : nullptr;
        // The checker keeps a reference to the payload and is built after parsing, so it compares
        // against the buffer as it is after a possible grow. For captured text the 4 bounds the
        // length of a range that lies in the digits.
        RangeChecker check(collected.payload, digits, digits ? 4 : 0);
        exercise(*command, check);
    }
    // The random input must reach the parsers behind every command kind.
    for (std::size_t kind = 1; kind < produced.size(); ++kind) {
        // A kind that was not produced means its checks did not run, so the test would pass
        // without having tested it.
        EXPECT_GT(produced[kind], 0) << "kind " << kind;
    }
}

TEST(OscHostileInput, RandomColourSpecificationsAndKittyLists) {
    std::mt19937 random(1234);
    for (int round = 0; round < 50000; ++round) {
        std::string text = randomBytes(random, random() % 40);
        // The prefix makes the numeric forms likely enough to be tried. The '#' is added after it,
        // so mixtures such as "#rgb:" occur as well.
        if (random() % 3 == 0) text.insert(0, random() % 2 ? "rgb:" : "rgbi:");
        if (random() % 5 == 0) text.insert(0, "#");
        // An exact-size heap copy, so that a read past the end is caught.
        auto exact = std::make_unique<char[]>(text.size());
        std::memcpy(exact.get(), text.data(), text.size());
        OscColor::parse(std::string_view(exact.get(), text.size()));
        lookupX11Color(std::string_view(exact.get(), text.size()));
    }
    for (int round = 0; round < 3000; ++round) {
        // Passed as a std::string and not as an exact copy, because this loop is about the size of
        // the list.
        const std::string payload = randomBytes(random, random() % 600);
        std::pmr::vector<KittyColorRequest> requests(std::pmr::new_delete_resource());
        // The result is ignored on purpose: the limit must hold whether the payload was accepted
        // or refused.
        parseKittyColorRequests(payload, requests);
        ASSERT_LE(requests.size(), kKittyColorMaxRequests);
    }
}

}  // namespace
}  // namespace zaririrovi
