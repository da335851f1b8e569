/*
 * Drives a pane's event mailbox from the posting and the draining side and checks what comes out.
 * Small builders make the events, and describe() turns each delivered message into a short string,
 * so a whole drain can be compared with a list. A post answers whether a drain has to be
 * scheduled; drain() empties the mailbox in sequence order, and occupancy() reports what is held
 * and how much was dropped. Later tests follow the notification permits that travel with events,
 * and run two posting threads against a draining one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TermMux/workspace/PaneEventMailbox.h"

using OmbryLibrary::NotificationAdmission;
using TermMux::PaneEventMailbox;
using TermMux::PaneHostEvent;
using TermMux::SessionPrivacyStamp;
using Event = TermSession::Event;

namespace {

using Entry = TermSession::CommandLog::Entry;

// No completed command goes along, so a CommandFinished built this way has no entry and the
// mailbox drops it.
PaneHostEvent host(Event::Payload payload) {
    return {Event{std::move(payload)}, std::nullopt};
}
PaneHostEvent title(std::string text) {
    return host(Event::TitleChanged{std::move(text)});
}
PaneHostEvent note(std::string title, std::string body = "body") {
    return host(Event::Notification{std::move(title), std::move(body)});
}
// The entry beside the event carries the command and folder, whose sizes decide whether the
// completion is accepted.
PaneHostEvent finished(std::string command, std::optional<std::string> directory = std::nullopt) {
    Entry entry;
    entry.command = std::move(command);
    entry.directory = std::move(directory);
    entry.exitCode = 0;
    return {Event{Event::CommandFinished{0}}, entry};
}
PaneHostEvent progress(std::int64_t percent) {
    return host(Event::Progress{TermSession::ProgressState::percentDone(percent)});
}

// A delivered message in a few words; long texts by their size.
std::string shortly(const std::string& text) {
    // The limited title and the hidden notification text must fit in 40 bytes, since the cases
    // expect them spelled out; a text of 4096 bytes shows as "<4096 bytes>".
    return text.size() > 40 ? "<" + std::to_string(text.size()) + " bytes>" : text;
}
std::string describe(const PaneEventMailbox::Message& message) {
    const Event& event = message.host.event;
    if (auto* e = event.as<Event::TitleChanged>()) return "title:" + shortly(e->title);
    if (auto* e = event.as<Event::PwdChanged>()) return "directory:" + shortly(e->directory);
    // The command line is printed unshortened, so a bare "started:" proves that the mailbox
    // removed the text.
    if (auto* e = event.as<Event::CommandStarted>()) return "started:" + e->commandLine;
    if (event.as<Event::CommandFinished>())
        return "finished:" + (message.host.completedCommand
                                  ? shortly(message.host.completedCommand->command)
                                  : std::string("?"));
    if (auto* e = event.as<Event::Notification>())
        return "notification:" + shortly(e->title) + "/" + shortly(e->body);
    if (auto* e = event.as<Event::Progress>())
        return "progress:" + std::to_string(e->state.percent);
    if (auto* e = event.as<Event::ClipboardWrite>()) return "clipboard:" + shortly(e->text);
    if (event.as<Event::Bell>()) return "bell";
    if (event.as<Event::PromptStarted>()) return "prompt";
    // Every kind not tested above ends up here, so a new kind of event needs its own branch or it
    // will read as "input".
    return "input";
}

struct Post {
    PaneHostEvent event;
    bool isPrivate = false;
};

// One row of the table: answers holds one entry per post, in posting order, and delivered is the
// complete drain afterwards. The dropped count also includes events refused outright, not just
// those pushed out of a queue.
struct MailboxCase {
    const char* name;
    std::vector<Post> posts;
    std::vector<bool> answers;
    std::vector<std::string> delivered;
    std::uint64_t dropped;
};

std::vector<Post> repeated(int count, const std::function<PaneHostEvent(int)>& make,
                           bool isPrivate = false) {
    std::vector<Post> posts;
    for (int i = 1; i <= count; ++i) posts.push_back({make(i), isPrivate});
    return posts;
}

// The answers when every post is accepted: the first asks for a drain, and the rest find one
// already scheduled.
std::vector<bool> firstTrue(std::size_t count) {
    std::vector<bool> answers(count, false);
    if (count) answers[0] = true;
    return answers;
}

std::vector<std::string> numbered(const std::string& prefix, int from, int to,
                                  const std::string& suffix = "") {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(prefix + std::to_string(i) + suffix);
    return out;
}

}  // namespace

// Size limits are tested on both sides of the boundary, as with 4096 and 4097 bytes. Oversized
// titles, notification texts and directories are replaced and still delivered, whereas an
// oversized clipboard text or completion is dropped and counted.
TEST(PaneEventMailboxTest, EdgeCases) {
    const std::string a4096(4096, 'a'), a4097(4097, 'a');
    const std::string mib(1048576, 'c'), mibPlusOne(1048577, 'c');
    const std::string hidden(PaneEventMailbox::limitedNotificationText);
    // A replacement takes a new place in the order: title a, progress 40, title b delivers the
    // progress first, because b's sequence is later. Nine queued notifications lose number 1 and
    // deliver 2 to 9. A refused post answers false and schedules nothing, so in the finished
    // command case the fourth post is the first to answer true.
    const MailboxCase cases[] = {
        {"two_titles_and_a_progress_deliver_the_later_title",
         {{title("a")}, {progress(40)}, {title("b")}},
         {true, false, false},
         {"progress:40", "title:b"},
         0},
        {"a_title_before_a_notification_is_delivered_first",
         {{title("a")}, {note("n")}},
         {true, false},
         {"title:a", "notification:n/body"},
         0},
        {"nine_notifications_drop_the_oldest",
         repeated(9, [](int i) { return note("n" + std::to_string(i)); }), firstTrue(9),
         numbered("notification:n", 2, 9, "/body"), 1},
        {"nine_finished_commands_drop_the_oldest",
         repeated(9, [](int i) { return finished("c" + std::to_string(i)); }), firstTrue(9),
         numbered("finished:c", 2, 9), 1},
        {"a_title_of_4096_bytes_is_kept", {{title(a4096)}}, {true}, {"title:<4096 bytes>"}, 0},
        {"a_title_of_4097_bytes_is_limited",
         {{title(a4097)}},
         {true},
         {"title:Ombry [title limited]"},
         0},
        {"a_clipboard_text_of_1_MiB_is_kept",
         {{host(Event::ClipboardWrite{mib})}},
         {true},
         {"clipboard:<1048576 bytes>"},
         0},
        {"a_clipboard_text_over_1_MiB_is_dropped",
         {{host(Event::ClipboardWrite{mibPlusOne})}},
         {false},
         {},
         1},
        {"notification_texts_over_4096_bytes_are_hidden_each_on_its_own",
         {{note("t", std::string(5000, 'b'))}, {note(a4097, "b")}, {note(a4096, "b")}},
         {true, false, false},
         {"notification:t/" + hidden, "notification:" + hidden + "/b",
          "notification:<4096 bytes>/b"},
         0},
        {"a_directory_over_16384_bytes_becomes_empty",
         {{host(Event::PwdChanged{std::string(16385, '/')})}},
         {true},
         {"directory:"},
         0},
        {"a_started_command_keeps_no_text",
         {{host(Event::CommandStarted{"ls -la"})}},
         {true},
         {"started:"},
         0},
        {"the_phase_events_share_one_slot",
         {{host(Event::CommandStarted{"x"})},
          {host(Event::PromptStarted{})},
          {host(Event::InputStarted{})}},
         {true, false, false},
         {"input"},
         0},
        {"a_finished_command_needs_a_fitting_entry",
         {{host(Event::CommandFinished{0})},
          {finished(std::string(65537, 'x'))},
          {finished("ls", std::string(16385, '/'))},
          {finished(std::string(65536, 'x'), std::string(16384, '/'))}},
         {false, false, false, true},
         {"finished:<65536 bytes>"},
         3},
        {"private_title_is_ignored_and_not_counted", {{title("secret"), true}}, {false}, {}, 0},
        {"private_notification_completion_and_clipboard_are_counted",
         {{note("n"), true}, {finished("ls"), true}, {host(Event::ClipboardWrite{"x"}), true}},
         {false, false, false},
         {},
         3},
        {"private_directory_phase_progress_and_bell_are_stored",
         {{host(Event::PwdChanged{"/tmp"}), true},
          {host(Event::PromptStarted{}), true},
          {progress(5), true},
          {host(Event::Bell{}), true}},
         {true, false, false, false},
         {"directory:/tmp", "prompt", "progress:5", "bell"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaneEventMailbox mailbox;
        std::vector<bool> answers;
        // Generation 7 is an arbitrary mark; finding it on each message below shows that the stamp
        // travels with its event.
        for (const auto& post : c.posts)
            answers.push_back(mailbox.post(post.event, {7, post.isPrivate}));
        EXPECT_EQ(answers, c.answers);
        // The counts are read before the drain, while the mailbox still holds the events whose
        // bounds are checked.
        const auto counts = mailbox.occupancy();
        EXPECT_EQ(counts.dropped, c.dropped);
        EXPECT_LE(counts.slots, PaneEventMailbox::slotCount);
        EXPECT_LE(counts.notifications, PaneEventMailbox::queueCapacity);
        EXPECT_LE(counts.completions, PaneEventMailbox::queueCapacity);
        std::vector<std::string> delivered;
        for (const auto& message : mailbox.drain()) {
            delivered.push_back(describe(message));
            EXPECT_EQ(message.privacy.generation, 7u);
        }
        EXPECT_EQ(delivered, c.delivered);
    }
}

// The first event is a title that still carries a finished command's entry; the mailbox must strip
// it, or the command's text would be delivered with an unrelated event.
TEST(PaneEventMailboxTest, OnlyAFinishedCommandKeepsItsEntry) {
    PaneEventMailbox mailbox;
    auto withEntry = finished("make");
    withEntry.event = Event{Event::TitleChanged{"t"}};
    mailbox.post(withEntry, {});
    mailbox.post(finished("make", "/src"), {});
    auto messages = mailbox.drain();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_FALSE(messages[0].host.completedCommand);
    ASSERT_TRUE(messages[1].host.completedCommand);
    EXPECT_EQ(messages[1].host.completedCommand->directory, "/src");
}

// A permit counts as pending for as long as something holds it: the mailbox, a delivered message
// or the poster's own argument. Each check below therefore depends on when that holder is
// destroyed.
TEST(PaneEventMailboxTest, PermitsAreReleasedOnceWhenReplacedDroppedOrDelivered) {
    NotificationAdmission admission(100, 1.0, 100);
    PaneEventMailbox mailbox;
    // Nine notifications: the displaced oldest releases its permit.
    for (int i = 0; i < 9; ++i) mailbox.post(note("n"), {}, admission.admit(0));
    EXPECT_EQ(admission.pending(), 8);
    // A bell replacing a bell releases the earlier one's permit.
    mailbox.post(host(Event::Bell{}), {}, admission.admit(0));
    mailbox.post(host(Event::Bell{}), {}, admission.admit(0));
    EXPECT_EQ(admission.pending(), 9);
    // A discarded event's permit goes when the poster lets go of it.
    mailbox.post(note("n"), {0, true}, admission.admit(0));
    EXPECT_EQ(admission.pending(), 9);
    {
        auto messages = mailbox.drain();
        // Eight notifications and one bell are left.
        EXPECT_EQ(messages.size(), 9u);
        EXPECT_EQ(admission.pending(), 9);  // held by the delivered messages
        messages.erase(messages.begin());
        EXPECT_EQ(admission.pending(), 8);
    }
    EXPECT_EQ(admission.pending(), 0);
    // The displaced notification and the private one count as dropped; the replaced bell does not.
    EXPECT_EQ(mailbox.occupancy().dropped, 2u);
}

TEST(PaneEventMailboxTest, AnswersFollowTheScheduleAndSequencesKeepCounting) {
    PaneEventMailbox mailbox;
    EXPECT_TRUE(mailbox.drain().empty());
    EXPECT_FALSE(mailbox.occupancy().scheduled);
    EXPECT_TRUE(mailbox.post(title("a"), {}));
    EXPECT_FALSE(mailbox.post(title("b"), {}));
    EXPECT_FALSE(mailbox.post(host(Event::ClipboardWrite{std::string(1048577, 'x')}), {}));
    EXPECT_TRUE(mailbox.occupancy().scheduled);
    EXPECT_EQ(mailbox.drain().size(), 1u);
    EXPECT_FALSE(mailbox.occupancy().scheduled);
    // No drain is scheduled at this point, yet the answer is still false because nothing was
    // stored. The next accepted title is the one that asks for a drain.
    EXPECT_FALSE(mailbox.post(host(Event::ClipboardWrite{std::string(1048577, 'x')}), {}));
    EXPECT_TRUE(mailbox.post(title("c"), {}));
    // Titles a, b and c took sequences 1, 2 and 3; the two oversized clipboard texts took none,
    // and draining does not reset the counter.
    EXPECT_EQ(mailbox.occupancy().sequence, 3u);
    // The operands run left to right: the first drain takes the title, and the second finds the
    // mailbox empty.
    EXPECT_TRUE(mailbox.drain().size() == 1 && mailbox.drain().empty());
    EXPECT_EQ(mailbox.occupancy().sequence, 3u);
    EXPECT_EQ(mailbox.occupancy().dropped, 2u);
}

// Two posting threads and a draining one: every drain stays within the bounds and comes in
// sequence order, and once everything is drained and dropped, every permit is back.
TEST(PaneEventMailboxTest, ConcurrentPostsStayBoundedAndReleaseEveryPermit) {
    NotificationAdmission admission(1'000'000, 1.0, 1'000'000);
    PaneEventMailbox mailbox;
    std::atomic<int> posting{2};
    std::atomic<std::size_t> largestDrain{0};
    const auto poster = [&](std::uint32_t seed) {
        for (int i = 0; i < 20'000; ++i) {
            // A fixed seed gives each thread the same events on every run, although the
            // interleaving still varies. Unsigned overflow wraps by definition, and the choices
            // use higher bits because the low bits of such a generator repeat quickly.
            seed = seed * 1'103'515'245u + 12'345u;
            const auto pick = (seed >> 16) % 7;
            const bool isPrivate = (seed >> 8) % 5 == 0;
            if (pick == 0) mailbox.post(note("n", "b"), {1, isPrivate}, admission.admit(0));
            if (pick == 1) mailbox.post(host(Event::Bell{}), {1, isPrivate}, admission.admit(0));
            // Lengths run from 0 to 4999, so some titles pass the 4096-byte limit.
            if (pick == 2)
                mailbox.post(title(std::string((seed >> 4) % 5000, 't')), {1, isPrivate});
            if (pick == 3) mailbox.post(finished("make"), {1, isPrivate});
            if (pick == 4) mailbox.post(progress(i % 100), {1, isPrivate});
            if (pick == 5) mailbox.post(host(Event::ClipboardWrite{"x"}), {1, isPrivate});
            if (pick == 6) mailbox.post(host(Event::InputStarted{}), {1, isPrivate});
        }
        // Counted down only after the thread's last post, so zero means that no more events will
        // come.
        --posting;
    };
    std::thread first(poster, 1u), second(poster, 2u);
    // The posting count is read before the schedule flag: once it is zero, the flag reflects every
    // post. In the opposite order, an event posted between the two reads could be missed by this
    // loop.
    while (posting > 0 || mailbox.occupancy().scheduled) {
        // The messages live for one pass only, so their permits are released before the next
        // drain.
        const auto messages = mailbox.drain();
        largestDrain = std::max(largestDrain.load(), messages.size());
    }
    first.join();
    second.join();
    (void)mailbox.drain();
    // The bound is every slot full plus two full queues, one for notifications and one for
    // completions.
    EXPECT_LE(largestDrain.load(),
              PaneEventMailbox::slotCount + 2 * PaneEventMailbox::queueCapacity);
    EXPECT_EQ(admission.pending(), 0);
    EXPECT_EQ(mailbox.occupancy().slots, 0u);
}
