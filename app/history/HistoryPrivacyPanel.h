// The History & Privacy panel: a chain of application-modal alerts on the main thread that says
// how the command history is stored and for how long, clears it, and prepares, shows in full and
// saves a redacted export that only the user's account can open.
//
// Invariants: every alert, the save panel and isExporting live on the main thread; clearing,
// building the snapshot and writing the file run on threads of their own through the feed, and
// their results come back to the main thread, and to nothing once the panel went (its owner, the
// composition root, keeps it until the root goes). At most one export is in preparation or review
// at a time: isExporting is set from the request until its review, save or failure has been
// dealt with, and cleared on every path that ends it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

#include "OmbryLibrary/history/HistoryExport.h"
#include "OmbryLibrary/history/HistoryFeed.h"
#include "app/menu/ActionResponder.h"

namespace Ombry {

class HistoryPrivacyPanel final : public QObject {
  public:
    // The English texts, which are also the keys of the "HistoryPrivacy" table.
    struct Texts {
        static constexpr const char* table = "HistoryPrivacy";
        static constexpr const char* title = "History & Privacy";
        static constexpr const char* retention = "History retention (%lld d)";
        static constexpr const char* promises =
            "Shell history is imported on request. History search stays inside Ombry. A private "
            "session pauses Ombry\u2019s recording. Your shell manages its own history.";
        static constexpr const char* close = "Close";
        static constexpr const char* exportRedacted = "Export Redacted History\u2026";
        static constexpr const char* clearHistory = "Clear Ombry History\u2026";
        static constexpr const char* clearTitle = "Clear Ombry history and predictions?";
        static constexpr const char* clearMessage =
            "This removes Ombry's stored and in-memory command history. Your shell history files, "
            "previous exports and saved command library are separate.";
        static constexpr const char* cancel = "Cancel";
        static constexpr const char* clearConfirm = "Clear History";
        static constexpr const char* clearFailed = "Couldn\u2019t clear Ombry history";
        static constexpr const char* lastDay = "Last day";
        static constexpr const char* lastWeek = "Last 7 days";
        static constexpr const char* lastMonth = "Last 30 days";
        static constexpr const char* allRetained = "All retained history";
        static constexpr const char* directories = "Include working-directory metadata";
        static constexpr const char* repository = "Include repository and branch metadata";
        static constexpr const char* hosts = "Include host metadata";
        static constexpr const char* sessions = "Include session identifiers";
        static constexpr const char* prepareTitle = "Prepare a history export";
        static constexpr const char* prepareMessage =
            "Commands, timestamps and outcomes are included. Other metadata is excluded unless "
            "selected, but command text itself may contain private paths or host names. You will "
            "review the complete plaintext file before saving. Only known secret patterns can be "
            "filtered.";
        static constexpr const char* preview = "Preview Export";
        static constexpr const char* exportFailed = "Couldn\u2019t export Ombry history";
        static constexpr const char* previewLabel = "Complete history export preview";
        static constexpr const char* reviewTitle = "Commands to review (%@)";
        static constexpr const char* reviewMessage =
            "Review the full file (%@ bytes) for sensitive content. It is saved in plaintext, with "
            "access restricted to its owner.";
        static constexpr const char* save = "Save Reviewed Export\u2026";
        static constexpr const char* proposedName = "Ombry-redacted-history.json";
        static constexpr const char* tooManyEntries =
            "This range contains more than 50,000 commands. Choose a shorter period.";
        static constexpr const char* tooLarge =
            "This export is too large. Choose a shorter period or include fewer details.";
        static constexpr const char* invalidEntry = "A history entry could not be exported safely.";
        static constexpr const char* unsupportedVersion =
            "This history requires a newer version of Ombry.";
        static constexpr const char* encryptionRequired =
            "The history encryption key is unavailable.";
    };

    // The export periods of the options alert, in order; days back from now, none for all.
    struct Period {
        const char* title;
        std::optional<int> days;
    };
    static constexpr Period periods[] = {{Texts::lastDay, 1},
                                         {Texts::lastWeek, 7},
                                         {Texts::lastMonth, 30},
                                         {Texts::allRetained, std::nullopt}};
    static constexpr int defaultPeriod = 1;
    static constexpr int optionsWidth = 420;
    static constexpr int optionsHeight = 160;
    static constexpr int optionsSpacing = 8;
    static constexpr int reviewWidth = 720;
    static constexpr int reviewHeight = 340;
    static constexpr int reviewFontPoints = 11;

    // What the panel works with: the feed its owner gives (the application's root gives the
    // application's), and the application's retention setting and clock unless a test gives its
    // own (an empty one is the application's).
    struct Services {
        std::function<OmbryLibrary::HistoryFeed&()> feed;
        std::function<std::optional<std::int64_t>()> retentionSetting;
        // Seconds since 2001.
        std::function<double()> now;
    };
    explicit HistoryPrivacyPanel(Services services);
    HistoryPrivacyPanel(const HistoryPrivacyPanel&) = delete;
    HistoryPrivacyPanel& operator=(const HistoryPrivacyPanel&) = delete;

    // The main menu's target: "show:" opens the panel it is given, which must outlive it.
    class Target final : public ActionResponder {
      public:
        static constexpr const char* name = "HistoryPrivacyPanel.Target";
        explicit Target(HistoryPrivacyPanel& panel) : panel_(panel) {}
        bool respondsTo(std::string_view action) const override { return action == "show:"; }
        void perform(std::string_view action, int tag) override;

      private:
        HistoryPrivacyPanel& panel_;
    };

    // The main alert: status, retention and what the history touches; its buttons lead on.
    void show();
    void confirmClear();
    void clear();
    void prepareExport();
    // Builds the snapshot off the main thread, then the review alert and the save steps.
    void exportHistory(std::optional<double> since, OmbryLibrary::HistoryExport::Options options);
    // A warning alert: the title looked up, the error's shorter text or its own description.
    static void showError(const char* title, std::exception_ptr error);
    // The message showError gives for an error.
    static QString errorMessage(std::exception_ptr error);
    // The format looked up in "HistoryPrivacy", then "%lld" and "%@" replaced in order.
    static QString localizedFormat(const char* format, const QStringList& arguments);
    // A count as the user's locale writes it, with grouping separators.
    static QString localizedNumber(std::int64_t value);
    bool isExporting() const { return exporting_; }
    // The main message: status, retention and the promises, joined by empty lines.
    QString mainMessage() const;

  private:
    void review(OmbryLibrary::HistoryExport::Snapshot snapshot);
    void chooseDestination(std::shared_ptr<OmbryLibrary::HistoryExport::Snapshot> snapshot);
    void save(std::shared_ptr<OmbryLibrary::HistoryExport::Snapshot> snapshot, QString path);
    void finishExport() { exporting_ = false; }

    Services services_;
    bool exporting_ = false;
};

}  // namespace Ombry
