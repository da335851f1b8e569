// Completing a command line: the shell-like tokenizer, the walk of a specification along the
// finished words, and the rows offered for the word at the cursor.
#include "OmbryLibrary/completion/SpecCompletion.h"

#include <set>

#include "OmbryLibrary/completion/SpecIndex.h"
#include "OmbryLibrary/prediction/CanonicalKey.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

// Names recorded for path rows: no name from a specification can equal them.
const std::string filesMark = std::string(1, '\0') + "files";
// Built from a one-character string because a literal starting with NUL would convert to an empty
// std::string.
const std::string foldersMark = std::string(1, '\0') + "folders";

// The rows of one call, with the names already offered.
struct Rows {
    std::vector<SpecCompletion> list;
    std::set<std::string> offered;
    std::size_t limit;
    std::string current;
    // Computed once per call, as each candidate name is compared with it.
    std::string currentKey;
    std::size_t currentCharacters;

    // The limit must already be positive: complete returns before the cast for zero or a negative
    // limit.
    Rows(std::size_t limitRows, const std::string& word)
        : limit(limitRows),
          current(word),
          currentKey(canonicalKey(word)),
          currentCharacters(VarekAICore::graphemeCount(word)) {}

    bool full() const { return list.size() >= limit; }
    // An empty current word gives a prefix that fits each name, so a cursor after a blank offers
    // everything up to the limit.
    bool begins(const std::string& name) const {
        return canonicalKey(name).starts_with(currentKey);
    }
    // Adds a named row under the shared rules.
    void add(SpecCompletion::Kind kind, const std::string& name,
             const std::optional<std::string>& summary) {
        if (full() || !begins(name)) return;
        const std::size_t characters = VarekAICore::graphemeCount(name);
        // A name no longer than the typed word adds nothing. The check also keeps the index into
        // boundaries below in range.
        if (characters <= currentCharacters) return;
        // Names are recorded across kinds, so a suggestion spelled like a subcommand already
        // listed is dropped. Only names that passed the checks above are recorded.
        if (!offered.insert(canonicalKey(name)).second) return;
        const auto boundaries = VarekAICore::graphemeBoundaries(name);
        // The suffix is cut by grapheme count, not bytes, so no character is split. For "checkout"
        // after "che", 8 is more than 3 and the cut at boundary 3 leaves "ckout".
        list.push_back({kind, name, summary, name.substr(boundaries[currentCharacters])});
    }
    void addPath(SpecCompletion::Kind kind, const std::optional<std::string>& summary) {
        if (full()) return;
        // The marks go in without canonicalKey, and there is at most one files row and one folders
        // row per call, whichever slot asks first.
        if (!offered.insert(kind == SpecCompletion::Kind::files ? filesMark : foldersMark).second)
            return;
        list.push_back({kind, {}, summary, {}});
    }
    // Gives one spelling per node: for "-v" and "--verbose", the word "--v" selects "--verbose".
    // The pointer refers into names and is valid only as long as that vector.
    const std::string* firstBeginning(const std::vector<std::string>& names) const {
        for (const auto& name : names)
            if (begins(name)) return &name;
        return nullptr;
    }
};

void argumentRows(const SpecArg& slot, Rows& rows) {
    for (const auto& suggestion : slot.suggestions)
        rows.add(SpecCompletion::Kind::argument, suggestion, std::nullopt);
    for (const auto kind : slot.templates) {
        rows.addPath(kind == SpecArg::Template::filepaths ? SpecCompletion::Kind::files
                                                          : SpecCompletion::Kind::folders,
                     slot.name);
    }
}

void optionRows(const std::vector<SpecNodeRef>& options, Rows& rows) {
    for (const auto& option : options) {
        if (const std::string* name = rows.firstBeginning(option->names))
            rows.add(SpecCompletion::Kind::option, *name, option->summary);
    }
}

bool contains(const std::vector<std::string>& names, const std::string& word) {
    return std::find(names.begin(), names.end(), word) != names.end();
}

}  // namespace

