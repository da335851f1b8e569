// The History & Privacy panel: services, the main alert, clearing and the error alert.
#include "app/history/HistoryPrivacyPanel.h"

#include <QLocale>
#include <QPushButton>
#include <chrono>

#include "OmbryLibrary/history/HistoryStoreError.h"
#include "app/history/HistoryPrivacyAlerts.h"
#include "app/profile/AppDefaults.h"

namespace Ombry {
namespace {

using namespace HistoryPrivacyAlerts;
using Texts = HistoryPrivacyPanel::Texts;

}  // namespace

// Only the retention setting and the clock have fallbacks. The feed is taken as given: mainMessage
// and clear call it, and an empty std::function would throw std::bad_function_call there.
HistoryPrivacyPanel::HistoryPrivacyPanel(Services services) : services_(std::move(services)) {
    if (!services_.retentionSetting)
        services_.retentionSetting = [] {
            // Read again at each call, so a setting changed later is seen the next time the
            // message is built.
            return AppDefaults::shared().integer("history.retentionDays");
        };
    if (!services_.now)
        services_.now = [] {
            // The clock counts from 1970 while Services::now promises seconds since 2001, hence
            // the conversion below. A duration of double keeps the fraction of a second.
            const auto unix =
                std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                    .count();
            return OmbryLibrary::HistoryEntry::fromUnix(unix);
        };
}

void HistoryPrivacyPanel::Target::perform(std::string_view action, int) {
    if (action == "show:") panel_.show();
}

QString HistoryPrivacyPanel::localizedFormat(const char* format, const QStringList& arguments) {
    QString text = localized(format);
    for (const auto& argument : arguments) {
        // Both placeholders are searched anew for each argument, since the last replacement may
        // have moved the text behind it.
        const auto integer = text.indexOf(QStringLiteral("%lld"));
        const auto object = text.indexOf(QStringLiteral("%@"));
        // Surplus arguments are dropped; a placeholder left without an argument stays in the text.
        if (integer < 0 && object < 0) break;
        // The placeholder that comes first takes the argument. In "%@ of %lld" the positions are 0
        // and 6, so the first argument replaces "%@" and the second "%lld".
        if (object < 0 || (integer >= 0 && integer < object)) {
            text.replace(integer, 4, argument);
        } else {
            text.replace(object, 2, argument);
        }
    }
    return text;
}

QString HistoryPrivacyPanel::localizedNumber(std::int64_t value) {
    return QLocale().toString(static_cast<qlonglong>(value));
}

QString HistoryPrivacyPanel::mainMessage() const {
    // The setting may be absent; retentionDays takes the optional and gives the number to print.
    const auto days = OmbryLibrary::HistoryFeed::retentionDays(services_.retentionSetting());
    return QString::fromStdString(services_.feed().statusMessage()) + QStringLiteral("\n\n") +
           // "%lld" groups no digits, whatever the locale.
           localizedFormat(Texts::retention, {QString::number(days)}) + QStringLiteral("\n\n") +
           localized(Texts::promises);
}

void HistoryPrivacyPanel::show() {
    if (!onMainThread()) return;
    auto* alert = makeAlert(Texts::title, mainMessage());
    alert->setObjectName(QStringLiteral("historyPrivacyMain"));
    auto* close = addButton(alert, Texts::close, QMessageBox::RejectRole);
    auto* exportButton = addButton(alert, Texts::exportRedacted, QMessageBox::ActionRole);
    auto* clearButton = addButton(alert, Texts::clearHistory, QMessageBox::ActionRole);
    alert->setEscapeButton(close);
    // With the panel as context, the connection ends when the panel does, and so does a queued
    // call not yet delivered. The button pointers are only compared; Close matches neither, so it
    // ends the chain.
    QObject::connect(alert, &QMessageBox::buttonClicked, this,
                     [this, exportButton, clearButton](QAbstractButton* clicked) {
                         // After this alert has closed, so the next one is the only one shown.
                         if (clicked == exportButton)
                             QMetaObject::invokeMethod(
                                 this, [this] { prepareExport(); }, Qt::QueuedConnection);
                         if (clicked == clearButton)
                             QMetaObject::invokeMethod(
                                 this, [this] { confirmClear(); }, Qt::QueuedConnection);
                     });
    alert->show();
}

void HistoryPrivacyPanel::confirmClear() {
    if (!onMainThread()) return;
    auto* alert = makeAlert(Texts::clearTitle, localized(Texts::clearMessage));
    alert->setObjectName(QStringLiteral("historyPrivacyClear"));
    auto* cancel = addButton(alert, Texts::cancel, QMessageBox::RejectRole);
    // The clearing starts from this button alone; Cancel and Escape leave the history as it was.
    auto* confirm = addButton(alert, Texts::clearConfirm, QMessageBox::DestructiveRole);
    alert->setEscapeButton(cancel);
    QObject::connect(alert, &QMessageBox::buttonClicked, this,
                     [this, confirm](QAbstractButton* clicked) {
                         if (clicked == confirm)
                             QMetaObject::invokeMethod(
                                 this, [this] { clear(); }, Qt::QueuedConnection);
                     });
    alert->show();
}

void HistoryPrivacyPanel::clear() {
    if (!onMainThread()) return;
    // The feed is looked up here, before the work leaves the main thread, and the worker captures
    // its address rather than the panel. The feed must therefore outlive the clearing, even if the
    // panel does not.
    auto* feed = &services_.feed();
    offMainThread<bool>(
        this,
        [feed] {
            feed->clear();
            // The result carries no news: the handler ignores it and looks at the error alone, so
            // success is silent.
            return true;
        },
        [](std::shared_ptr<bool>, std::exception_ptr error) {
            if (error) showError(Texts::clearFailed, error);
        });
}

QString HistoryPrivacyPanel::errorMessage(std::exception_ptr error) {
    using ExportCase = OmbryLibrary::HistoryExport::FailureCase;
    using StoreCase = OmbryLibrary::HistoryStoreErrorCase;
    try {
        // Rethrowing recovers the stored exception's type for the handlers below. The pointer must
        // not be null; clear tests it before it calls showError.
        std::rethrow_exception(error);
    } catch (const OmbryLibrary::HistoryExport::Failure& failure) {
        switch (failure.failureCase()) {
            case ExportCase::tooManyEntries:
                return localized(Texts::tooManyEntries);
            case ExportCase::tooLarge:
                return localized(Texts::tooLarge);
            case ExportCase::invalidEntry:
                return localized(Texts::invalidEntry);
        }
    } catch (const OmbryLibrary::HistoryStoreError& failure) {
        // Two cases have a translated text; the others show the error's own description.
        if (failure.failureCase() == StoreCase::unsupportedVersion)
            return localized(Texts::unsupportedVersion);
        if (failure.failureCase() == StoreCase::encryptionRequired)
            return localized(Texts::encryptionRequired);
        return QString::fromUtf8(failure.what());
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
    }
    // Reached, for instance, when the thrown object is no std::exception; the alert then has its
    // title and an empty message.
    return {};
}

void HistoryPrivacyPanel::showError(const char* title, std::exception_ptr error) {
    if (!onMainThread()) return;
    auto* alert = makeAlert(title, errorMessage(error), QMessageBox::Warning);
    alert->setObjectName(QStringLiteral("historyPrivacyError"));
    alert->setEscapeButton(addButton(alert, Texts::close, QMessageBox::AcceptRole));
    alert->show();
}

}  // namespace Ombry
