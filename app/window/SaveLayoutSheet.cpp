/*
 * Lets the user name a layout, choose its shortcut and where it opens, and edit each pane's start
 * command before it is saved. The constructor builds the form from the given spec, present()
 * attaches it to a window, and save() turns the fields into an edited copy. Accepting and
 * cancelling both end in finish(), which hands the copy or nothing to the callback. The fields are
 * matched to panes and choices by position alone, so the order in which build() fills them must
 * stay in step with save().
 */
#include "app/window/SaveLayoutSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "OmbryLibrary/safety/DisguisingCharacters.h"
#include "app/menu/MainMenu.h"
#include "app/tabs/TabContentView.h"
#include "app/window/SavedLayouts.h"
#include "app/window/TerminalWindow.h"

namespace Ombry {
namespace {

using OmbryLibrary::LayoutSpec;
using OmbryLibrary::PaneSpec;

constexpr int sheetWidth = 520;
constexpr int paneTitleWidth = 120;

QString trimmed(const QString& text) {
    return text.trimmed();
}

}  // namespace

SaveLayoutSheet::SaveLayoutSheet(LayoutSpec spec) : spec_(std::move(spec)) {
    setWindowTitle(QStringLiteral("Save Layout"));
    build();
}

// The first that exists wins: name, host, last part of the directory, number. "/srv/src" gives
// "src"; "/" has no last part, so the first pane becomes "Pane 1". Disguising characters in a name
// are shown escaped.
QString SaveLayoutSheet::paneTitle(const PaneSpec& pane, std::size_t position) {
    if (pane.name) return QString::fromStdString(OmbryLibrary::escapedDisguises(*pane.name));
    if (pane.host) return QStringLiteral("ssh ") + QString::fromStdString(*pane.host);
    if (pane.directory) {
        const auto last = std::filesystem::path(*pane.directory).filename().string();
        if (!last.empty()) return QString::fromStdString(last);
    }
    return QStringLiteral("Pane ") + QString::number(position + 1);
}

void SaveLayoutSheet::build() {
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(10);
    stack->setContentsMargins(20, 18, 20, 18);

    nameField_ = new QLineEdit(QString::fromStdString(spec_.name));
    nameField_->setPlaceholderText(QStringLiteral("Layout name"));
    nameField_->setAccessibleName(QStringLiteral("Layout name"));
    shortcutPopup_ = new QComboBox;
    shortcutPopup_->addItem(QStringLiteral("No shortcut"));
    // The item's index is the digit itself, with 0 for no shortcut; save() reads it that way, so
    // nothing may be inserted before or between these.
    for (int digit = 1; digit <= 9; ++digit)
        shortcutPopup_->addItem(MainMenu::shortcutLabelOf("openSavedLayout:", digit));
    shortcutPopup_->setAccessibleName(QStringLiteral("Keyboard shortcut"));
    openPopup_ = new QComboBox;
    // Added in the order of allOpenTargets, which save() indexes with the chosen row.
    for (auto target : LayoutSpec::allOpenTargets)
        openPopup_->addItem(
            QString::fromUtf8(LayoutSpec::openTargetTitle(target).data(),
                              qsizetype(LayoutSpec::openTargetTitle(target).size())));
    openPopup_->setAccessibleName(QStringLiteral("Open in"));
    auto* grid = new QFormLayout;
    grid->setLabelAlignment(Qt::AlignRight);
    grid->setVerticalSpacing(8);
    grid->addRow(QStringLiteral("Name:"), nameField_);
    nameProblem_ = new QLabel;
    // The problem text may contain what the user typed, so it is shown as plain text and not read
    // as markup.
    nameProblem_->setTextFormat(Qt::PlainText);
    nameProblem_->setWordWrap(true);
    nameProblem_->setStyleSheet(QStringLiteral("color: red;"));
    nameProblem_->hide();
    grid->addRow(QString(), nameProblem_);
    grid->addRow(QStringLiteral("Shortcut:"), shortcutPopup_);
    grid->addRow(QStringLiteral("Open in:"), openPopup_);
    stack->addLayout(grid);

    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    stack->addWidget(separator);
    auto* heading = new QLabel(QStringLiteral("Panes"));
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSize(12);
    heading->setFont(bold);
    stack->addWidget(heading);

    const auto panes = spec_.panes();
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const QString title = paneTitle(panes[i], i);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* label = new QLabel;
        label->setFixedWidth(paneTitleWidth);
        // Only the visible label is shortened; the accessible names below use the full title.
        label->setText(label->fontMetrics().elidedText(title, Qt::ElideMiddle, paneTitleWidth));
        auto* field = new QLineEdit(QString::fromStdString(panes[i].command.value_or("")));
        field->setPlaceholderText(QStringLiteral("Start command (optional)"));
        field->setAccessibleName(QStringLiteral("Start command for ") + title);
        auto* box = new QCheckBox(QStringLiteral("Run when opening"));
        box->setChecked(panes[i].runCommand);
        box->setAccessibleName(QStringLiteral("Run start command for ") + title +
                               QStringLiteral(" when opening"));
        box->setToolTip(
            QStringLiteral("Off: the command is only inserted at the prompt. On: it "
                           "runs, unless it contains risky patterns."));
        row->addWidget(label);
        row->addWidget(field, 1);
        row->addWidget(box);
        stack->addLayout(row);
        // Field and box are appended together, once per pane, so the same index finds both in
        // save().
        commandFields_.push_back(field);
        runBoxes_.push_back(box);
    }

