// Encoding and decoding of the bootstrap record: header and JSON body.
#include <nlohmann/json.hpp>

#include "pty/wire/SessionDaemonBootstrap.h"
#include "pty/wire/SessionDaemonBootstrapBase64.h"

namespace TermPTY::SessionDaemonBootstrap {

namespace {

using Json = nlohmann::json;

// The noreturn attribute lets functions such as unsignedMember end in a refusal without a return
// value.
[[noreturn]] void refuse(Failure::Case failureCase) {
    throw Failure(failureCase);
}

Json toJson(const Request& request) {
    const Grid& grid = request.launch.grid;
    // Starting from an explicit object makes an empty environment come out as {} and not as null,
    // which launchFromJson would refuse.
    Json environment = Json::object();
    for (const auto& [name, value] : request.launch.environment) {
        environment[name] = value;
    }
    // The JSON library turns a braced list of pairs that start with a string into an object. The
    // names must match those read by requestFromJson and launchFromJson. A capability of 32 bytes
    // takes 44 Base64 characters.
    return Json{
        {"version", request.version},
        {"endpointDirectory", request.endpointDirectory},
        {"capability", base64Encode(request.capability)},
        {"launch",
         {{"executable", request.launch.executable},
          {"arguments", request.launch.arguments},
          {"workingDirectory", request.launch.workingDirectory},
          {"environment", std::move(environment)},
          {"grid",
           {{"columns", grid.columns},
            {"rows", grid.rows},
            {"widthPixels", grid.widthPixels},
            {"heightPixels", grid.heightPixels}}}}},
    };
}

// The member of an object, or malformed when it is missing.
const Json& member(const Json& object, const char* name) {
    if (!object.is_object()) {
        refuse(Failure::Case::malformed);
    }
    const auto found = object.find(name);
    if (found == object.end()) {
        refuse(Failure::Case::malformed);
    }
    return *found;
}

std::string stringMember(const Json& object, const char* name) {
    const Json& value = member(object, name);
    if (!value.is_string()) {
        refuse(Failure::Case::malformed);
    }
    return value.get<std::string>();
}

// An integer member within [0, maximum].
std::uint64_t unsignedMember(const Json& object, const char* name, std::uint64_t maximum) {
    const Json& value = member(object, name);
    // The parser stores non-negative integers as unsigned, so -1, 80.5 and "80" all fail this
    // test. The maximum protects the narrowing casts of the callers: without it, 66,000 columns
    // would wrap to 464 and pass validate.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= maximum) {
            return number;
        }
    }
    refuse(Failure::Case::malformed);
}

