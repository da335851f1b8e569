/*
 * Turns a schema tree into GBNF text and refuses trees it cannot express. The GenerationSchema
 * constructor runs one GrammarWriter over the root; rule() walks down the tree and returns a rule
 * name for each node, while add() collects the rule bodies in one string. Children are written
 * before their parents, which refer to them by name. A Failure at any depth leaves the
 * constructor, so no schema is made without its grammar.
 */
#include "platform/foundation_models/GenerationSchema.h"

#include <nlohmann/json.hpp>
#include <set>

namespace OmbryFoundationModels {

namespace {

using Kind = DynamicGenerationSchema::Kind;
using ValueType = DynamicGenerationSchema::ValueType;
using Failure = GenerationSchema::Failure;
using FailureCase = GenerationSchema::FailureCase;

// A GBNF string literal of the bytes.
std::string literal(std::string_view text) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char byte : text) {
        // Unsigned, so that bytes from 0x80 up do not compare as below 0x20 where char is signed.
        // They pass unchanged, which keeps UTF-8 sequences whole; a newline becomes \x0A.
        const auto code = static_cast<unsigned char>(byte);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += byte;
        } else if (code < 0x20 || code == 0x7F) {
            out += "\\x";
            out += hexDigits[code >> 4];
            out += hexDigits[code & 0xF];
        } else {
            out += byte;
        }
    }
    return out + "\"";
}

