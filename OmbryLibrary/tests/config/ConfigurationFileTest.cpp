/*
 * Checks that one setting can be changed in a TOML file without disturbing the rest, first as pure
 * text and then on disk. Golden files give the exact bytes before and after an edit, and Python's
 * tomllib reads the same files as an independent judge of the parser. The disk tests cover
 * permissions, a second writer, the size limit, unreadable files and the default path. The last
 * test edits generated texts and accepts either a refusal or a result in which a single setting
 * changed.
 */
#include "OmbryLibrary/config/ConfigurationFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "OmbryLibrary/config/ConfigurationDecodeError.h"
#include "OmbryLibrary/config/ConfigurationError.h"
#include "OmbryLibrary/files/EditorDocument.h"

using OmbryLibrary::ConfigurationError;
using OmbryLibrary::ConfigurationFile;
using OmbryLibrary::ConfigurationKey;
using OmbryLibrary::ConfigurationValue;
using OmbryLibrary::ConfigurationValues;
using OmbryLibrary::EditorDocument;
using OmbryLibrary::Testing::contentsOf;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;
namespace fs = std::filesystem;

namespace {

// The macro has to be defined for the compile as the path of the folder with the golden files, the
// manifests and the Python script.
const fs::path golden = OMBRY_LIBRARY_GOLDEN;

// One line of a manifest. The name is also the start of the golden file names, as in
// name.before.toml and name.after.toml.
struct EditCase {
    std::string name;
    ConfigurationKey key;
    ConfigurationValue value;
};

// Each manifest line holds a name, a key and a value parted by blanks; empty lines and those
// starting with # are skipped. Reading stops at white space, so a value can't contain any: from "x
// font.family A B" only A would be taken.
std::vector<EditCase> casesOf(const char* manifest) {
    std::vector<EditCase> cases;
    std::istringstream lines(contentsOf(golden / manifest));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, path, value;
        fields >> name >> path >> value;
        const auto key = ConfigurationKey::fromRawValue(path);
        // Throwing makes a misspelt key fail the test, where skipping the line would quietly drop
        // the case.
        if (!key) throw std::runtime_error("unknown key in " + line);
        cases.push_back({name, *key, key->parseValue(value)});
    }
    return cases;
}

// Returns what the command wrote to standard output and ignores its exit status. If it can't be
// started the result is empty, which the JSON parser of the caller then rejects with an exception.
std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    std::array<char, 4096> buffer;
    while (const auto got = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), got);
    ::pclose(pipe);
    return output;
}

// The values python's tomllib finds in each file, compared with ours key by key.
void expectSameReadings(const std::vector<fs::path>& files) {
    // The script gets its keys first, then "--", then the files. Paths are wrapped in single
    // quotes for the shell, so they must not contain that character.
    std::string command = "python3 '" + (golden / "effective_values.py").string() + "'";
    for (auto key : ConfigurationKey::allCases()) command += " " + std::string(key.rawValue());
    command += " --";
    for (const auto& file : files) command += " '" + file.string() + "'";
    const auto readings = nlohmann::json::parse(run(command));
    // The readings are looked up by file path, so a file listed twice would leave fewer readings
    // than files and fail here. Case names in a manifest must therefore be unique.
    ASSERT_EQ(readings.size(), files.size());
    for (const auto& file : files) {
        const auto& found = readings.at(file.string());
        const auto ours = ConfigurationValues::parse(contentsOf(file));
        for (auto key : ConfigurationKey::allCases()) {
            const std::string path(key.rawValue());
            // A key that Python did not report must be missing from our own map as well. Comparing
            // through value() would not do, since an equal default could hide a wrong reading.
            if (!found.contains(path)) {
                EXPECT_FALSE(ours.values.contains(key)) << file << " " << path;
                continue;
            }
            const auto& theirs = found[path];
            ConfigurationValue expected;
            // The kind of the key, not the JSON type, picks the conversion. A number key written
            // as 13 in the file is an integer in JSON and still becomes 13.0 here, while a value
            // of an unfit type throws.
            switch (key.kind()) {
                case ConfigurationValue::Kind::boolean: expected = ConfigurationValue::boolean(theirs.get<bool>()); break;
                case ConfigurationValue::Kind::number: expected = ConfigurationValue::number(theirs.get<double>()); break;
                case ConfigurationValue::Kind::integer:
                    expected = ConfigurationValue::integer(theirs.get<std::int64_t>());
                    break;
                case ConfigurationValue::Kind::choice:
                    expected = ConfigurationValue::choice(theirs.get<std::string>());
                    break;
                case ConfigurationValue::Kind::text:
                    expected = ConfigurationValue::text(theirs.get<std::string>());
                    break;
            }
            EXPECT_EQ(ours.value(key), expected) << file << " " << path;
        }
    }
}

