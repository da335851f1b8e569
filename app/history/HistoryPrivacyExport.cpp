// The History & Privacy panel's export: the options alert, the snapshot off the main thread,
// the full review, the save panel and the owner-only write.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <filesystem>

#include "app/history/HistoryPrivacyAlerts.h"
#include "app/history/HistoryPrivacyPanel.h"

namespace Ombry {
namespace {

using namespace HistoryPrivacyAlerts;
using Texts = HistoryPrivacyPanel::Texts;
using OmbryLibrary::HistoryExport::Snapshot;

// Runs the export as a chain of steps on the main thread: options, snapshot, review, destination
// and write, with the snapshot and the write themselves done on a pool thread. Each step starts
// the next from a callback, so no call here blocks until the export is over. exporting_ is set
// when Preview is clicked and keeps prepareExport from starting a second run; the later steps call
// finishExport when they end the run. The snapshot that was reviewed is the one written, without
// reading the history again.
constexpr double secondsPerDay = 86'400;

// The review's text: plain, read-only, monospaced, with an incremental find field above it.
QWidget* reviewView(const Snapshot& snapshot) {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("historyExportReview"));
    view->setFixedSize(HistoryPrivacyPanel::reviewWidth, HistoryPrivacyPanel::reviewHeight);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* find = new QLineEdit(view);
    find->setObjectName(QStringLiteral("historyExportFind"));
    find->setPlaceholderText(QCoreApplication::translate(Texts::table, "Find"));
    find->setClearButtonEnabled(true);
    auto* text = new QPlainTextEdit(view);
    text->setObjectName(QStringLiteral("historyExportPreview"));
    text->setReadOnly(true);
    // Long lines keep their layout and scroll sideways instead of wrapping.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(HistoryPrivacyPanel::reviewFontPoints);
    font.setWeight(QFont::Normal);
    text->setFont(font);
    text->setPlainText(
        QString::fromStdString(OmbryLibrary::HistoryExport::previewText(snapshot.data)));
    text->setAccessibleName(localized(Texts::previewLabel));
    QObject::connect(find, &QLineEdit::textChanged, text, [text](const QString& wanted) {
        QTextCursor cursor = text->textCursor();
        // Each change of the search text starts again from the top. Otherwise typing "gi" and then
        // "git" would search on from the end of the first match and miss it.
        cursor.movePosition(QTextCursor::Start);
        // textCursor() returns a copy, so the move counts only once it is set back. It also clears
        // the old selection, which is all that happens when the field is emptied.
        text->setTextCursor(cursor);
        if (!wanted.isEmpty()) text->find(wanted);
    });
    layout->addWidget(find);
    layout->addWidget(text);
    return view;
}

}  // namespace

void HistoryPrivacyPanel::prepareExport() {
    if (!onMainThread() || exporting_) return;
    auto* options = new QWidget;
    options->setObjectName(QStringLiteral("historyExportOptions"));
    options->setFixedSize(optionsWidth, optionsHeight);
    auto* stack = new QVBoxLayout(options);
    stack->setSpacing(optionsSpacing);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* period = new QComboBox(options);
    period->setObjectName(QStringLiteral("historyExportPeriod"));
    for (const auto& item : periods) period->addItem(localized(item.title));
    period->setCurrentIndex(defaultPeriod);
    stack->addWidget(period, 0, Qt::AlignLeft);
    std::array<QCheckBox*, 4> boxes{};
    // These titles must stay in the order in which the click handler passes boxes[0] to boxes[3]
    // to Options, as only the position links a box to its option.
    const char* boxTitles[] = {Texts::directories, Texts::repository, Texts::hosts,
                               Texts::sessions};
    for (std::size_t index = 0; index < boxes.size(); ++index) {
        boxes[index] = new QCheckBox(localized(boxTitles[index]), options);
        stack->addWidget(boxes[index], 0, Qt::AlignLeft);
    }
    stack->addStretch();

    auto* alert = makeAlert(Texts::prepareTitle, localized(Texts::prepareMessage));
    alert->setObjectName(QStringLiteral("historyPrivacyPrepare"));
    auto* previewButton = addButton(alert, Texts::preview, QMessageBox::AcceptRole);
    // The Escape key then acts as a click on Cancel.
    alert->setEscapeButton(addButton(alert, Texts::cancel, QMessageBox::RejectRole));
    addAccessory(alert, options);
    QObject::connect(alert, &QMessageBox::buttonClicked, this,
                     [this, previewButton, period, boxes](QAbstractButton* clicked) {
                         // exporting_ isn't set yet, so cancelling here has nothing to undo.
                         if (clicked != previewButton) return;
                         std::optional<double> since;
                         // currentIndex() is -1 when nothing is selected, which is raised to the
                         // first period. A period without days leaves since empty; one of 7 days
                         // would give now minus 604,800 seconds.
                         if (const auto days = periods[std::max(0, period->currentIndex())].days)
                             since = services_.now() - *days * secondsPerDay;
                         const OmbryLibrary::HistoryExport::Options chosen{
                             boxes[0]->isChecked(), boxes[1]->isChecked(), boxes[2]->isChecked(),
                             boxes[3]->isChecked()};
                         // Set before the queued call, so that a prepareExport arriving in between
                         // is already turned away.
                         exporting_ = true;
                         // Queued so that the click handler returns and the alert can close before
                         // the next step. The choices are captured as values because the combo box
                         // and check boxes go away with the alert.
                         QMetaObject::invokeMethod(
                             this, [this, since, chosen] { exportHistory(since, chosen); },
                             Qt::QueuedConnection);
                     });
    alert->show();
}

