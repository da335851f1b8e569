/*
 * Runs one editor window from loading a document to answering the commands that wait for it. The
 * constructor converts the file's text for the view and keeps the original as savedText_;
 * fileText() converts it back, and the edit check, saving and drafts all read the text through it.
 * Text changes, encoding changes and saves refresh the status and then schedule recovery work. The
 * buttons, shortcuts and window close lead to finish() unless a save fails or the question is
 * cancelled. finish() sets closing_ and reaches closeNow() either directly or once the recovery
 * draft has been dealt with.
 */
#include "app/editor/TextEditorWindow.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

#include "app/editor/EditorColors.h"
#include "app/editor/EditorDialogs.h"
#include "app/editor/EditorSpelling.h"
#include "app/widgets/LiteralTitle.h"

namespace Ombry {

namespace {

using OmbryLibrary::EditorDocument;
using FailureCase = EditorDocument::Failure::Case;

// The placement of a new window below and right of the one it came from.
constexpr int cascadeOffset = 40;
constexpr QSize initialSize(760, 560);
constexpr QSize smallestSize(420, 240);
constexpr int controlSpacing = 8;
// The room the status keeps for its file name and "Ln, Col" beside the controls on one row.
constexpr int statusKeptWidth = 240;

// An existing file must be writable itself. For a missing one the folder decides, since the file
// would have to be created there: for a new "/a/b.txt" the test is on "/a".
bool mayWrite(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    if (::access(file.constData(), F_OK) == 0) return ::access(file.constData(), W_OK) == 0;
    return ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) == 0;
}

// The path with the home folder shown as "~".
QString shownPath(const QString& path) {
    const QString home = QDir::homePath();
    if (path == home) return QStringLiteral("~");
    // The slash is part of the test so that only whole folder names match. With the home
    // "/home/me", "/home/me/a.txt" becomes "~/a.txt", but "/home/menu/a.txt" stays as it is.
    if (path.startsWith(home + QStringLiteral("/")))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

QString sentenceOf(const std::exception& failure) {
    return QString::fromUtf8(failure.what());
}

}  // namespace

// The initialisers build on each other: kind_ is computed from path_, and the text view takes
// kind_. They run in the order the class declares its members, so that order matters. path and
// document are moved from here, and the body must use path_ and fileDocument_ instead.
TextEditorWindow::TextEditorWindow(QString path, EditorDocument document, EditorWindows& windows,
                                   const EditorWindowServices& services)
    : windows_(&windows),
      path_(std::move(path)),
      fileDocument_(std::move(document)),
      kind_(syntaxKindOf(path_)),
      textView_(new EditorTextView(kind_,
                                   kind_ == SyntaxKind::gitMessage && services.spelling
                                       ? services.spelling->checker()
                                       : nullptr,
                                   this)),
      findBar_(new TextFindBar(textView_, this)),
      // Narrow, the lesser parts give way first; the file name and the line and column stay.
      status_(new PriorityStatusLabel(this)),
      encodingMenu_(new QComboBox(this)),
      closeButton_(new QPushButton(QStringLiteral("Close"), this)),
      saveAndCloseButton_(new QPushButton(this)),
      recoveryToggle_(new QCheckBox(QStringLiteral("Encrypted Recovery"), this)),
      recovery_(services.recovery),
      recoveryScheduler_(
          recovery_ ? std::make_unique<EditorRecoveryScheduler>(
                          EditorRecoveryScheduler::defaultDelay,
                          EditorRecoveryScheduler::waitReadyOn(*recovery_, recoveryClock()),
                          EditorRecoveryScheduler::executeOn(*recovery_), recoveryClock())
                    : nullptr) {
    windows.add(this);
    setWindowTitle(QFileInfo(path_).fileName());
    setWindowFilePath(path_);
    resize(initialSize);
    setMinimumSize(smallestSize);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, EditorColors::background());
    colours.setColor(QPalette::WindowText, QColor::fromRgbF(0.55f, 0.55f, 0.55f));
    setPalette(colours);
    setAutoFillBackground(true);

