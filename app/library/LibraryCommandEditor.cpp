// The saved-command editor's form.
#include "app/library/LibraryCommandEditor.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "OmbryLibrary/library/LibraryView.h"

namespace Ombry {

namespace {

constexpr int padding = 8;

// Pixel height that shows the given number of lines: with a line spacing of 17 and a document
// margin of 4, four lines take 17 * 4 + 2 * 4 + 4 = 80. It measures the widget's current font, so
// the font has to be set before this is called.
int linesHeight(const QPlainTextEdit& edit, int lines) {
    return edit.fontMetrics().lineSpacing() * lines +
           2 * static_cast<int>(edit.document()->documentMargin()) + 4;
}

}  // namespace

// The command moves into form_, the working copy. Edits to the inputs write straight into it, and
// the view hears nothing until save() or Cancel. Each input gets its initial text before its
// signal is connected, so filling the form never reaches updateSave() while save_ is still unset.
LibraryCommandEditor::LibraryCommandEditor(OmbryLibrary::LibraryView& view,
                                           OmbryLibrary::SavedCommand command, QWidget* parent)
    : QWidget(parent), view_(view), form_(std::move(command)) {
    setObjectName(QStringLiteral("libraryEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding * 2, padding, padding * 2, padding);
    auto* fields = new QFormLayout;
    title_ = new QLineEdit(QString::fromStdString(form_.command.title), this);
    title_->setObjectName(QStringLiteral("libraryEditorTitle"));
    // textEdited reports the user's edits only, not text set by code.
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) {
        form_.command.title = text.toStdString();
        updateSave();
    });
    fields->addRow(tr("Title"), title_);
    titleProblem_ = new QLabel(this);
    titleProblem_->setObjectName(QStringLiteral("libraryEditorTitleProblem"));
    // Plain text keeps any markup characters in the sentence visible instead of interpreting them.
    titleProblem_->setTextFormat(Qt::PlainText);
    titleProblem_->setWordWrap(true);
    titleProblem_->setStyleSheet(QStringLiteral("color: red;"));
    fields->addRow(QString(), titleProblem_);

    template_ = new QPlainTextEdit(QString::fromStdString(form_.command.commandTemplate), this);
    template_->setObjectName(QStringLiteral("libraryEditorTemplate"));
    // Set before the height, which is computed from this font's line spacing.
    template_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    template_->setFixedHeight(linesHeight(*template_, templateLines));
    // textChanged carries no text, so the handler reads the whole document back. Unlike textEdited
    // it also fires for changes made by code.
    connect(template_, &QPlainTextEdit::textChanged, this, [this] {
        form_.command.commandTemplate = template_->toPlainText().toStdString();
        updateSave();
    });
    fields->addRow(tr("Command"), template_);
    auto* hint =
        new QLabel(tr("Use {{name}} or {{name:default}} for values asked when inserting."), this);
    hint->setForegroundRole(QPalette::PlaceholderText);
    QFont caption = hint->font();
    caption.setPointSizeF(caption.pointSizeF() - 2);
    hint->setFont(caption);
    fields->addRow(QString(), hint);

    // The abbreviation goes into the form without calling updateSave(), and so do the tags and
    // notes. If Save ever comes to depend on one of them, its handler must refresh the button as
    // well.
    auto* abbreviation = new QLineEdit(QString::fromStdString(form_.abbreviation), this);
    abbreviation->setObjectName(QStringLiteral("libraryEditorAbbreviation"));
    connect(abbreviation, &QLineEdit::textEdited, this,
            [this](const QString& text) { form_.abbreviation = text.toStdString(); });
    fields->addRow(tr("Abbreviation (optional)"), abbreviation);
    // The form holds the tags as the one string that was typed, commas included.
    auto* tags = new QLineEdit(QString::fromStdString(form_.tags), this);
    tags->setObjectName(QStringLiteral("libraryEditorTags"));
    connect(tags, &QLineEdit::textEdited, this,
            [this](const QString& text) { form_.tags = text.toStdString(); });
    fields->addRow(tr("Tags, comma-separated"), tags);
    auto* notes = new QPlainTextEdit(QString::fromStdString(form_.command.details), this);
    notes->setFixedHeight(linesHeight(*notes, notesLines));
    // The handler captures the widget itself because no member keeps it; both are children of this
    // editor and go away with it.
    connect(notes, &QPlainTextEdit::textChanged, this,
            [this, notes] { form_.command.details = notes->toPlainText().toStdString(); });
    fields->addRow(tr("Notes"), notes);
    column->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, [this] { view_.cancelEditing(); });
    save_ = new QPushButton(tr("Save"), this);
    save_->setObjectName(QStringLiteral("libraryEditorSave"));
    connect(save_, &QPushButton::clicked, this, &LibraryCommandEditor::save);
    // Plain Return has to stay a line break in the template and the notes, so saving from the
    // keyboard needs Ctrl. The shortcuts call save() directly and do not pass through the button,
    // so its disabled state does not stop them.
    for (const auto& key : {QKeySequence(Qt::CTRL | Qt::Key_Return),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return)}) {
        auto* shortcut = new QShortcut(key, this);
        // Active only while the keyboard focus is in this editor or one of its children, so the
        // same keys elsewhere in the window are left alone.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &LibraryCommandEditor::save);
    }
    buttons->addWidget(cancel);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    column->addStretch(1);
    // Sets the button and the title's problem line for the initial command; it needs save_ and
    // titleProblem_ to exist, hence its place at the end.
    updateSave();
}

// Called after each edit of the title or the template. The problem label is hidden when there is
// no problem, so it leaves no empty line under the title.
void LibraryCommandEditor::updateSave() {
    save_->setEnabled(form_.canSave());
    const auto problem = form_.titleProblem();
    titleProblem_->setText(problem ? QString::fromStdString(*problem) : QString());
    titleProblem_->setVisible(problem.has_value());
}

void LibraryCommandEditor::save() {
    // Repeats the button's condition because the shortcuts, and callers from outside, get here
    // even when the button is disabled.
    if (!form_.canSave()) return;
    view_.saveEditedCommand(form_.built());
}

void LibraryCommandEditor::focusFirstField() {
    title_->setFocus();
}

}  // namespace Ombry
