/*
 * Runs manual page lookups end to end, some through the real man and col, others through shell
 * scripts that stand in for man and count their starts, fail, hang or flood. A lookup takes one of
 * two paths: a blocking call that renders when made off the main thread, or a call that names a
 * queue and delivers the page there through a callback. Both leave their result in the source's
 * cache, which cached() reads without starting anything. Many checks therefore pair a returned
 * page with the cache state and the number of starts, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "OmbryLibrary/ai/ManPageSource.h"
#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "platform/dispatch/SerialQueue.h"

using OmbryLibrary::ManPage;
using OmbryLibrary::ManPageSource;
using OmbryLibrary::Testing::contentsOf;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::waitUntil;
using OmbryLibrary::Testing::writeFile;
using OmbryLibrary::Testing::writeScript;
namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// Far beyond the render time-out: a wait longer than this means something hangs.
constexpr auto hangLimit = seconds(30);
// Real pages render in well under a second, but tests share a loaded machine: they get this
// time instead of the render time-out, except where the time-out itself is tested.
constexpr milliseconds patientTimeout = seconds(60);

// Blocking lookups render only off the main thread.
ManPageSource::Page offMainThread(ManPageSource& source, const std::string& name) {
    // Capturing by reference is sound because get() holds this function until the new thread has
    // finished with source and name. An exception thrown in the lookup would also come out of
    // get().
    return std::async(std::launch::async, [&] { return source.page(name); }).get();
}

// Finds the first entry whose header matches exactly, or null. The pointer leads into the page's
// own entries, so the page must outlive it; callers keep the page in a local variable for that
// reason.
const ManPage::Entry* entryWithHeader(const ManPage& page, const std::string& header) {
    const auto found =
        std::find_if(page.entries().begin(), page.entries().end(),
                     [&](const ManPage::Entry& entry) { return entry.header == header; });
    return found == page.entries().end() ? nullptr : &*found;
}

// A file that does not exist counts as 0 lines, so starts() can be asked before the script has
// ever run.
std::size_t lineCount(const fs::path& file) {
    if (!fs::exists(file)) return 0;
    const auto text = contentsOf(file);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A stand-in for man that notes each start in a file, then runs the real man, optionally over
// the test's own manual folder.
struct CountingMan {
    // The folder must stay declared first: members are initialised in order of declaration, and
    // the two paths below are built from folder.path.
    TemporaryFolder folder{"ombry-man"};
    fs::path count = folder.path / "starts";
    fs::path program = folder.path / "man";

    // The script appends one line per start, so the number of lines is the number of starts. exec
    // then replaces the shell with the real man, whose output and exit status reach the source
    // unchanged. The paths stand in single quotes in the script, so they must not contain one
    // themselves.
    explicit CountingMan(const std::string& manPath = {}) {
        const std::string manPathSetting = manPath.empty() ? "" : "MANPATH='" + manPath + "' ";
        writeScript(program, "echo start >> '" + count.string() + "'\n" + manPathSetting +
                                 "exec /usr/bin/man \"$@\"\n");
    }
    std::size_t starts() const { return lineCount(count); }
};

// The expected texts are those of the pages installed on the machine, so another release of a page
// can change them.
TEST(ManPageSourceTest, RealPagesOfDebianGiveSummariesAndEntries) {
    ManPageSource source(ManPageSource::defaultMan, ManPageSource::defaultCol, patientTimeout);
    struct Case {
        const char* name;
        const char* summary;
        const char* header;
        const char* entrySummary;
    };
    // A null entrySummary means that the entry must exist but its summary is not compared with a
    // fixed text.
    const std::vector<Case> cases{
        {"ls", "ls - list directory contents", "-a, --all",
         "do not ignore entries starting with ."},
        {"grep", "grep, egrep, fgrep, rgrep - print lines that match patterns",
         "-E, --extended-regexp",
         "Interpret PATTERNS as extended regular expressions (EREs, see below)."},
        {"find", "find - search for files in a directory hierarchy", "-name pattern", nullptr},
        {"tar", "tar - an archiving utility", "-c, --create",
         "Create a new archive. Arguments supply the names of the files to be archived."},
        {"bash", "bash - GNU Bourne-Again SHell", "-c", nullptr},
    };
    for (const auto& test : cases) {
        const auto page = offMainThread(source, test.name);
        // The page is dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(page) << test.name;
        EXPECT_EQ(page->summary(), test.summary) << test.name;
        const auto* entry = entryWithHeader(*page, test.header);
        ASSERT_NE(entry, nullptr) << test.name << " " << test.header;
        if (test.entrySummary) {
            EXPECT_EQ(entry->summary, test.entrySummary) << test.name;
        }
        // The map keeps the first summary seen for a flag, so this holds only while no earlier
        // entry of the page lists the same flag with another text.
        EXPECT_EQ(page->options().at(entry->flags.front()), entry->summary) << test.name;
    }

    // Details joined over the page's lines; the first sentence ends "below" in find's text.
    const auto find = offMainThread(source, "find");
    const auto* name = entryWithHeader(*find, "-name pattern");
    EXPECT_NE(name->details.find("matches shell pattern pattern. Be"), std::string::npos);
    EXPECT_EQ(name->flags, std::vector<std::string>{"-name"});
    const auto ls = offMainThread(source, "ls");
    EXPECT_EQ(entryWithHeader(*ls, "-c")->details,
              "with -lt: sort by, and show, ctime (time of last modification of file status "
              "information); with -l: "
              "show ctime and sort by name; otherwise: sort by ctime, newest first");

    // bash lists -a under several builtins: one entry keeps it, later lone "-a" entries go.
    const auto bash = offMainThread(source, "bash");
    // Only entries whose sole flag is -a count; one such as "-a, --all" has two flags and is left
    // out.
    const auto loneA = std::count_if(
        bash->entries().begin(), bash->entries().end(),
        [](const ManPage::Entry& entry) { return entry.flags == std::vector<std::string>{"-a"}; });
    EXPECT_EQ(loneA, 1);
    EXPECT_GT(bash->entries().size(), 40u);
}

// The start count is cumulative, and that is how repeats are checked. It is 1 after ls, and the 2
// after the absent page also shows that the second ls started nothing. The last checks show that
// asking cached() for an unknown name reports neverLookedUp and starts nothing either.
TEST(ManPageSourceTest, PagesAndAbsencesAreRenderedOnce) {
    CountingMan man;
    ManPageSource source(man.program.string(), ManPageSource::defaultCol, patientTimeout);
    const auto first = offMainThread(source, "ls");
    ASSERT_TRUE(first);
    EXPECT_EQ(man.starts(), 1u);
    EXPECT_EQ(offMainThread(source, "ls"), first);
    EXPECT_EQ(source.cached("ls").state, ManPageSource::Lookup::State::page);

    EXPECT_FALSE(offMainThread(source, "ombry-no-such-page"));
    EXPECT_EQ(man.starts(), 2u);
    EXPECT_EQ(source.cached("ombry-no-such-page").state, ManPageSource::Lookup::State::noPage);
    EXPECT_FALSE(offMainThread(source, "ombry-no-such-page"));
    EXPECT_EQ(man.starts(), 2u);
    EXPECT_EQ(source.cached("never-asked").state, ManPageSource::Lookup::State::neverLookedUp);
    EXPECT_EQ(man.starts(), 2u);
}

// A refused name counts as a page that does not exist: the lookup gives nothing, the cache says
// noPage and no process is started, whichever thread asks.
TEST(ManPageSourceTest, InvalidNamesNeverStartAProgram) {
    CountingMan man;
    ManPageSource source(man.program.string(), ManPageSource::defaultCol, patientTimeout);
    // The list covers an empty name, a leading dash that man would read as an option, path
    // separators, shell characters, a space, a NUL, a byte that is not UTF-8 and an invisible
    // character. The length limit lies between the 64 letters here and the 63 accepted below. The
    // NUL name needs its explicit length of 3, or the string would end after "l".
    const std::vector<std::string> invalid{"",
                                           "-rf",
                                           "a/b",
                                           "../x",
                                           "ls;rm",
                                           "a b",
                                           std::string(64, 'a'),
                                           std::string("l\0s", 3),
                                           "l\xffs",
                                           "\xe2\x80\x8bls"};
    for (const auto& name : invalid) {
        EXPECT_FALSE(ManPageSource::isValidName(name)) << name;
        EXPECT_FALSE(offMainThread(source, name)) << name;
        EXPECT_FALSE(source.page(name)) << name;  // the main thread too
        EXPECT_EQ(source.cached(name).state, ManPageSource::Lookup::State::noPage) << name;
    }
    EXPECT_EQ(man.starts(), 0u);
    // Dashes, dots, digits, underscores, plus signs and accented letters are allowed inside a
    // name.
    for (const std::string& name :
         std::vector<std::string>{"git-upload-pack", "mkfs.ext4", "x86_64", "g++", "\u00e9t\u00e9",
                                  std::string(63, 'a')})
        EXPECT_TRUE(ManPageSource::isValidName(name)) << name;
}

// Renders a page written here, so the expected entries do not depend on which manual pages the
// machine has.
TEST(ManPageSourceTest, FixturePagesRenderThroughTheRealPipeline) {
    TemporaryFolder pages("ombry-manpath");
    // 60 times "word " and "end" make 303 characters without a sentence end, which forces the
    // summary of -L to be cut.
    const std::string longSentence = [] {
        std::string text;
        for (int index = 0; index < 60; ++index) text += "word ";
        return text + "end";
    }();
    // man finds the page by its place, man1, and its suffix, .1. The .nh request turns hyphenation
    // off, so that no word is split at a line end and the joined text equals the source. The .nf
    // block keeps its line as written, which lets the tabs around -t through to the renderer.
    writeFile(pages.path / "man1" / "ombryfixture.1",
              ".TH OMBRYFIXTURE 1\n.nh\n.SH NAME\nombryfixture \\- a fixture page\nfor the parser\n"
              ".SH OPTIONS\n"
              ".TP\n.B \\-c\nCount things.\n"
              ".TP\n.BI \\-\\-x= VALUE\nSet x to VALUE.\n"
              ".TP\n\\fB\\-A\\fP \\fInum\\fP, \\fB\\-\\-after\\-context\\fP=\\fInum\\fP\n"
              "Print num lines after.\nSecond sentence here. Third one.\n"
              ".TP\n.B \\-L\n" +
                  longSentence +
                  "\n"
                  ".PP\n.nf\n\t-t\ttabbed option\n.fi\n");
    CountingMan man(pages.path.string());
    ManPageSource source(man.program.string(), ManPageSource::defaultCol, patientTimeout);
    const auto page = offMainThread(source, "ombryfixture");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->summary(), "ombryfixture - a fixture page for the parser");
    // The fields are header, flags, summary and details. The flag --x ends before its "=", and -A
    // shows a summary of two sentences beside details with all three. For -L, 217 characters are
    // 43 whole words with their spaces (215) and "wo", then the ellipsis.
    const std::vector<ManPage::Entry> expected{
        {"-c", {"-c"}, "Count things.", "Count things."},
        {"--x=VALUE", {"--x"}, "Set x to VALUE.", "Set x to VALUE."},
        {"-A num, --after-context=num",
         {"-A", "--after-context"},
         "Print num lines after. Second sentence here.",
         "Print num lines after. Second sentence here. Third one."},
        {"-L", {"-L"}, longSentence.substr(0, 217) + "\u2026", longSentence},
        {"-t", {"-t"}, "tabbed option", "tabbed option"},
    };
    EXPECT_EQ(page->entries(), expected);
    EXPECT_EQ(page->options().at("--after-context"),
              "Print num lines after. Second sentence here.");
}

// Covers a man that cannot be started, a col that cannot be started, a man that prints a line but
// exits with 1, and a man that succeeds without output. The state afterwards is noPage and not
// neverLookedUp, so a failure is remembered like an absent page.
TEST(ManPageSourceTest, ProgramsThatCannotStartOrFailGiveNoPage) {
    TemporaryFolder folder("ombry-man");
    writeScript(folder.path / "failing", "echo 'partial page'\nexit 1\n");
    writeScript(folder.path / "silent", "exit 0\n");
    for (const auto& [man, col] : std::vector<std::pair<std::string, std::string>>{
             {(folder.path / "missing").string(), ManPageSource::defaultCol},
             {ManPageSource::defaultMan, (folder.path / "missing").string()},
             {(folder.path / "failing").string(), ManPageSource::defaultCol},
             {(folder.path / "silent").string(), ManPageSource::defaultCol}}) {
        ManPageSource source(man, col, patientTimeout);
        EXPECT_FALSE(offMainThread(source, "ls")) << man << " | " << col;
        EXPECT_EQ(source.cached("ls").state, ManPageSource::Lookup::State::noPage);
    }
}

// A man that hangs is killed with its helpers at the time-out, and the caller's queue is never
// held while it runs.
TEST(ManPageSourceTest, HangingManIsKilledAtTheTimeOutWithoutBlockingTheCaller) {
    TemporaryFolder folder("ombry-man");
    const auto pids = folder.path / "pids";
    // The script starts a helper in the background and waits for it, so there are two processes to
    // kill. $! is the helper's process number and $$ the script's own; both are written before the
    // wait, for the checks at the end.
    writeScript(folder.path / "man", "sleep 600 &\necho $! > '" + pids.string() +
                                         ".child'\necho $$ > '" + pids.string() + "'\nwait\n");
    // No time-out is passed, unlike in the other tests, so the source's default one has to end the
    // lookup.
    ManPageSource source((folder.path / "man").string());
    auto caller = OmbryDispatch::SerialQueue::create("test.man-caller");
    auto receiver = OmbryDispatch::SerialQueue::create("test.man-result");
    std::promise<ManPageSource::Page> delivered;
    auto result = delivered.get_future();
    // sync returns once page() has returned on the caller's queue. The answer goes to a second
    // queue, so its delivery does not depend on the first.
    caller->sync([&] {
        source.page("sleeper", receiver,
                    [&](ManPageSource::Page page) { delivered.set_value(std::move(page)); });
    });
    // Had the call waited for man, the answer would be there by now.
    EXPECT_EQ(result.wait_for(seconds(0)), std::future_status::timeout);
    ASSERT_EQ(result.wait_for(hangLimit), std::future_status::ready);
    EXPECT_FALSE(result.get());
    EXPECT_EQ(source.cached("sleeper").state, ManPageSource::Lookup::State::noPage);

    // The numbers are read back from the files the script wrote, its own first and then the
    // helper's.
    for (const auto& file : {pids, fs::path(pids.string() + ".child")}) {
        const pid_t pid = std::stoi(contentsOf(file));
        // A killed process can take a moment to vanish, hence the polling. In /proc the state
        // letter follows the command name in parentheses, so ") Z" marks a process that is dead
        // but not yet reaped by its parent.
        EXPECT_TRUE(waitUntil([&] {
            const auto status = contentsOf("/proc/" + std::to_string(pid) + "/stat");
            return status.empty() || status.find(") Z") != std::string::npos;  // gone, or a zombie
        })) << file;
    }
}

// The script would write 104857600 bytes, which is 100 MiB, and create the file "finished" only
// after that. The wait of 30 seconds is shorter than the 60 seconds of patientTimeout, so the
// lookup must end because of the amount of output and not because of the time.
TEST(ManPageSourceTest, EndlessOutputIsGivenUpWithMemoryBounded) {
    TemporaryFolder folder("ombry-man");
    const auto finished = folder.path / "finished";
    writeScript(
        folder.path / "man",
        "yes 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' | head -c 104857600\n"
        "touch '" +
            finished.string() + "'\n");
    ManPageSource source((folder.path / "man").string(), ManPageSource::defaultCol, patientTimeout);
    // ru_maxrss is the highest memory use so far and does not fall again, so the difference
    // between two readings is the growth of that peak during the lookup.
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    // Asked from a queue, as the application asks; the answer comes back to it.
    auto queue = OmbryDispatch::SerialQueue::create("test.man-caller");
    std::promise<ManPageSource::Page> delivered;
    queue->sync([&] {
        source.page("endless", queue,
                    [&](ManPageSource::Page page) { delivered.set_value(std::move(page)); });
    });
    // Taking the future after the call loses nothing: a value set earlier stays in the promise's
    // shared state.
    auto result = delivered.get_future();
    ASSERT_EQ(result.wait_for(hangLimit), std::future_status::ready);
    EXPECT_FALSE(result.get());
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);  // kilobytes: well below 100 MiB
    EXPECT_FALSE(fs::exists(finished));                        // killed before it wrote everything
    EXPECT_EQ(source.cached("endless").state, ManPageSource::Lookup::State::noPage);
}

// A blocking call on the main thread returns nothing at first but starts the lookup in the
// background. Once the cache has an answer, the same call returns the page, with a single start in
// all.
TEST(ManPageSourceTest, TheMainThreadNeverRendersButStartsTheLookup) {
    CountingMan man;
    ManPageSource source(man.program.string(), ManPageSource::defaultCol, patientTimeout);
    // The rest means something only if the test itself runs on the main thread.
    ASSERT_TRUE(ManPageSource::onMainThread());
    EXPECT_FALSE(source.page("ls"));
    // Polls the cache, as a main-thread call has no callback to wait for.
    ASSERT_TRUE(waitUntil(
        [&] { return source.cached("ls").state != ManPageSource::Lookup::State::neverLookedUp; }));
    const auto page = source.page("ls");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->summary(), "ls - list directory contents");
    EXPECT_EQ(man.starts(), 1u);
}

TEST(ManPageSourceTest, QueuedLookupsDeliverOnTheCallersQueue) {
    CountingMan man;
    ManPageSource source(man.program.string(), ManPageSource::defaultCol, patientTimeout);
    auto queue = OmbryDispatch::SerialQueue::create("test.man-caller");
    // Each callback records isCurrent() itself, since that can only be asked on the thread that
    // delivers. The callbacks refer to these local promises, and both get() calls below wait until
    // they have been fulfilled.
    std::promise<std::pair<bool, ManPageSource::Page>> first, second;
    source.page("grep", queue, [&](ManPageSource::Page page) {
        first.set_value({queue->isCurrent(), page});
    });
    // The second request follows at once, whether or not the first has been answered; either way
    // both get equal pages from one start of man.
    source.page("grep", queue, [&](ManPageSource::Page page) {
        second.set_value({queue->isCurrent(), page});
    });
    const auto [firstOnQueue, firstPage] = first.get_future().get();
    const auto [secondOnQueue, secondPage] = second.get_future().get();
    EXPECT_TRUE(firstOnQueue);
    EXPECT_TRUE(secondOnQueue);
    ASSERT_TRUE(firstPage);
    EXPECT_EQ(firstPage, secondPage);
    EXPECT_EQ(man.starts(), 1u);
}

}  // namespace