// The JSON text of a string, as a GBNF literal.
std::string jsonLiteral(const std::string& text) {
    // Escapes twice, for JSON and then for GBNF: a"b is "a\"b" as JSON and "\"a\\\"b\"" as the
    // literal. The replace handler puts U+FFFD for invalid UTF-8 where dump would otherwise throw.
    return literal(
        nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The count binds only to the last symbol of the item, so a caller repeating a sequence must put
// it in parentheses, as array() does.
std::string repetition(std::string_view item, std::int64_t minimum, std::int64_t maximum) {
    return std::string(item) + "{" + std::to_string(minimum) + "," + std::to_string(maximum) + "}";
}

class GrammarWriter {
  public:
    std::string write(const DynamicGenerationSchema& root) {
        // Must run before the text is put together, because it fills rules_, which is appended
        // last. For a plain string schema the name is just "string" and rules_ stays empty.
        const auto top = rule(root, 0);
        std::string text = "root ::= " + top + "\n";
        text +=
            "char ::= [^\"\\\\\\x7F\\x00-\\x1F] | \"\\\\\" ([\"\\\\/bfnrt] | \"u\" "
            "[0-9a-fA-F]{4})\n";
        text += "string ::= \"\\\"\" " +
                repetition("char", 0, GenerationSchema::maximumStringCharacters) + " \"\\\"\"\n";
        // One digit from 1 to 9 and up to 17 more make 18, which fits a signed 64-bit integer.
        // Zero stands alone, since JSON bars leading zeros.
        text += "integer ::= \"-\"? (\"0\" | [1-9] " +
                repetition("[0-9]", 0, GenerationSchema::maximumIntegerDigits - 1) + ")\n";
        text += "number ::= integer (\".\" " +
                repetition("[0-9]", 1, GenerationSchema::maximumFractionDigits) + ")?\n";
        text += "boolean ::= \"true\" | \"false\"\n";
        return text + rules_;
    }

  private:
    // The name of a new rule holding the body.
    std::string add(const std::string& body) {
        const auto name = "r" + std::to_string(counter_++);
        rules_ += name + " ::= " + body + "\n";
        return name;
    }

    std::string rule(const DynamicGenerationSchema& schema, int depth) {
        // The root is at depth 0, so a node at depth 32 passes and one at 33 throws. This also
        // bounds the recursion.
        if (depth > GenerationSchema::maximumDepth) throw Failure(FailureCase::tooDeep);
        switch (schema.kind()) {
            case Kind::value:
                switch (schema.valueType()) {
                    case ValueType::string:
                        return "string";
                    case ValueType::integer:
                        return "integer";
                    case ValueType::number:
                        return "number";
                    case ValueType::boolean:
                        return "boolean";
                }
                return "string";
            case Kind::anyOf:
                return choices(schema);
            case Kind::array:
                return array(schema, depth);
            case Kind::object:
                return object(schema, depth);
        }
        return "string";
    }

    std::string choices(const DynamicGenerationSchema& schema) {
        if (schema.choices().empty()) throw Failure(FailureCase::emptyChoices);
        std::set<std::string> seen;
        std::string body;
        for (const auto& choice : schema.choices()) {
            if (!seen.insert(choice).second) throw Failure(FailureCase::duplicateName);
            body += (body.empty() ? "" : " | ") + jsonLiteral(choice);
        }
        return add(body);
    }

    std::string array(const DynamicGenerationSchema& schema, int depth) {
        const auto minimum = schema.minimumElements().value_or(0);
        // Absent bounds mean 0 to 256. A minimum of 300 alone gives a maximum of 300, which the
        // check below refuses.
        const auto maximum = schema.maximumElements().value_or(
            std::max(minimum, GenerationSchema::maximumArrayElements));
        if (minimum < 0 || maximum < minimum || maximum > GenerationSchema::maximumArrayElements)
            throw Failure(FailureCase::invalidBounds);
        // Written even when the maximum is 0, so that faults in the element schema are still
        // reported. The early return after it keeps maximum - 1 from becoming a count of -1.
        const auto item = rule(*schema.items(), depth + 1);
        if (maximum == 0) return add("\"[]\"");
        // The first element has no comma, so the counts drop by one: bounds 2 to 4 give item (",”
        // item){1,3}. With a minimum of 0 the whole list becomes optional, which allows [].
        const auto more =
            repetition("(\",\" " + item + ")", std::max<std::int64_t>(minimum - 1, 0), maximum - 1);
        const auto elements = item + " " + more;
        return add(minimum == 0 ? "\"[\" (" + elements + ")? \"]\""
                                : "\"[\" " + elements + " \"]\"");
    }

    // Members in schema order; an optional one may be left out, so the first member written is
    // any up to the first required one, and each later one is preceded by a comma.
    std::string object(const DynamicGenerationSchema& schema, int depth) {
        const auto& properties = schema.properties();
        if (properties.empty()) return add("\"{}\"");
        std::set<std::string> seen;
        std::vector<std::string> members;
        for (const auto& property : properties) {
            if (!seen.insert(property.name).second) throw Failure(FailureCase::duplicateName);
            members.push_back(jsonLiteral(property.name) + " \":\" " +
                              rule(*property.schema, depth + 1));
        }
        // rests[i]: the members from i on, each after a comma.
        std::vector<std::string> rests(members.size() + 1);
        // Goes from the back because each rest contains the one after it; the extra last entry
        // stays empty and ends the chain.
        for (std::size_t index = members.size(); index-- > 0;) {
            const auto member = "\",\" " + members[index];
            rests[index] = properties[index].isOptional ? "(" + member + ")? " + rests[index + 1]
                                                        : member + " " + rests[index + 1];
            // A rest is used again in the rest before it and possibly in an alternative below.
            // Giving a long one its own rule means only its name is repeated.
            if (rests[index].size() > 200) rests[index] = add(rests[index]);
        }
        std::string alternatives;
        bool allOptional = true;
        // With a optional and b and c required, the object starts with a, then b and c, or with b,
        // then c. It can't start with c, so the loop stops at b.
        for (std::size_t index = 0; index < members.size(); ++index) {
            alternatives +=
                (alternatives.empty() ? "" : " | ") + members[index] + " " + rests[index + 1];
            if (!properties[index].isOptional) {
                allOptional = false;
                break;
            }
        }
        // Only when no member is required may the object be empty.
        if (allOptional) return add("\"{\" (" + alternatives + ")? \"}\"");
        return add("\"{\" (" + alternatives + ") \"}\"");
    }

    int counter_ = 0;
    std::string rules_;
};

}  // namespace

const char* GenerationSchema::Failure::what() const noexcept {
    switch (failureCase()) {
        case FailureCase::dependenciesUnsupported:
            return "Named schema dependencies are not supported.";
        case FailureCase::emptyChoices:
            return "A choice schema has no choices.";
        case FailureCase::duplicateName:
            return "A schema names a property or choice twice.";
        case FailureCase::invalidBounds:
            return "An array schema has bounds that cannot be met.";
        case FailureCase::tooDeep:
            return "The schema is nested too deeply.";
    }
    return "The schema is not supported.";
}

GenerationSchema::GenerationSchema(DynamicGenerationSchema root,
                                   std::vector<DynamicGenerationSchema> dependencies)
    : root_(std::move(root)) {
    if (!dependencies.empty()) throw Failure(FailureCase::dependenciesUnsupported);
    // Reads the member, as the root parameter has been moved from.
    grammar_ = GrammarWriter().write(root_);
}

}  // namespace OmbryFoundationModels