// lstat looks at a link itself and not at its target. The struct starts zeroed, so a path that
// doesn't exist gives mode 0 and fails the comparison.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Turns the outcome into text: an empty string means that nothing was thrown, anything else is the
// message of the exception.
std::string failureOf(const std::function<void()>& operation) {
    try {
        operation();
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
}

}  // namespace

TEST(ConfigurationFileTest, GoldenEdits) {
    const auto cases = casesOf("cases.txt");
    // Without a lower bound, an empty manifest would let the test pass with no case run.
    ASSERT_GE(cases.size(), 10u);
    std::vector<fs::path> files;
    for (const auto& edit : cases) {
        SCOPED_TRACE(edit.name);
        const auto before = contentsOf(golden / (edit.name + ".before.toml"));
        const auto after = contentsOf(golden / (edit.name + ".after.toml"));
        // The text must match to the byte, comments and spacing included. The next check is
        // separate: it shows that the new text also reads back as the value asked for.
        EXPECT_EQ(ConfigurationFile::edited(before, edit.key, edit.value), after);
        EXPECT_EQ(ConfigurationValues::parse(after).value(edit.key), edit.value);
        // Both versions go to the comparison with Python, so an edit that only our own parser can
        // read is caught as well.
        files.push_back(golden / (edit.name + ".before.toml"));
        files.push_back(golden / (edit.name + ".after.toml"));
    }
    expectSameReadings(files);
}

TEST(ConfigurationFileTest, GoldenRefusalsChangeNoByte) {
    const auto cases = casesOf("refused.txt");
    ASSERT_GE(cases.size(), 5u);
    for (const auto& edit : cases) {
        SCOPED_TRACE(edit.name);
        TemporaryFolder folder;
        const auto file = folder.path / "ombry.toml";
        const auto before = contentsOf(golden / (edit.name + ".refused.toml"));
        writeFile(file, before);
        // The message is not compared, since the cases are refused for different reasons; what
        // counts is that some error is raised and that the file stays the same.
        EXPECT_NE(failureOf([&] { ConfigurationFile(file).set(edit.value, edit.key); }), "");
        EXPECT_EQ(contentsOf(file), before);
    }
    // A key written in a form the scan does not follow is refused as an unsafe edit.
    EXPECT_EQ(failureOf([] {
                  ConfigurationFile::edited("[terminal]\n\"bidi\" = true\n", ConfigurationKey::bidi,
                                            ConfigurationValue::boolean(false));
              }),
              ConfigurationError::ambiguousEdit().what());
}

TEST(ConfigurationFileTest, InitialText) {
    const auto text = ConfigurationFile::initialText({});
    EXPECT_TRUE(text.starts_with("# Ombry settings. Unknown keys and comments are preserved.\nschema_version = 1\n"
                                 "font.size = 13.0\n"));
    EXPECT_TRUE(text.ends_with(
        "pane.title_bar = \"auto\"\nfont.family = \"\"\ncolors.theme = \"\"\nterminal.confirm_close = true\n"));
    // With no values given, each known key is still written out, so the number parsed equals the
    // number of keys.
    EXPECT_EQ(ConfigurationValues::parse(text).values.size(), ConfigurationKey::count);
    // Given values replace the defaults. The whole number 14 is written as 14.0, which keeps it a
    // float in TOML.
    const auto migrated = ConfigurationFile::initialText(
        {{ConfigurationKey::fontSize, ConfigurationValue::number(14)},
         {ConfigurationKey::optionAsMeta, ConfigurationValue::choice("left")}});
    EXPECT_NE(migrated.find("font.size = 14.0\n"), std::string::npos);
    EXPECT_NE(migrated.find("terminal.option_as_meta = \"left\"\n"), std::string::npos);
}

