/*
 * Checks the request record as bytes in memory: an 8-byte header of four letters and a big-endian
 * length, followed by a JSON body. A valid request is the starting point, and tests change one
 * thing in it, either in the struct before encoding or in the JSON afterwards. The limits are run
 * through validate, encode and decode, which must agree on the failure case. The file also covers
 * the environment filter, whose result has to pass validation, and the strict base64 codec that
 * carries the capability.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "pty/wire/SessionDaemonBootstrap.h"
#include "pty/wire/SessionDaemonBootstrapBase64.h"

namespace {

using namespace TermPTY::SessionDaemonBootstrap;
using Case = Failure::Case;

// The baseline that the other tests damage. It must stay valid and free of spaces, since the
// compact-JSON test searches the whole body for a space.
Request validRequest() {
    Request request;
    request.endpointDirectory = "/run/user/1000/ombry/sessions/abc";
    request.capability = Bytes(32, 0x5A);
    request.launch.executable = "/bin/bash";
    request.launch.arguments = {"-bash"};
    request.launch.workingDirectory = "/home/someone";
    request.launch.environment = {
        {"HOME", "/home/someone"}, {"LANG", "C.UTF-8"}, {"LC_CTYPE", "C.UTF-8"}};
    request.launch.grid = {80, 24, 1280, 768};
    return request;
}

// Returns nullopt when validate accepts the request. Exceptions other than Failure pass through
// and fail the test.
std::optional<Case> validationFailure(const Request& request) {
    try {
        request.validate();
    } catch (const Failure& failure) {
        return failure.failureCase();
    }
    return std::nullopt;
}

// Since only Failure is caught, an exception of the JSON library leaking out of decode would fail
// the calling test.
std::optional<Case> decodeFailure(const Bytes& record) {
    try {
        decode(record);
    } catch (const Failure& failure) {
        return failure.failureCase();
    }
    return std::nullopt;
}

// Frames any text with a correct header, so a test can send bodies that encode would refuse. The
// length goes out highest byte first: a body of 300 bytes, 0x012C, gets 0, 0, 1, 44.
Bytes recordWithBody(const std::string& body) {
    Bytes record = {'O', 'B', 'D', 'H'};
    const auto length = static_cast<std::uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        record.push_back(static_cast<std::uint8_t>(length >> shift));
    }
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

// Skips the header, four letters and four length bytes, without checking it, so the record must
// come from encode.
nlohmann::json bodyOf(const Bytes& record) {
    return nlohmann::json::parse(record.begin() + 8, record.end());
}

TEST(SessionDaemonBootstrap, RoundTripsAndWritesCompactJson) {
    const Request request = validRequest();
    const Bytes record = encode(request);
    EXPECT_EQ(decode(record), request);
    const std::string body(record.begin() + 8, record.end());
    EXPECT_EQ(body.find(' '), std::string::npos);
    EXPECT_EQ(body.find('\n'), std::string::npos);
    const auto json = bodyOf(record);
    EXPECT_EQ(json["capability"].get<std::string>(), base64Encode(request.capability));
    // Base64 turns 3 bytes into 4 characters: 30 of the 32 bytes give 40, and the last two give 4
    // more including one padding sign.
    EXPECT_EQ(json["capability"].get<std::string>().size(), 44u);
    EXPECT_EQ(json["launch"]["grid"]["widthPixels"], 1280);
}

TEST(SessionDaemonBootstrap, ReaderAcceptsAnyOrderWhitespaceEscapesAndUnknownMembers) {
    // The members are in a different order from the struct, and the grid has its largest size with
    // zero pixels. The raw string is interrupted so that the encoded capability can be spliced in.
    // The sequence \/ is a JSON escape and must arrive as a plain slash.
    const std::string body = R"( {
      "launch": {"grid": {"heightPixels": 0, "widthPixels": 0, "rows": 1000, "columns": 1000},
                 "environment": {"PATH": "\/usr\/bin"}, "workingDirectory": "/", "arguments": ["sh", ""],
                 "executable": "/bin/sh", "extra": [1, 2]},
      "capability": ")" + base64Encode(Bytes(32, 1)) +
                             R"(",
      "unknown": {"nested": true},
      "endpointDirectory": "/tmp/x", "version": 1 } )";
    const Request request = decode(recordWithBody(body));
    EXPECT_EQ(request.launch.environment.at("PATH"), "/usr/bin");
    EXPECT_EQ(request.launch.grid.columns, 1000);
    EXPECT_EQ(request.launch.arguments, (std::vector<std::string>{"sh", ""}));
}

TEST(SessionDaemonBootstrap, ValidationLimits) {
    // One change to a valid request and the case it must cause; nullopt marks a change that is
    // still valid.
    struct Edit {
        const char* name;
        std::function<void(Request&)> change;
        std::optional<Case> expected;
    };
    // Builds an environment of exactly count accepted names, for counts from 7 up. Seven fixed
    // names come first, then LC_AA, LC_AB and so on: 32 entries take 25 of these, up to LC_AY, and
    // 33 add LC_AZ. Going over the limit is then the one broken rule.
    const auto environmentOf = [](std::size_t count) {
        std::map<std::string, std::string> environment;
        for (const char* name : {"HOME", "USER", "LOGNAME", "SHELL", "PATH", "LANG", "TMPDIR"}) {
            environment[name] = "v";
        }
        for (char letter = 'A'; environment.size() < count; ++letter) {
            for (char second = 'A'; second <= 'Z' && environment.size() < count; ++second) {
                environment[std::string("LC_") + letter + second] = "v";
            }
        }
        return environment;
    };
    // Rows come in pairs around a limit where possible: an endpoint of 1 + 102 = 103 bytes passes
    // and 104 fails, and an LC_ name of 3 + 29 = 32 bytes passes and 33 fails. Capability and
    // endpoint faults are malformed, faults in the launch part invalidLaunch. Strings with a NUL
    // pass their length explicitly, because construction from a bare literal would stop at the NUL
    // and lose what the row tests.
    const std::vector<Edit> edits = {
        {"valid", [](Request&) {}, std::nullopt},
        {"capability 31", [](Request& r) { r.capability.resize(31); }, Case::malformed},
        {"capability 33", [](Request& r) { r.capability.resize(33); }, Case::malformed},
        {"endpoint 103", [](Request& r) { r.endpointDirectory = "/" + std::string(102, 'e'); },
         std::nullopt},
        {"endpoint 104", [](Request& r) { r.endpointDirectory = "/" + std::string(103, 'e'); },
         Case::malformed},
        {"endpoint relative", [](Request& r) { r.endpointDirectory = "tmp/x"; }, Case::malformed},
        {"endpoint NUL", [](Request& r) { r.endpointDirectory = std::string("/tmp/\0x", 7); },
         Case::malformed},
        {"executable relative", [](Request& r) { r.launch.executable = "bash"; },
         Case::invalidLaunch},
        {"executable 1023", [](Request& r) { r.launch.executable = "/" + std::string(1022, 'x'); },
         std::nullopt},
        {"executable 1024", [](Request& r) { r.launch.executable = "/" + std::string(1023, 'x'); },
         Case::invalidLaunch},
        {"directory NUL", [](Request& r) { r.launch.workingDirectory = std::string("/a\0", 3); },
         Case::invalidLaunch},
        {"directory empty", [](Request& r) { r.launch.workingDirectory = ""; },
         Case::invalidLaunch},
        {"64 arguments", [](Request& r) { r.launch.arguments.assign(64, "a"); }, std::nullopt},
        {"65 arguments", [](Request& r) { r.launch.arguments.assign(65, "a"); },
         Case::invalidLaunch},
        {"no arguments", [](Request& r) { r.launch.arguments.clear(); }, Case::invalidLaunch},
        {"empty first argument", [](Request& r) { r.launch.arguments = {""}; },
         Case::invalidLaunch},
        {"empty later argument",
         [](Request& r) {
             // An empty argument is refused in first place only; the row before this one covers
             // that.
             r.launch.arguments = {"sh", ""};
         },
         std::nullopt},
        {"argument 4097", [](Request& r) { r.launch.arguments.push_back(std::string(4097, 'a')); },
         Case::invalidLaunch},
        {"argument NUL", [](Request& r) { r.launch.arguments.push_back(std::string("a\0b", 3)); },
         Case::invalidLaunch},
        {"32 entries", [&](Request& r) { r.launch.environment = environmentOf(32); }, std::nullopt},
        {"33 entries", [&](Request& r) { r.launch.environment = environmentOf(33); },
         Case::invalidLaunch},
        {"LC_ALL", [](Request& r) { r.launch.environment["LC_ALL"] = "C"; }, std::nullopt},
        {"LC_ alone", [](Request& r) { r.launch.environment["LC_"] = "C"; }, Case::invalidLaunch},
        {"LC_all", [](Request& r) { r.launch.environment["LC_all"] = "C"; }, Case::invalidLaunch},
        {"LC_C-TYPE", [](Request& r) { r.launch.environment["LC_C-TYPE"] = "C"; },
         Case::invalidLaunch},
        {"LC_ 33 bytes",
         [](Request& r) { r.launch.environment["LC_" + std::string(30, 'A')] = "C"; },
         Case::invalidLaunch},
        {"LC_ 32 bytes",
         [](Request& r) { r.launch.environment["LC_" + std::string(29, 'A')] = "C"; },
         std::nullopt},
        {"TERM", [](Request& r) { r.launch.environment["TERM"] = "xterm"; }, Case::invalidLaunch},
        {"value 4097", [](Request& r) { r.launch.environment["HOME"] = std::string(4097, 'h'); },
         Case::invalidLaunch},
        {"value NUL", [](Request& r) { r.launch.environment["HOME"] = std::string("/\0", 2); },
         Case::invalidLaunch},
        {"grid 1000",
         [](Request& r) {
             // Both dimensions at their upper limit, with zero as a permitted pixel size.
             r.launch.grid = {1000, 1000, 0, 0};
         },
         std::nullopt},
        {"grid 0 columns", [](Request& r) { r.launch.grid.columns = 0; }, Case::invalidLaunch},
        {"grid 1001 rows", [](Request& r) { r.launch.grid.rows = 1001; }, Case::invalidLaunch},
        // The first broken rule decides.
        {"capability before launch",
         [](Request& r) {
             // Breaks two rules with different cases. Getting malformed, not invalidLaunch, proves
             // that the capability is checked before the launch part.
             r.capability.clear();
             r.launch.arguments.clear();
         },
         Case::malformed},
    };
    for (const auto& edit : edits) {
        Request request = validRequest();
        edit.change(request);
        EXPECT_EQ(validationFailure(request), edit.expected) << edit.name;
        // Both directions refuse the same way.
        std::optional<Case> encoded;
        // A valid edit must survive the round trip unchanged. For an invalid one encode has to
        // throw the case that validate gave, so no record is produced.
        try {
            const Bytes record = encode(request);
            EXPECT_EQ(decode(record), request) << edit.name;
        } catch (const Failure& failure) {
            encoded = failure.failureCase();
        }
        EXPECT_EQ(encoded, edit.expected) << edit.name;
        // Encode refuses an invalid request, so the decoder's side needs a record made by hand:
        // the JSON of a valid request is patched with the edited fields and framed again. The
        // pixel sizes and the version are not copied, because no refused row changes them; a new
        // row that does must be added here too.
        if (edit.expected) {
            auto json = bodyOf(encode(validRequest()));
            Request forDump = request;
            json["capability"] = base64Encode(forDump.capability);
            json["endpointDirectory"] = forDump.endpointDirectory;
            json["launch"]["executable"] = forDump.launch.executable;
            json["launch"]["workingDirectory"] = forDump.launch.workingDirectory;
            json["launch"]["arguments"] = forDump.launch.arguments;
            json["launch"]["environment"] = forDump.launch.environment;
            json["launch"]["grid"]["columns"] = forDump.launch.grid.columns;
            json["launch"]["grid"]["rows"] = forDump.launch.grid.rows;
            const std::string body = json.dump();
            // A longer body would be refused for its size before the rule under test was reached.
            if (body.size() <= maximumBodyLength) {
                EXPECT_EQ(decodeFailure(recordWithBody(body)), edit.expected) << edit.name;
            }
        }
    }
}

TEST(SessionDaemonBootstrap, EncodeRefusesOtherVersionsAndOversizedText) {
    Request wrongVersion = validRequest();
    wrongVersion.version = 2;
    // The inner catch checks the failure case and throws again, so that EXPECT_THROW still sees
    // the exception. Without the rethrow the macro would report that nothing was thrown.
    EXPECT_THROW(
        try { encode(wrongVersion); } catch (const Failure& failure) {
            EXPECT_EQ(failure.failureCase(), Case::malformed);
            throw;
        },
        Failure);

    Request large = validRequest();
    large.launch.arguments.assign(64, std::string(4096, 'a'));  // valid, but 256 KiB of JSON
    try {
        encode(large);
        // Without this line the test would pass silently if encode returned normally.
        ADD_FAILURE() << "encode accepted an oversized record";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.failureCase(), Case::tooLarge);
    }
}

TEST(SessionDaemonBootstrap, HeaderAndLengthRules) {
    // Seven bytes are one short of a header, and a length of zero is refused as well. The fourth
    // line announces 65,537 bytes and carries none, yet the result is tooLarge, so the limit is
    // checked before the body is looked for.
    EXPECT_EQ(decodeFailure(Bytes{'O', 'B', 'D', 'H', 0, 0, 0}), Case::malformed);
    EXPECT_EQ(decodeFailure(Bytes{'O', 'B', 'D', 'H', 0, 0, 0, 0}), Case::malformed);
    EXPECT_EQ(decodeFailure(Bytes{'O', 'B', 'D', 'X', 0, 0, 0, 2, '{', '}'}), Case::malformed);
    EXPECT_EQ(decodeFailure(Bytes{'O', 'B', 'D', 'H', 0, 1, 0, 1}), Case::tooLarge);
    EXPECT_EQ(parseHeader(Bytes{'O', 'B', 'D', 'H', 0, 1, 0, 0}), 65'536u);
    // parseHeader wants exactly eight bytes; a ninth is an error and is not ignored.
    EXPECT_THROW(parseHeader(Bytes{'O', 'B', 'D', 'H', 0, 0, 0, 1, 0}), Failure);

    const Bytes record = encode(validRequest());
    Bytes longer = record;
    // A trailing space would be harmless inside the JSON, but here it lies beyond the announced
    // length, so the record no longer matches its header.
    longer.push_back(' ');
    EXPECT_EQ(decodeFailure(longer), Case::malformed);
    EXPECT_EQ(decodeFailure(Bytes(record.begin(), record.end() - 1)), Case::malformed);

    // A 65,536-byte body is read in full: valid JSON padded with whitespace to the limit.
    std::string body(record.begin() + 8, record.end());
    // The padding lies inside the body and is counted by the new header, unlike the extra space
    // above.
    body.resize(maximumBodyLength, ' ');
    EXPECT_EQ(decode(recordWithBody(body)), validRequest());
}

TEST(SessionDaemonBootstrap, MalformedJsonBodies) {
    // Parsed once and copied for each case, so a case carries its own defect and nothing left over
    // from another.
    auto json = bodyOf(encode(validRequest()));
    const auto with = [&](auto change) {
        auto copy = json;
        change(copy);
        return recordWithBody(copy.dump());
    };
    // Three capability rows fail for different reasons: 44 characters with one outside the
    // alphabet, 43 without padding, and correct base64 of 31 bytes. A pixel width of 65536 cut
    // down to 16 bits would become 0, a permitted value, so the range has to be checked before
    // narrowing. The last rows are written as raw text because dump cannot produce broken JSON and
    // throws on invalid UTF-8.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"version 2", with([](auto& j) { j["version"] = 2; })},
        {"version 256", with([](auto& j) { j["version"] = 256; })},
        {"version -1", with([](auto& j) { j["version"] = -1; })},
        {"version text", with([](auto& j) { j["version"] = "1"; })},
        {"version float", with([](auto& j) { j["version"] = 1.5; })},
        {"no capability", with([](auto& j) { j.erase("capability"); })},
        {"capability not base64",
         with([](auto& j) { j["capability"] = std::string(43, 'A') + "!"; })},
        {"capability unpadded", with([](auto& j) { j["capability"] = std::string(43, 'A'); })},
        {"capability 31 bytes",
         with([](auto& j) { j["capability"] = base64Encode(Bytes(31, 1)); })},
        {"arguments not array", with([](auto& j) { j["launch"]["arguments"] = "sh"; })},
        {"argument number", with([](auto& j) {
             // The library reads this list as the array ["sh", 1]; it would build an object only
             // if every element were itself a pair.
             j["launch"]["arguments"] = {"sh", 1};
         })},
        {"environment array",
         with([](auto& j) { j["launch"]["environment"] = nlohmann::json::array(); })},
        {"environment value number", with([](auto& j) { j["launch"]["environment"]["HOME"] = 1; })},
        {"grid missing rows", with([](auto& j) { j["launch"]["grid"].erase("rows"); })},
        {"grid 65536", with([](auto& j) { j["launch"]["grid"]["widthPixels"] = 65536; })},
        {"grid negative", with([](auto& j) { j["launch"]["grid"]["heightPixels"] = -1; })},
        {"launch null", with([](auto& j) { j["launch"] = nullptr; })},
        {"top-level array", recordWithBody("[1,2,3]")},
        {"not json", recordWithBody("OBDH")},
        {"invalid utf-8", recordWithBody("{\"version\":1,\"endpointDirectory\":\"\xff\"}")},
        {"truncated json", recordWithBody(json.dump().substr(0, 40))},
    };
    // The headers are correct, so these failures come from the body and not from the length check.
    for (const auto& [name, record] : cases) {
        EXPECT_EQ(decodeFailure(record), Case::malformed) << name;
    }
}

TEST(SessionDaemonBootstrap, DescriptionHidesEveryField) {
    std::ostringstream text;
    text << validRequest();
    EXPECT_EQ(text.str(), "<session daemon bootstrap>");
    // gtest prints values through the stream operator, so a failed comparison of requests shows
    // this fixed text and not the capability.
    EXPECT_EQ(testing::PrintToString(validRequest()), "<session daemon bootstrap>");
}

TEST(SessionDaemonBootstrap, EnvironmentFilterKeepsOnlyWhatTheDaemonAccepts) {
    std::map<std::string, std::string> environment = {{"HOME", "/home/u"},
                                                      {"USER", "u"},
                                                      {"LOGNAME", "u"},
                                                      {"SHELL", "/bin/zsh"},
                                                      {"PATH", "/usr/bin"},
                                                      {"LANG", "C.UTF-8"},
                                                      {"TMPDIR", "/tmp"},
                                                      {"TERM", "xterm"},
                                                      {"SSH_AUTH_SOCK", "/tmp/agent"},
                                                      {"DISPLAY", ":0"},
                                                      {"WAYLAND_DISPLAY", "wayland-0"},
                                                      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/b"},
                                                      {"XDG_RUNTIME_DIR", "/run/user/1"},
                                                      {"XAUTHORITY", "/home/u/.Xauthority"},
                                                      {"LC_ALL", "C"},
                                                      {"LC_all", "C"},
                                                      {"LD_PRELOAD", "/evil.so"},
                                                      {"OMBRY_X", "1"},
                                                      {"LC_BAD", std::string(4097, 'v')}};
    // Adds 40 distinct acceptable names, more than fit: index 0 gives LC_XAQ, and index 26 returns
    // to the letter A but doubles the Q, giving LC_XAQQ.
    for (int index = 0; index < 40; ++index) {
        environment["LC_X" + std::string(1, static_cast<char>('A' + index % 26)) +
                    std::string(static_cast<std::size_t>(index / 26 + 1), 'Q')] = "v";
    }
    const auto kept = filterEnvironment(environment);
    // The map is sorted, and the LC_X names come before LOGNAME, PATH or USER. A filter that took
    // entries in map order until it was full would lose those, so the names checked next must be
    // given precedence.
    EXPECT_EQ(kept.size(), maximumEnvironmentEntries);
    // The desktop session's names pass on Linux, so persistent shells reach the agent and bus.
    for (const char* name : {"HOME", "USER", "LOGNAME", "SHELL", "PATH", "LANG", "TMPDIR",
                             "LC_ALL", "SSH_AUTH_SOCK", "DISPLAY", "WAYLAND_DISPLAY",
                             "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
        EXPECT_TRUE(kept.contains(name)) << name;
    }
    // LC_BAD has an acceptable name and is dropped for its value of 4,097 bytes; the others are
    // dropped for their names.
    for (const char* name :
         {"TERM", "XAUTHORITY", "LC_all", "LD_PRELOAD", "OMBRY_X", "LC_BAD"}) {
        EXPECT_FALSE(kept.contains(name)) << name;
    }
    Request request = validRequest();
    // Ties the filter to the validator: what it keeps must be accepted in a request without
    // further changes.
    request.launch.environment = kept;
    EXPECT_NO_THROW(request.validate());
}

TEST(SessionDaemonBootstrapBase64, KnownVectorsAndStrictness) {
    const auto bytes = [](std::string_view text) { return Bytes(text.begin(), text.end()); };
    // The lengths 0 to 6 run through the three padding forms: two signs, one sign and none.
    const std::vector<std::pair<std::string_view, std::string_view>> vectors = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64Encode(bytes(plain)), encoded);
        EXPECT_EQ(base64Decode(encoded), bytes(plain));
    }
    // Bytes above 0x7F are negative where char is signed, so a decoder must not use them directly
    // as a table index.
    EXPECT_EQ(base64Decode(std::string_view("\xfb\xff", 2)), std::nullopt);
    // These bits split into the values 62, 63 and 60, which are +, / and 8, so both special
    // characters of the standard alphabet appear.
    EXPECT_EQ(base64Encode(Bytes{0xFB, 0xFF}), "+/8=");
    // Covers missing or surplus padding, padding at the start or in the middle, whitespace, and
    // the minus sign of the URL alphabet. None of it may be skipped or repaired.
    for (std::string_view bad :
         {"Zg", "Zg=", "Z===", "====", "Zm9v\n", "Zm 9", "Zg==Zg==", "Zm9-", "=Zm9"}) {
        EXPECT_EQ(base64Decode(bad), std::nullopt) << bad;
    }
}

}  // namespace