const char* rawValue(SpecCompletion::Kind kind) {
    switch (kind) {
        case SpecCompletion::Kind::subcommand:
            return "subcommand";
        case SpecCompletion::Kind::option:
            return "option";
        case SpecCompletion::Kind::argument:
            return "argument";
        case SpecCompletion::Kind::files:
            return "files";
        case SpecCompletion::Kind::folders:
            return "folders";
    }
    // Reached only for a value outside the enumeration. With no default above, a compiler can warn
    // when a new kind is not handled.
    return "";
}

// Splits the line into finished words and the word still being typed. For git commit -m "a b with
// the quote left open, finished is git, commit, -m and current is a b.
SpecIndex::Words SpecIndex::tokenize(std::string_view line) {
    Words words;
    char quote = 0;
    bool escaped = false;
    bool started = false;
    const auto boundaries = VarekAICore::graphemeBoundaries(line);
    for (std::size_t index = 0; index + 1 < boundaries.size(); ++index) {
        const std::string_view character =
            line.substr(boundaries[index], boundaries[index + 1] - boundaries[index]);
        // A cluster of several bytes becomes 0 here, so it matches no quote, blank or separator
        // below and is kept as plain text.
        const char single = character.size() == 1 ? character[0] : 0;
        if (escaped) {
            words.current += character;
            escaped = false;
            started = true;
        } else if (quote != 0) {
            if (single == quote) {
                // Closing a quote does not end the word, so a"b c"d is the single word ab cd.
                quote = 0;
            } else if (single == '\\' && quote == '"') {
                escaped = true;
            } else {
                words.current += character;
            }
        } else if (single == '\\') {
            escaped = true;
            started = true;
        } else if (single == '"' || single == '\'') {
            quote = single;
            started = true;
        } else if (single == ' ' || single == '\t') {
            // started, not the text, decides whether there is a word: '' yields an empty word,
            // while two blanks in a row yield none.
            if (started) words.finished.push_back(std::move(words.current));
            words.current.clear();
            started = false;
        } else if (single == '|' || single == ';' || single == '&' || single == '\n') {
            // A separator starts a new command, so only the last command of the line is completed:
            // "ls | git ch" leaves git as the only finished word.
            words.finished.clear();
            words.current.clear();
            started = false;
        } else {
            words.current += character;
            started = true;
        }
    }
    return words;
}

SpecNodeRef SpecIndex::resolve(SpecNodeRef node) {
    // The bound ends a chain of specifications that load each other. When a load fails, the node
    // reached so far is used, so a non-null argument never gives null.
    for (int loads = 0; node && node->loadSpec && loads < maximumLoads; ++loads) {
        SpecNodeRef loaded = nodeForKey(*node->loadSpec);
        if (!loaded) break;
        node = std::move(loaded);
    }
    return node;
}

std::vector<SpecCompletion> SpecIndex::completions(std::string_view line, int limit) {
    Words words = tokenize(line);
    // With no finished word the command name itself is still being typed, and this index offers
    // nothing for it.
    if (words.finished.empty()) return {};
    SpecNodeRef root = node(words.finished.front());
    if (!root) return {};
    return complete(root, std::span(words.finished).subspan(1), words.current, limit);
}