void HistoryPrivacyPanel::exportHistory(std::optional<double> since,
                                        OmbryLibrary::HistoryExport::Options options) {
    if (!onMainThread()) return;
    exporting_ = true;
    // The work captures the feed's address and not the panel, so the feed has to outlive the
    // running snapshot even if the panel is destroyed.
    auto* feed = &services_.feed();
    offMainThread<Snapshot>(
        this, [feed, since, options] { return feed->exportSnapshot(since, options); },
        [this](std::shared_ptr<Snapshot> snapshot, std::exception_ptr error) {
            // After an error the snapshot pointer is null, so this check has to come before it is
            // dereferenced.
            if (error) {
                showError(Texts::exportFailed, error);
                finishExport();
                return;
            }
            review(std::move(*snapshot));
        });
}

void HistoryPrivacyPanel::review(Snapshot snapshot) {
    // The click handler, the save panel and the write all need the data after this method has
    // returned, so they share one copy.
    auto shared = std::make_shared<Snapshot>(std::move(snapshot));
    auto* alert = makeAlert(
        localizedFormat(Texts::reviewTitle, {localizedNumber(shared->count)}),
        localizedFormat(Texts::reviewMessage,
                        {localizedNumber(static_cast<std::int64_t>(shared->data.size()))}));
    alert->setObjectName(QStringLiteral("historyPrivacyReview"));
    auto* saveButton = addButton(alert, Texts::save, QMessageBox::AcceptRole);
    alert->setEscapeButton(addButton(alert, Texts::cancel, QMessageBox::RejectRole));
    addAccessory(alert, reviewView(*shared));
    QObject::connect(alert, &QMessageBox::buttonClicked, this,
                     [this, saveButton, shared](QAbstractButton* clicked) {
                         if (clicked != saveButton) {
                             // From here on exporting_ is set, so backing out has to end the run,
                             // unlike Cancel in the options alert.
                             finishExport();
                             return;
                         }
                         QMetaObject::invokeMethod(
                             this, [this, shared] { chooseDestination(shared); },
                             Qt::QueuedConnection);
                     });
    alert->show();
}

void HistoryPrivacyPanel::chooseDestination(std::shared_ptr<Snapshot> snapshot) {
    auto* chooser = new QFileDialog;
    chooser->setObjectName(QStringLiteral("historyExportSavePanel"));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(Qt::ApplicationModal);
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setAcceptMode(QFileDialog::AcceptSave);
    chooser->setFileMode(QFileDialog::AnyFile);
    chooser->setMimeTypeFilters({QStringLiteral("application/json")});
    // A name typed without a suffix gets this one: "history" becomes "history.json".
    chooser->setDefaultSuffix(QStringLiteral("json"));
    chooser->selectFile(QString::fromUtf8(Texts::proposedName));
    // finished is emitted for both accepting and rejecting, so one handler covers both. The
    // deletion asked for by WA_DeleteOnClose is deferred, so the chooser can still be read here.
    QObject::connect(chooser, &QDialog::finished, this, [this, chooser, snapshot](int ending) {
        const QStringList files = chooser->selectedFiles();
        // Cancelling and accepting without a usable name both end the run without writing.
        if (ending != QDialog::Accepted || files.isEmpty() || files.front().isEmpty()) {
            finishExport();
            return;
        }
        save(snapshot, files.front());
    });
    chooser->show();
}

void HistoryPrivacyPanel::save(std::shared_ptr<Snapshot> snapshot, QString path) {
    const std::filesystem::path destination = path.toStdString();
    // offMainThread has to wrap a value, so the work returns a true that the callback ignores;
    // failure arrives only as the exception. If the panel goes away meanwhile, the write still
    // completes but nothing is reported.
    offMainThread<bool>(
        this,
        [snapshot, destination] {
            OmbryLibrary::HistoryExport::write(snapshot->data, destination);
            return true;
        },
        [this](std::shared_ptr<bool>, std::exception_ptr error) {
            if (error) showError(Texts::exportFailed, error);
            // Runs after success and failure alike, so a failed write also ends the run.
            finishExport();
        });
}

}  // namespace Ombry