    const QString fileText = QString::fromStdString(fileDocument_.text());
    const auto style = EditorLineEndings::styleOf(fileText);
    readOnly_ = !mayWrite(path_);
    // No single style means the text can't be converted for the view and back without altering
    // some line ending, so it is shown unconverted and locked. The lf set below is then only a
    // filler, as save() writes nothing for a read-only window.
    if (!style) {
        readOnly_ = true;
        readOnlyReason_ =
            QStringLiteral("mixed line endings or line separators kept exactly: opened read-only");
    }
    lineEndings_ = style.value_or(EditorLineEndings::Style::lf);
    savedText_ = fileText;

    textView_->setPlainText(style ? EditorLineEndings::forView(fileText, *style) : fileText);
    textView_->setReadOnly(readOnly_);
    textView_->setAccessibleName(QStringLiteral("Contents of %1").arg(QFileInfo(path_).fileName()));
    // isEdited() and the window's modified mark rely on this flag, so the freshly loaded text has
    // to count as unmodified. The signals are connected further down, so loading doesn't schedule
    // any recovery work.
    textView_->document()->setModified(false);

    // The entries follow the order of allEncodings, because changeEncoding() uses the menu index
    // to look up the encoding there.
    for (auto encoding : EditorDocument::allEncodings)
        encodingMenu_->addItem(QString::fromUtf8(EditorDocument::rawValue(encoding).data()));
    encodingMenu_->setCurrentText(
        QString::fromUtf8(EditorDocument::rawValue(fileDocument_.encoding()).data()));
    encodingMenu_->setToolTip(
        QStringLiteral("Save encoding (conversion is explicit and lossless)"));
    encodingMenu_->setEnabled(!readOnly_);
    closeButton_->setToolTip(QStringLiteral("Close (Ctrl+W). Asks about unsaved changes."));
    // A bare "&" in the text of a Qt button marks a mnemonic instead of being shown, hence
    // literalTitle().
    saveAndCloseButton_->setText(readOnly_ ? QStringLiteral("Done")
                                           : literalTitle(QStringLiteral("Save & Close")));
    saveAndCloseButton_->setToolTip(QStringLiteral("Ctrl+Return"));
    status_->setTextInteractionFlags(Qt::NoTextInteraction);
    // Shown whole at every width: the status gives way to them.
    recoveryToggle_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    closeButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    saveAndCloseButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    controls_ = new QGridLayout;
    controls_->setHorizontalSpacing(controlSpacing);
    controls_->setVerticalSpacing(controlSpacing);
    controls_->setContentsMargins(12, 8, 12, 8);
    controls_->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(findBar_);
    layout->addWidget(textView_, 1);
    layout->addLayout(controls_);
    arrangeControls();

    recoveryToggle_->setEnabled(!readOnly_ && recovery_);
    // Uses clicked, not toggled: setChecked() doesn't emit clicked, so the code that puts the box
    // back doesn't run toggleRecovery() again.
    connect(recoveryToggle_, &QCheckBox::clicked, this, [this](bool on) { toggleRecovery(on); });
    connect(textView_, &QPlainTextEdit::textChanged, this, [this] {
        refreshStatus();
        scheduleRecovery();
    });
    connect(textView_, &QPlainTextEdit::cursorPositionChanged, this, [this] { refreshStatus(); });
    connect(encodingMenu_, &QComboBox::currentIndexChanged, this,
            [this](int index) { changeEncoding(index); });
    connect(closeButton_, &QPushButton::clicked, this, [this] { closePressed(); });
    connect(saveAndCloseButton_, &QPushButton::clicked, this, [this] { saveAndClose(); });
    // Qt tells the main Return key from the keypad's Enter, so both need a shortcut.
    for (const auto& key :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, [this] { saveAndClose(); });
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
            [this] { save(); });
    connect(new QShortcut(QKeySequence::Close, this), &QShortcut::activated, this,
            [this] { closePressed(); });
    refreshStatus();
}

// A window closed by closeNow() has already left the list, so remove() is then called a second
// time and has to accept a window it no longer holds.
TextEditorWindow::~TextEditorWindow() {
    if (windows_) windows_->remove(this);
}