std::vector<SpecCompletion> SpecIndex::complete(const SpecNodeRef& root,
                                                std::span<const std::string> words,
                                                const std::string& current, int limit) {
    if (limit <= 0) return {};
    // Hides the member function of the same name, which is why the walk calls this->node below.
    SpecNodeRef node;
    std::vector<SpecNodeRef> inherited;
    std::size_t slot = 0;
    // The last option recognised and how many of its values are still to come. The next value is
    // args[size - pendingCount]: with two values, count 2 selects args[0] and count 1 selects
    // args[1].
    SpecNodeRef pending;
    std::size_t pendingCount = 0;
    bool optionsEnded = false;
    // A command slot starts the walk afresh from that command's root (a loop, not a recursion:
    // a line of many nested commands cannot exhaust the stack).
    const auto start = [&](const SpecNodeRef& from) {
        node = resolve(from);
        inherited.clear();
        for (const auto& option : node->options)
            if (option->isPersistent) inherited.push_back(option);
        slot = 0;
        pending = nullptr;
        pendingCount = 0;
        optionsEnded = false;
    };
    start(root);

    for (std::size_t at = 0; at < words.size(); ++at) {
        const std::string& word = words[at];
        if (pending && pendingCount >= 1) {
            const SpecArg& value = pending->args[pending->args.size() - pendingCount];
            // An optional value gives way to a word that looks like an option, which then goes
            // through the option lookup below. A required value takes any word, even "--".
            if (value.isOptional && word.starts_with('-')) {
                pendingCount = 0;
                if (word == "--") {
                    optionsEnded = true;
                    continue;
                }
            } else {
                --pendingCount;
                continue;
            }
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is an ordinary argument, hence the length check.
        if (!optionsEnded && word.starts_with('-') && word.size() >= 2) {
            const auto equals = word.find('=');
            const std::string name = word.substr(0, equals);
            // Cleared before the search, so an unknown option is skipped without values and
            // without using up an argument slot.
            pending = nullptr;
            pendingCount = 0;
            // The node's own options are searched first and hide inherited ones of the same name.
            const std::vector<SpecNodeRef>* lists[] = {&node->options, &inherited};
            for (const auto* list : lists) {
                for (const auto& option : *list) {
                    if (contains(option->names, name)) {
                        pending = option;
                        break;
                    }
                }
                if (pending) break;
            }
            // In "--file=x" the value is already in the word, so none is awaited; "--file" alone
            // awaits all its values.
            if (pending) pendingCount = equals == std::string::npos ? pending->args.size() : 0;
            continue;
        }
        // Subcommands are recognised only before the first positional argument.
        if (slot == 0) {
            SpecNodeRef entered;
            for (const auto& subcommand : node->subcommands) {
                if (contains(subcommand->names, word)) {
                    entered = subcommand;
                    break;
                }
            }
            if (entered) {
                node = resolve(entered);
                // Added to the list, not replacing it, so persistent options of outer commands
                // stay available in nested ones.
                for (const auto& option : node->options)
                    if (option->isPersistent) inherited.push_back(option);
                slot = 0;
                continue;
            }
        }
        // The word is still counted, so that subcommands are no longer matched or offered after
        // it.
        if (node->args.empty()) {
            ++slot;
            continue;
        }
        // Surplus words belong to the last argument: with two arguments, slot 5 still reads
        // args[1].
        const SpecArg& arg = node->args[std::min(slot, node->args.size() - 1)];
        if (arg.isCommand) {
            SpecNodeRef command = this->node(word);
            if (!command) return {};
            // The nested command gets a clean state, so after "sudo -- git" options are recognised
            // again, and none of the outer command's options carry over.
            start(command);
            continue;
        }
        if (arg.inlineSpec) {
            // Unlike start, this keeps inherited and optionsEnded. arg lies inside the old node
            // and must not be read once node is replaced.
            node = resolve(arg.inlineSpec);
            slot = 0;
            continue;
        }
        if (arg.loadSpec) {
            // When the key cannot be loaded, the word counts as a plain argument below.
            if (SpecNodeRef loaded = nodeForKey(*arg.loadSpec)) {
                node = resolve(loaded);
                slot = 0;
                continue;
            }
        }
        // A variadic argument keeps its slot, so the following words stay with it.
        if (!arg.isVariadic) ++slot;
    }

    Rows rows(static_cast<std::size_t>(limit), current);
    // An awaited option value is offered alone, ahead of options and subcommands.
    if (pending && pendingCount >= 1 && !pending->args.empty()) {
        argumentRows(pending->args[pending->args.size() - pendingCount], rows);
        // A member of a local object is not moved implicitly on return, so std::move saves a copy
        // of the list.
        return std::move(rows.list);
    }
    if (!optionsEnded && current.starts_with('-')) {
        optionRows(node->options, rows);
        // The current node's persistent options can be in both lists; Rows offers each name once.
        // Own options come first, so the limit cuts inherited ones.
        optionRows(inherited, rows);
        return std::move(rows.list);
    }
    if (slot == 0) {
        for (const auto& subcommand : node->subcommands) {
            if (const std::string* name = rows.firstBeginning(subcommand->names))
                rows.add(SpecCompletion::Kind::subcommand, *name, subcommand->summary);
        }
    }
    // At slot 0 these follow the subcommands, since the next word may be either.
    if (!node->args.empty()) argumentRows(node->args[std::min(slot, node->args.size() - 1)], rows);
    return std::move(rows.list);
}

}  // namespace OmbryLibrary