    auto* noteLabel = new QLabel(QString::fromUtf8(note));
    noteLabel->setWordWrap(true);
    QFont small = noteLabel->font();
    small.setPointSize(11);
    noteLabel->setFont(small);
    noteLabel->setForegroundRole(QPalette::PlaceholderText);
    stack->addWidget(noteLabel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* saveButton = new QPushButton(QStringLiteral("Save"));
    saveButton->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &SaveLayoutSheet::reject);
    connect(saveButton, &QPushButton::clicked, this, &SaveLayoutSheet::save);
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);
    stack->addLayout(buttons);
    setMinimumWidth(sheetWidth);
    adjustSize();
}

// To be called before the user can press a button, since save() needs the beep taken from the
// window here. Setting the parent with window flags leaves the sheet hidden until open().
void SaveLayoutSheet::present(TerminalWindow& window, Done onDone) {
    onDone_ = std::move(onDone);
    beep_ = window.layoutPrompts.beep;
    setParent(window.content(), Qt::Sheet | Qt::Dialog);
    setWindowModality(Qt::WindowModal);
    window.attachSheet(this);
    QPointer<TerminalWindow> weak(&window);
    connect(this, &QDialog::finished, this, [this, weak] {
        // The window may be gone, or may already show another sheet, which must not be detached by
        // this one's end.
        if (weak && weak->attachedSheet() == this) weak->attachSheet(nullptr);
    });
    setAttribute(Qt::WA_DeleteOnClose);
    open();
    nameField_->setFocus();
}

// An empty or refused name beeps, puts the focus back on the name and leaves the sheet open;
// nothing reaches the callback until a name passes.
void SaveLayoutSheet::save() {
    const QString name = trimmed(nameField_->text());
    if (name.isEmpty()) {
        beep_();
        nameField_->setFocus();
        return;
    }
    QString kept = name.left(maximumNameCharacters);
    if (!kept.isEmpty() && kept.back().isHighSurrogate()) kept.chop(1);  // never half a character
    // The shortened name is checked, since that is the one to be stored.
    if (const auto problem = OmbryLibrary::disguisedNameProblem(kept.toStdString())) {
        nameProblem_->setText(QString::fromStdString(*problem));
        nameProblem_->show();
        adjustSize();  // the whole sentence, however many lines it wraps to
        beep_();
        nameField_->setFocus();
        return;
    }
    LayoutSpec edited = spec_;
    edited.name = kept.toStdString();
    const int digit = shortcutPopup_->currentIndex();
    edited.shortcut = digit > 0 ? std::optional(digit) : std::nullopt;
    // A combo box without a selection reports -1, which is raised to 0 and so means the first
    // target.
    edited.openIn =
        LayoutSpec::allOpenTargets.at(std::size_t(std::max(0, openPopup_->currentIndex())));
    std::size_t position = 0;
    // Relies on map() visiting the panes in the order panes() listed them in build(); otherwise
    // commands would land on the wrong panes.
    edited.root = spec_.root.map([&](const PaneSpec& pane) {
        PaneSpec out = pane;
        const QString command = trimmed(commandFields_[position]->text());
        out.command = command.isEmpty() ? std::nullopt : std::optional(command.toStdString());
        // A blank command is never marked to run, even with its box ticked.
        out.runCommand = !command.isEmpty() && runBoxes_[position]->isChecked();
        ++position;
        return out;
    });
    finish(edited);
}

// Replaces the dialog's own handler, so Escape, like the Cancel button, also reaches the callback,
// with no layout.
void SaveLayoutSheet::reject() {
    finish(std::nullopt);
}

void SaveLayoutSheet::finish(const std::optional<LayoutSpec>& result) {
    // The callback is taken out and cleared first, so it runs at most once even if closing the
    // dialog leads back here.
    Done done = std::move(onDone_);
    onDone_ = nullptr;
    // Closing emits finished, which detaches the sheet from its window. The callback comes after
    // that, so it finds the window free for another sheet.
    QDialog::done(result ? QDialog::Accepted : QDialog::Rejected);
    if (done) done(result);
}

}  // namespace Ombry