TEST(ConfigurationFileTest, SetOnDisk) {
    TemporaryFolder folder;
    const auto file = folder.path / "a" / "b" / "ombry.toml";
    const ConfigurationFile settings(file);
    // Neither the file nor its folders exist yet, and loading gives the defaults instead of an
    // error.
    EXPECT_EQ(settings.load(), ConfigurationValues());

    // The default value writes nothing, but the folder is made.
    settings.set(ConfigurationValue::boolean(true), ConfigurationKey::bidi);
    EXPECT_FALSE(fs::exists(file));
    // Both missing levels are made, and each one is open to its owner alone.
    EXPECT_EQ(modeOf(folder.path / "a"), 0700u);
    EXPECT_EQ(modeOf(folder.path / "a" / "b"), 0700u);

    // A value other than the default creates the file, together with the table that the key
    // belongs to.
    settings.set(ConfigurationValue::boolean(false), ConfigurationKey::bidi);
    EXPECT_EQ(contentsOf(file), "[terminal]\nbidi = false\n");
    EXPECT_EQ(modeOf(file), 0600u);
    // The font table is missing, so it is added at the end and the lines already there keep their
    // place.
    settings.set(ConfigurationValue::number(15), ConfigurationKey::fontSize);
    EXPECT_EQ(contentsOf(file), "[terminal]\nbidi = false\n[font]\nsize = 15.0\n");
    EXPECT_EQ(settings.load().value(ConfigurationKey::fontSize), ConfigurationValue::number(15));

    // An existing file keeps its permissions; nothing is left beside it.
    ::chmod(file.c_str(), 0640);
    settings.set(ConfigurationValue::number(16), ConfigurationKey::fontSize);
    EXPECT_EQ(modeOf(file), 0640u);
    // Counts the entries of the folder: a temporary file left over from saving would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
    // A byte-order mark stays.
    writeFile(file, "\xEF\xBB\xBF# marked\n");
    settings.set(ConfigurationValue::boolean(true), ConfigurationKey::copyOnSelect);
    EXPECT_EQ(contentsOf(file), "\xEF\xBB\xBF# marked\n[terminal]\ncopy_on_select = true\n");
}

TEST(ConfigurationFileTest, SecondWriterBetweenReadAndSaveIsRefused) {
    TemporaryFolder folder;
    const auto file = folder.path / "ombry.toml";
    writeFile(file, "font.size = 13.0\n");
    const ConfigurationFile settings(file);
    // Reading and saving are called as separate steps here, which leaves room for another write
    // between them.
    auto document = settings.readDocument();
    const auto text = ConfigurationFile::edited(document.text(), ConfigurationKey::fontSize, ConfigurationValue::number(20));
    // The file no longer holds what the document read, so the save must fail and leave the other
    // writer's text in place.
    writeFile(file, "font.size = 14.0\n# the other writer\n");
    EXPECT_EQ(failureOf([&] { document.save(text); }),
              EditorDocument::Failure(EditorDocument::Failure::Case::changed).what());
    EXPECT_EQ(contentsOf(file), "font.size = 14.0\n# the other writer\n");

    // A file that appears where a new one was to be made is not overwritten.
    const auto fresh = folder.path / "fresh.toml";
    // The document is read while no file exists, and that absence is the state which save has to
    // find again.
    auto newDocument = ConfigurationFile(fresh).readDocument();
    writeFile(fresh, "# someone else\n");
    EXPECT_EQ(failureOf([&] { newDocument.save("font.size = 20.0\n"); }),
              EditorDocument::Failure(EditorDocument::Failure::Case::changed).what());
    EXPECT_EQ(contentsOf(fresh), "# someone else\n");
}

