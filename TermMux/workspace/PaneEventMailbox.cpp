// The mailbox's classification with its size and privacy rules, the post and the drain.
#include "TermMux/workspace/PaneEventMailbox.h"

#include <algorithm>
#include <string>
#include <utility>

namespace TermMux {
namespace {

using Event = TermSession::Event;

// Where an accepted event goes, or why it goes nowhere.
struct Classified {
    // A dropped event is counted in the mailbox's dropped total; an ignored one leaves no trace.
    enum class Outcome { store, drop, ignore };
    enum class Place { slot, notifications, completions };
    Outcome outcome = Outcome::drop;
    Place place = Place::slot;
    // Has a meaning only when the place is a slot; for the two queues it is a filler.
    PaneEventMailbox::Slot slot = PaneEventMailbox::Slot::title;
    PaneHostEvent stored;
};

Classified inSlot(PaneEventMailbox::Slot slot, Event event) {
    // The second member stays empty, so a completed command posted along with a slot event is not
    // kept.
    return {Classified::Outcome::store, Classified::Place::slot, slot, {std::move(event), {}}};
}

Classified dropped() {
    return {};
}

Classified ignored() {
    Classified classified;
    classified.outcome = Classified::Outcome::ignore;
    return classified;
}

// A missing entry does not fit, while a missing directory does. Sizes are in bytes, and a text
// exactly at its limit still fits.
bool completedEntryFits(const std::optional<TermSession::CommandLog::Entry>& entry) {
    return entry && entry->command.size() <= PaneEventMailbox::maximumCommandBytes &&
           (!entry->directory ||
            entry->directory->size() <= PaneEventMailbox::maximumDirectoryBytes);
}

std::string limitedNotificationText(const std::string& text) {
    if (text.size() <= PaneEventMailbox::maximumNotificationTextBytes) return text;
    // The whole text is replaced rather than cut, so no UTF-8 character is split.
    return std::string(PaneEventMailbox::limitedNotificationText);
}

// Decides from the event's kind, size and privacy alone and touches no mailbox state; post()
// carries the decision out.
Classified classify(const PaneHostEvent& host, bool isPrivate) {
    using Slot = PaneEventMailbox::Slot;
    const Event& event = host.event;
    if (const auto* title = event.as<Event::TitleChanged>()) {
        if (isPrivate) return ignored();
        if (title->title.size() > PaneEventMailbox::maximumTitleBytes)
            return inSlot(Slot::title,
                          {Event::TitleChanged{std::string(PaneEventMailbox::limitedTitle)}});
        return inSlot(Slot::title, event);
    }
    if (const auto* pwd = event.as<Event::PwdChanged>()) {
        if (pwd->directory.size() > PaneEventMailbox::maximumDirectoryBytes)
            return inSlot(Slot::directory, {Event::PwdChanged{}});
        // A directory within the limit is stored even for a private session; an oversized one
        // became an empty change above, which still replaces the slot's older folder, so a stale
        // one is not delivered.
        return inSlot(Slot::directory, event);
    }
    // A fresh event is stored in place of the posted one. It shares the phase slot with the prompt
    // and input events, so only the latest phase survives until the drain.
    if (event.as<Event::CommandStarted>()) return inSlot(Slot::phase, {Event::CommandStarted{}});
    if (event.as<Event::CommandFinished>()) {
        if (isPrivate || !completedEntryFits(host.completedCommand)) return dropped();
        // Here the host event is stored whole, because the receiver needs the completed command
        // next to the event.
        return {Classified::Outcome::store, Classified::Place::completions, Slot::title, host};
    }
    if (const auto* note = event.as<Event::Notification>()) {
        if (isPrivate) return dropped();
        Event limited{Event::Notification{limitedNotificationText(note->title),
                                          limitedNotificationText(note->body)}};
        return {Classified::Outcome::store,
                Classified::Place::notifications,
                Slot::title,
                {std::move(limited), {}}};
    }
    if (event.as<Event::Progress>()) return inSlot(Slot::progress, event);
    if (const auto* write = event.as<Event::ClipboardWrite>()) {
        // An oversized text is refused, not replaced by a notice, and the slot keeps the write it
        // already had.
        if (isPrivate || write->text.size() > PaneEventMailbox::maximumClipboardBytes)
            return dropped();
        return inSlot(Slot::clipboard, event);
    }
    if (event.as<Event::Bell>()) return inSlot(Slot::bell, event);
    return inSlot(Slot::phase, event);  // prompt started, input started
}

}  // namespace

// Answers true only when the caller has to schedule a drain. A stored event answers false while
// one is already due, as does an event that is not stored.
bool PaneEventMailbox::post(const PaneHostEvent& host, SessionPrivacyStamp privacy,
                            std::optional<NotificationAdmission::Permit> admission) {
    return state_.withLock([&](State& s) {
        Classified classified = classify(host, privacy.isPrivate);
        if (classified.outcome == Classified::Outcome::ignore) return false;
        if (classified.outcome == Classified::Outcome::drop) {
            ++s.dropped;
            return false;
        }
        // Only stored events take a number. Slots and queues share the one count, which lets
        // drain() restore the order of posting across them.
        ++s.sequence;
        Ordered entry{s.sequence,
                      Message{std::move(classified.stored), privacy, std::move(admission)}};
        switch (classified.place) {
            case Classified::Place::slot:
                // Replacing the slot's entry releases its permit.
                s.slots[std::size_t(classified.slot)] = std::move(entry);
                break;
            case Classified::Place::notifications:
            case Classified::Place::completions: {
                auto& queue = classified.place == Classified::Place::notifications ? s.notifications
                                                                                   : s.completions;
                // A full queue gives up its oldest entry and counts it, so the newest is always
                // taken and the size stays within the capacity.
                if (queue.size() >= queueCapacity) {
                    queue.erase(queue.begin());
                    ++s.dropped;
                }
                queue.push_back(std::move(entry));
                break;
            }
        }
        // The first stored event after a drain finds the flag false and answers true; later ones
        // find it true until drain() clears it.
        return !std::exchange(s.scheduled, true);
    });
}

std::vector<PaneEventMailbox::Message> PaneEventMailbox::drain() {
    return state_.withLock([](State& s) {
        std::vector<Ordered> gathered;
        gathered.reserve(slotCount + s.notifications.size() + s.completions.size());
        for (auto& slot : s.slots)
            if (slot) gathered.push_back(std::move(*slot));
        for (auto& entry : s.notifications) gathered.push_back(std::move(entry));
        for (auto& entry : s.completions) gathered.push_back(std::move(entry));
        // Numbers are unique, so the unstable sort still gives one definite order.
        std::sort(gathered.begin(), gathered.end(),
                  [](const Ordered& a, const Ordered& b) { return a.sequence < b.sequence; });
        std::vector<Message> messages;
        messages.reserve(gathered.size());
        for (auto& entry : gathered) messages.push_back(std::move(entry.message));
        // An optional that was moved from still holds a value; without the reset the next drain
        // would deliver a hollow message.
        for (auto& slot : s.slots) slot.reset();
        s.notifications.clear();
        s.completions.clear();
        // Cleared under the same lock that empties the mailbox: a post arriving just after sees
        // false and schedules its own drain, so its message is not stranded.
        s.scheduled = false;
        return messages;
    });
}

// All counts come from one hold of the lock and agree with each other. The sequence and dropped
// totals keep running across drains; the other counts start again.
PaneEventMailbox::Occupancy PaneEventMailbox::occupancy() const {
    return state_.withLock([](const State& s) {
        Occupancy counts;
        counts.slots = std::size_t(std::count_if(
            s.slots.begin(), s.slots.end(), [](const auto& slot) { return slot.has_value(); }));
        counts.notifications = s.notifications.size();
        counts.completions = s.completions.size();
        counts.sequence = s.sequence;
        counts.dropped = s.dropped;
        counts.scheduled = s.scheduled;
        return counts;
    });
}

}  // namespace TermMux