// toRawText() keeps no-break spaces, which toPlainText() would turn into ordinary ones. It
// separates lines with U+2029, and forFile() gets the file's own style to put in their place.
QString TextEditorWindow::fileText() const {
    return EditorLineEndings::forFile(textView_->document()->toRawText(), lineEndings_);
}

// A pending conversion or a file not yet on disk counts as edited even with untouched text.
// Otherwise the cheap flag is asked first and the full comparison runs only when it is set, so a
// letter typed and then deleted by hand leaves the file unedited.
bool TextEditorWindow::isEdited() const {
    if (conversion_ || fileDocument_.isNew()) return true;
    return textView_->document()->isModified() && fileText() != savedText_;
}

void TextEditorWindow::present(std::optional<std::int64_t> line,
                               std::optional<std::int64_t> column) {
    // Only a hidden window is placed, so one already on screen stays where the user put it.
    if (!isVisible()) {
        if (returnTo_ && returnTo_ != this)
            move(returnTo_->frameGeometry().topLeft() + QPoint(cascadeOffset, cascadeOffset));
        else if (const QScreen* screen = QApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
    textView_->setFocus();
    if (line) {
        // Git messages and rebase lists go back to the top each time they are presented without a
        // line; other files keep their caret.
        goTo(*line, column);
    } else if (kind_ == SyntaxKind::gitMessage || kind_ == SyntaxKind::gitRebase) {
        QTextCursor cursor = textView_->textCursor();
        cursor.setPosition(0);
        textView_->setTextCursor(cursor);
    }
}

void TextEditorWindow::goTo(std::int64_t line, std::optional<std::int64_t> column) {
    // The view holds lines, so line N is block N - 1; columns count UTF-16 units.
    const QTextDocument* document = textView_->document();
    const int blockNumber =
        static_cast<int>(std::clamp<std::int64_t>(line - 1, 0, document->blockCount() - 1));
    const QTextBlock block = document->findBlockByNumber(blockNumber);
    const std::int64_t offset = std::max<std::int64_t>(column.value_or(1) - 1, 0);
    // A block's length includes its separator, so the last caret position is one less. For "abc"
    // the length is 4 and last is 3: column 50 asks for offset 49 and lands at 3, just after the
    // "c".
    const int last = std::max(block.length() - 1, 0);
    QTextCursor cursor = textView_->textCursor();
    cursor.setPosition(block.position() + static_cast<int>(std::min<std::int64_t>(offset, last)));
    textView_->setTextCursor(cursor);
    textView_->ensureCursorVisible();
}

void TextEditorWindow::refreshStatus() {
    // By priority: the file, the cursor and a recovery warning stay; what changed, then the notes
    // give way first.
    constexpr int always = 0, state = 1, note = 2;
    const QTextCursor cursor = textView_->textCursor();
    std::vector<PriorityStatusLabel::Part> parts{{shownPath(path_), always},
                                                 {QStringLiteral("Ln %1, Col %2")
                                                      .arg(cursor.blockNumber() + 1)
                                                      .arg(cursor.positionInBlock() + 1),
                                                  always}};
    if (readOnly_) {
        parts.push_back({readOnlyReason_.isEmpty()
                             ? QStringLiteral("read-only")
                             : QStringLiteral("read-only: ") + readOnlyReason_,
                         state});
    } else {
        // Looks at the modified flag without comparing the text, so "edited" can still show where
        // isEdited() finds the text equal to the saved one.
        const bool edited =
            conversion_ || fileDocument_.isNew() || textView_->document()->isModified();
        if (edited) parts.push_back({QStringLiteral("edited"), state});
        if (!recoveryStatus_.isEmpty())
            parts.push_back({recoveryStatus_, recoveryWarning_ ? always : note});
    }
    if (!waiters_.empty())
        parts.push_back({QStringLiteral("a command is waiting · Ctrl+Return when done"), state});
    status_->setParts(std::move(parts), recoveryToolTip_);
    setWindowModified(!readOnly_ && textView_->document()->isModified());
}

void TextEditorWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeControls();
}

// Chooses one row or two from the controls' size hints. If the hints add up to 440, the controls
// need 440 + 4 × 8 = 472; with 240 for the status and margins of 12 + 12 that makes 736, so a
// width of 760 gets one row and 735 gets two.
void TextEditorWindow::arrangeControls() {
    int controlsWidth = 0;
    for (QWidget* control : std::initializer_list<QWidget*>{recoveryToggle_, encodingMenu_,
                                                            closeButton_, saveAndCloseButton_})
        controlsWidth += control->sizeHint().width() + controlSpacing;
    const QMargins margins = controls_->contentsMargins();
    const bool twoRows =
        statusKeptWidth + controlsWidth + margins.left() + margins.right() > width();
    // Resizing calls this constantly, so nothing is rebuilt while the choice stands. The count
    // test lets the first call through, when the grid is still empty and controlsOnTwoRows_ may
    // already match.
    if (twoRows == controlsOnTwoRows_ && controls_->count() > 0) return;
    controlsOnTwoRows_ = twoRows;
    for (QWidget* control : std::initializer_list<QWidget*>{status_, recoveryToggle_, encodingMenu_,
                                                            closeButton_, saveAndCloseButton_})
        controls_->removeWidget(control);
    if (twoRows) {
        // The status over the whole row but the box; the encoding and the buttons below, to the
        // right, the last one under the box.
        controls_->addWidget(status_, 0, 0, 1, 3);
        controls_->addWidget(recoveryToggle_, 0, 3);
        controls_->addWidget(encodingMenu_, 1, 1);
        controls_->addWidget(closeButton_, 1, 2);
        controls_->addWidget(saveAndCloseButton_, 1, 3, Qt::AlignRight);
    } else {
        controls_->addWidget(status_, 0, 0);
        controls_->addWidget(recoveryToggle_, 0, 1);
        controls_->addWidget(encodingMenu_, 0, 2);
        controls_->addWidget(closeButton_, 0, 3);
        controls_->addWidget(saveAndCloseButton_, 0, 4);
    }
}

void TextEditorWindow::changeEncoding(int index) {
    const auto chosen = EditorDocument::allEncodings.at(static_cast<std::size_t>(index));
    // Picking the file's present encoding clears the conversion, so switching away and back
    // doesn't leave the file counted as edited.
    conversion_ = chosen == fileDocument_.encoding() ? std::nullopt : std::optional(chosen);
    refreshStatus();
    scheduleRecovery();
}

// Returns true for a read-only window, so that callers can go on to close it. The text is taken
// once, which makes savedText_ exactly what was written. After a failure the conversion,
// savedText_ and the modified flag are left as they were.
bool TextEditorWindow::save() {
    if (readOnly_) return true;
    const QString text = fileText();
    try {
        fileDocument_.save(text.toStdString(), conversion_);
    } catch (const EditorDocument::Failure& failure) {
        reportSaveFailure(failure);
        return false;
    }
    // These fields are brought up to date before scheduleRecovery(), which asks isEdited() whether
    // to store the draft or remove it.
    conversion_.reset();
    savedText_ = text;
    everSaved_ = true;
    textView_->document()->setModified(false);
    refreshStatus();
    scheduleRecovery();
    return true;
}

void TextEditorWindow::reportSaveFailure(const EditorDocument::Failure& failure) {
    static const QString keep = QStringLiteral(
        "Your edits are still in the editor. Save them to a new file to keep both versions.");
    QString title;
    QString detail;
    if (failure.failureCase() == FailureCase::changed) {
        title = QStringLiteral("The file changed outside Ombry");
    } else {
        title = QStringLiteral("The file could not be saved");
        detail = sentenceOf(failure) + QStringLiteral(" ");
    }
    // Even if a copy gets written, save() still returns false, so the window stays open with its
    // edits.
    if (dialogs().offerCopy(this, title, detail + keep)) saveCopy();
}

void TextEditorWindow::saveCopy() {
    const QFileInfo file(path_);
    // "notes.txt" is proposed as "notes copy.txt", "Makefile" as "Makefile copy" and "a.tar.gz" as
    // "a.tar copy.gz", since only the last suffix is split off.
    const QString proposed =
        file.suffix().isEmpty()
            ? QStringLiteral("%1 copy").arg(file.completeBaseName())
            : QStringLiteral("%1 copy.%2").arg(file.completeBaseName(), file.suffix());
    const auto destination =
        dialogs().chooseCopy(this, file.absolutePath(), proposed);
    if (!destination) return;
    try {
        // A copy doesn't touch savedText_, conversion_ or everSaved_: the window still belongs to
        // the first file, which remains unsaved.
        fileDocument_.saveCopy(fileText().toStdString(), destination->toStdString(), conversion_);
    } catch (const EditorDocument::Failure& failure) {
        if (failure.failureCase() == FailureCase::fileExists) {
            dialogs().alert(
                this, QStringLiteral("Choose a New File Name"),
                QStringLiteral("“%1” already exists. Save a Copy never replaces an existing file; "
                               "nothing was written.")
                    .arg(QFileInfo(*destination).fileName()));
        } else {
            dialogs().alert(this, QStringLiteral("The copy could not be saved"),
                                           sentenceOf(failure));
        }
        return;
    }
    // Replaces the whole status line, so the message lasts only until the next refreshStatus(),
    // for example when the cursor moves.
    status_->setParts({{QStringLiteral("Copy saved: %1").arg(QFileInfo(*destination).fileName())}},
                      *destination);
}

void TextEditorWindow::saveAndClose() {
    if (closing_) return;
    // An unedited file isn't written again. If the save fails, the window stays open.
    if (isEdited() && !save()) return;
    finish(endResult(Result::unchanged));
}

void TextEditorWindow::closePressed() {
    if (closing_) return;
    // A read-only window closes without a question even when isEdited() is true, as for a new file
    // in a folder that can't be written: there would be no way to save it.
    if (!isEdited() || readOnly_) {
        finish(endResult(Result::unchanged));
        return;
    }
    const QString informative =
        waiters_.empty()
            ? QStringLiteral("Your changes will be lost if you don't save them.")
            : QStringLiteral("The command waiting for this file continues when the window closes.");
    const auto answer = dialogs().askToSave(
        this, QStringLiteral("Save changes to “%1”?").arg(QFileInfo(path_).fileName()),
        informative);
    switch (answer) {
        case EditorDialogs::SaveAnswer::save:
            if (save()) finish(Result::saved);
            return;
        case EditorDialogs::SaveAnswer::cancel:
            return;
        case EditorDialogs::SaveAnswer::dontSave:
            // endResult() reports saved if an earlier save succeeded. Save, type more and choose
            // not to save: the waiting command hears saved, because the file on disk did change.
            finish(endResult(Result::discarded));
            return;
    }
}

void TextEditorWindow::finish(Result result) {
    if (closing_) return;
    // Set before the draft's removal, whose outcome may come later. Until then further close
    // requests are ignored and scheduleRecovery() queues no new draft.
    closing_ = true;
    if (recoveryEnabled_) {
        recoveryScheduler_->cancel();
        closeWithRecovery(result);
        return;
    }
    closeNow(result);
}

void TextEditorWindow::closeNow(Result result) {
    // The list is emptied before the replies are called, so each waiter is answered only once even
    // if a reply leads back here.
    auto waiters = std::exchange(waiters_, {});
    for (const auto& waiter : waiters) waiter(result, std::nullopt);
    if (windows_) windows_->remove(this);
    // closeWithRecovery() clears this before it asks whether to close with the draft kept, so it
    // has to be set again here.
    closing_ = true;
    hide();
    if (returnTo_ && returnTo_->isVisible()) {
        returnTo_->raise();
        returnTo_->activateWindow();
    }
    // This can run inside a signal from one of the window's own buttons or shortcuts, so deletion
    // waits for the event loop.
    deleteLater();
}

// Qt's own close is refused because the user may still cancel and a draft's removal may finish
// later. The window disappears through hide() in closeNow().
void TextEditorWindow::closeEvent(QCloseEvent* event) {
    // The window closes itself once closing is settled.
    event->ignore();
    closePressed();
}

EditorDialogs& TextEditorWindow::dialogs() const {
    return windows_->dialogs();
}

EditorRecoveryDialogs& TextEditorWindow::recoveryDialogs() const {
    return windows_->recoveryDialogs();
}

}  // namespace Ombry