TEST(ConfigurationFileTest, SizeLimitOnDisk) {
    TemporaryFolder folder;
    const auto file = folder.path / "ombry.toml";
    // The setting comes first and the filler sits in a comment, so the text stays valid at any
    // length. The start is 18 bytes long and the padding brings the total to exactly the limit,
    // which must still load; one byte more must not.
    std::string text = "font.size = 14.0\n#";
    text.append(ConfigurationValues::maximumBytes - text.size(), 'x');
    writeFile(file, text);
    EXPECT_EQ(ConfigurationFile(file).load().value(ConfigurationKey::fontSize), ConfigurationValue::number(14));
    writeFile(file, text + "x");
    EXPECT_EQ(failureOf([&] { ConfigurationFile(file).load(); }), "Configuration exceeds the 128 KB limit.");
}

// Bad files give one sentence, write nothing and never block.
TEST(ConfigurationFileTest, BadFilesGiveOneSentence) {
    TemporaryFolder folder;
    const auto file = folder.path / "ombry.toml";
    // Each row puts something different at the same path and names the message that loading must
    // give. An empty sentence means that loading succeeds.
    struct Row {
        const char* name;
        std::function<void()> make;
        std::string sentence;
    };
    const std::string notRegular = EditorDocument::Failure(EditorDocument::Failure::Case::notRegular).what();
    // Texts with zero bytes need an explicit length, 8 and 4 here, or the string would end at the
    // first zero. The UTF-16 literal is split because the f would otherwise be read as part of the
    // hex escape. Root may read a file of mode 0, so that row expects no failure when run as root.
    const Row rows[] = {
        {"fifo", [&] { ::mkfifo(file.c_str(), 0600); }, notRegular},
        {"directory", [&] { fs::create_directory(file); }, notRegular},
        {"link loop", [&] { fs::create_symlink(file, file); }, notRegular},
        {"binary", [&] { writeFile(file, std::string("font\0\0\x01\x02", 8)); }, "This file contains binary data."},
        {"invalid UTF-8", [&] { writeFile(file, "font.size = 13.0 # caf\xe9\n"); },
         "Invalid configuration value for UTF-8 encoding."},
        {"UTF-16", [&] { writeFile(file, std::string("\xFF\xFE" "f\0", 4)); },
         "Invalid configuration value for UTF-8 encoding."},
        {"unreadable",
         [&] {
             writeFile(file, "font.size = 13.0\n");
             ::chmod(file.c_str(), 0);
         },
         ::geteuid() == 0 ? "" : "File operation failed (errno 13)."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::error_code ignored;
        // Clears what the previous row made, since mkfifo and the others fail on a path that
        // exists. A link is removed itself and not followed, so the loop is no obstacle, and in
        // the first round there is nothing to remove.
        fs::remove_all(file, ignored);
        row.make();
        // Opening a fifo for reading can wait for a writer that never comes. Loading on another
        // thread lets the test notice this after ten seconds.
        auto pending = std::async(std::launch::async, [&] { return failureOf([&] { ConfigurationFile(file).load(); }); });
        ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(pending.get(), row.sentence);
        // What can't be read must not be overwritten either, so set has to fail too. The row that
        // loads is left out, as an edit may succeed there.
        if (!row.sentence.empty()) {
            EXPECT_NE(failureOf([&] { ConfigurationFile(file).set(ConfigurationValue::number(20), ConfigurationKey::fontSize); }),
                      "");
        }
        // Only the object made by the row may be in the folder, with no temporary file beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
    }
}

TEST(ConfigurationFileTest, DefaultLocation) {
    struct Row {
        const char* ombryConfig;
        const char* xdg;
        std::string expected;
    };
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/";
    // An absolute OMBRY_CONFIG wins outright, and a relative one is ignored. An absolute
    // XDG_CONFIG_HOME is used next; when it is unset, empty or relative, the path falls back to
    // .config under the home folder.
    const Row rows[] = {
        {"/etc/mine.toml", "/x", "/etc/mine.toml"},
        {"relative.toml", "/x", "/x/ombry/ombry.toml"},
        {"relative.toml", nullptr, home + "/.config/ombry/ombry.toml"},
        {"", "", home + "/.config/ombry/ombry.toml"},
        {nullptr, "relative", home + "/.config/ombry/ombry.toml"},
    };
    // Copies the text, because the pointer from getenv may no longer be valid once the variable is
    // set again. An unset variable gives nullopt and so stays distinct from an empty one.
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto savedConfig = saved("OMBRY_CONFIG");
    const auto savedXDG = saved("XDG_CONFIG_HOME");
    // A null value removes the variable, which is not the same as setting it to an empty string;
    // the rows use both.
    const auto put = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    for (const auto& row : rows) {
        put("OMBRY_CONFIG", row.ombryConfig);
        put("XDG_CONFIG_HOME", row.xdg);
        EXPECT_EQ(ConfigurationFile::defaultURL(), fs::path(row.expected));
    }
    // The environment belongs to the whole process, so the old values are put back for the tests
    // that run afterwards.
    put("OMBRY_CONFIG", savedConfig ? savedConfig->c_str() : nullptr);
    put("XDG_CONFIG_HOME", savedXDG ? savedXDG->c_str() : nullptr);
}

// Edits of hostile texts either refuse or give a text that reads with only the one setting
// changed (run under the sanitizers).
TEST(ConfigurationFileTest, HostileEdits) {
    // Picked by hand: headers and strings left open, an array of tables where a table is expected,
    // lone carriage returns, lines with no key, deep brackets, and table or key signs inside
    // comments.
    std::vector<std::string> texts{
        "[terminal\nbidi = true\n", "\"\"\"\n[terminal]\nbidi = true\n", "'''\n", "[[terminal]]\nbidi = true\n",
        "[terminal]\nbidi = true\r", "\r\n\r\n", "=\n=\n", "[ \"\" ]\n", "a = \"\"\"x\"\"\" \"\"\"\n",
        std::string(64, '[') + std::string(64, ']') + "\n", "[terminal]  # [pane]\ncopy_on_select = false # x = y\n",
    };
    // The fixed seed gives the same 400 texts on each run, so a failure can be repeated. The
    // unsigned arithmetic wraps at 32 bits by definition.
    std::uint32_t seed = 11;
    // Made of TOML punctuation, line ends and the letters of real keys and values, so that random
    // texts come close to valid ones more often.
    const std::string alphabet = "[]=\"'#.\n\r \tabtrueflse13.0terminalfontsize";
    for (int round = 0; round < 400; ++round) {
        std::string text;
        for (int index = 0; index < 48; ++index) {
            seed = seed * 1664525u + 1013904223u;
            // Takes the upper half of the state, as the low bits of such a generator repeat after
            // short periods.
            text.push_back(alphabet[(seed >> 16) % alphabet.size()]);
        }
        texts.push_back(text);
    }
    const std::pair<ConfigurationKey, ConfigurationValue> edits[] = {
        {ConfigurationKey::bidi, ConfigurationValue::boolean(false)},
        {ConfigurationKey::fontSize, ConfigurationValue::number(20)},
        {ConfigurationKey::paneTitleBar, ConfigurationValue::choice("never")},
    };
    int madeEdits = 0;
    for (const auto& text : texts) {
        for (const auto& [key, value] : edits) {
            std::string result;
            try {
                result = ConfigurationFile::edited(text, key, value);
            } catch (const std::exception&) {
                // A refusal is a valid outcome, so the next edit is tried and nothing is compared.
                continue;
            }
            ++madeEdits;
            const auto before = ConfigurationValues::parse(text);
            const auto after = ConfigurationValues::parse(result);
            // Goes through all keys: the edited one must have the new value, and the others must
            // read as they did before, defaults included.
            for (auto each : ConfigurationKey::allCases())
                EXPECT_EQ(after.value(each), each == key ? value : before.value(each)) << text;
        }
    }
    // Guards against a pass in which nearly every edit was refused and hardly anything was
    // compared.
    EXPECT_GE(madeEdits, 10);
}