// Only the JSON types and integer ranges are checked here, with malformed as the failure. The
// session limits are left to validate: 2,000 columns pass this function and are refused later as
// invalidLaunch.
Launch launchFromJson(const Json& object) {
    Launch launch;
    launch.executable = stringMember(object, "executable");
    const Json& arguments = member(object, "arguments");
    if (!arguments.is_array()) {
        refuse(Failure::Case::malformed);
    }
    for (const Json& argument : arguments) {
        if (!argument.is_string()) {
            refuse(Failure::Case::malformed);
        }
        launch.arguments.push_back(argument.get<std::string>());
    }
    launch.workingDirectory = stringMember(object, "workingDirectory");
    const Json& environment = member(object, "environment");
    if (!environment.is_object()) {
        refuse(Failure::Case::malformed);
    }
    for (const auto& [name, value] : environment.items()) {
        if (!value.is_string()) {
            refuse(Failure::Case::malformed);
        }
        launch.environment[name] = value.get<std::string>();
    }
    const Json& grid = member(object, "grid");
    launch.grid.columns = static_cast<std::uint16_t>(unsignedMember(grid, "columns", 65'535));
    launch.grid.rows = static_cast<std::uint16_t>(unsignedMember(grid, "rows", 65'535));
    launch.grid.widthPixels =
        static_cast<std::uint16_t>(unsignedMember(grid, "widthPixels", 65'535));
    launch.grid.heightPixels =
        static_cast<std::uint16_t>(unsignedMember(grid, "heightPixels", 65'535));
    return launch;
}

Request requestFromJson(const Json& object) {
    Request request;
    request.version = static_cast<std::uint8_t>(unsignedMember(object, "version", 255));
    request.endpointDirectory = stringMember(object, "endpointDirectory");
    // Any length that decodes is accepted at this point; validate then requires exactly 32 bytes.
    auto capability = base64Decode(stringMember(object, "capability"));
    if (!capability) {
        refuse(Failure::Case::malformed);
    }
    request.capability = std::move(*capability);
    request.launch = launchFromJson(member(object, "launch"));
    return request;
}

}  // namespace

Bytes encode(const Request& request) {
    if (request.version != protocolVersion) {
        refuse(Failure::Case::malformed);
    }
    // Validation comes before any JSON is built, so a broken limit is reported under its own case
    // and not as a size problem.
    request.validate();
    std::string text;
    try {
        text = toJson(request).dump();
    } catch (const Json::exception&) {
        refuse(Failure::Case::tooLarge);  // the encoder refused the text (not UTF-8)
    }
    // A valid request can still be too large: 64 arguments of 4,096 bytes pass validate but
    // already make 262,144 bytes.
    if (text.size() > maximumBodyLength) {
        refuse(Failure::Case::tooLarge);
    }
    Bytes record;
    record.reserve(headerSize + text.size());
    record.insert(record.end(), magic.begin(), magic.end());
    // The size check above means this cast loses nothing. The loop emits the highest byte first,
    // so a length of 300 becomes 00 00 01 2C.
    const auto length = static_cast<std::uint32_t>(text.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        record.push_back(static_cast<std::uint8_t>(length >> shift));
    }
    record.insert(record.end(), text.begin(), text.end());
    return record;
}

std::uint32_t parseHeader(std::span<const std::uint8_t> header) {
    // The size test comes first, so the comparison and the index reads below stay inside the
    // header.
    if (header.size() != headerSize || !std::equal(magic.begin(), magic.end(), header.begin())) {
        refuse(Failure::Case::malformed);
    }
    const std::uint32_t length = (std::uint32_t{header[4]} << 24) |
                                 (std::uint32_t{header[5]} << 16) |
                                 (std::uint32_t{header[6]} << 8) | std::uint32_t{header[7]};
    if (length == 0) {
        refuse(Failure::Case::malformed);
    }
    // The pipe reader calls this before it reserves memory for the body, so an announced length
    // cannot demand more than 65,536 bytes. That value itself is accepted, and 65,537 is not.
    if (length > maximumBodyLength) {
        refuse(Failure::Case::tooLarge);
    }
    return length;
}

Request decode(std::span<const std::uint8_t> record) {
    // span::first requires that many elements, so a short record has to be refused before the
    // call.
    if (record.size() < headerSize) {
        refuse(Failure::Case::malformed);
    }
    const std::uint32_t length = parseHeader(record.first(headerSize));
    const auto body = record.subspan(headerSize);
    // Missing and surplus bytes are both refused; a record is one whole message, not the start of
    // a stream.
    if (body.size() != length) {
        refuse(Failure::Case::malformed);
    }
    Json object;
    // Only the parse needs the handler: the member functions test each type before converting, so
    // they report mismatches as Failure themselves.
    try {
        object = Json::parse(body.begin(), body.end());
    } catch (const Json::exception&) {
        refuse(Failure::Case::malformed);
    }
    Request request = requestFromJson(object);
    // Comparing the version before validate makes a request of another version malformed, whatever
    // limits it also breaks.
    if (request.version != protocolVersion) {
        refuse(Failure::Case::malformed);
    }
    request.validate();
    return request;
}

}  // namespace TermPTY::SessionDaemonBootstrap
