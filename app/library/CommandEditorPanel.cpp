// The command-line editor panel: the window, opening, closing, the edit limit and putting back.
#include "app/library/CommandEditorPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QToolButton>
#include <QVBoxLayout>

#include "OmbryLibrary/editor/CommandFolderWatch.h"
#include "app/library/CommandLineTextEdit.h"
#include "app/library/ShellHighlightPainter.h"
#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"
#include "app/window/WindowLayoutActions.h"

namespace Ombry {
namespace {

QString localized(const char* english) {
    return QCoreApplication::translate("CommandEditor", english);
}

QLabel* smallLabel(const QString& text, double grey, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(11);
    label->setFont(font);
    // A negative grey keeps the inherited colour, as the status label asks with -1.
    if (grey >= 0) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText,
                         QColor::fromRgbF(float(grey), float(grey), float(grey)));
        label->setPalette(palette);
    }
    return label;
}

void showModalAlert(const QString& message) {
    QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok);
    box.exec();
}

}  // namespace

// As a tool window with a parent, the panel is also destroyed with that parent, so the controller
// holds it in a QPointer.
EditorPanel::EditorPanel(QWidget* parent) : QWidget(parent, Qt::Tool) {}

void EditorPanel::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad carries KeypadModifier, which would fail the exact comparison below;
    // without it, Ctrl+Shift+Enter works from either key.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && onCancel) {
        onCancel();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && onApply) {
        onApply();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EditorPanel::closeEvent(QCloseEvent* event) {
    // The window never closes by itself: the title bar's close button takes the same path as
    // Cancel, and the controller hides and deletes the panel.
    event->ignore();
    if (onCancel) onCancel();
}

CommandEditorPanel::CommandEditorPanel()
    : modalAlert(showModalAlert), conflictAlert([](QWidget* parent) {
          QMessageBox box(QMessageBox::Warning, localized(Texts::conflictMessage),
                          localized(Texts::conflictMessage), QMessageBox::NoButton, parent);
          box.setInformativeText(localized(Texts::conflictInformation));
          auto* keep = box.addButton(localized(Texts::keepMine), QMessageBox::RejectRole);
          auto* use = box.addButton(localized(Texts::useExternal), QMessageBox::AcceptRole);
          // Return keeps the local edits, so replacing them takes a deliberate choice.
          box.setDefaultButton(keep);
          box.exec();
          // Any other way out of the alert, Escape included, counts as keeping the edits.
          return box.clickedButton() == use;
      }) {}

CommandEditorPanel::~CommandEditorPanel() {
    modalAlert = [](const QString&) {};  // nobody is left to read it
    resetExternal();
    // Null if the parent window has already destroyed the panel, in which case delete does
    // nothing.
    delete panel_.data();
}

std::string CommandEditorPanel::normalized(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        // Skips a CR only when an LF follows. "ls\r\npwd\r\n\n" becomes "ls\npwd\n\n" here and
        // "ls\npwd" once the loop below has removed the trailing line feeds; text of nothing but
        // line feeds ends up empty.
        if (text[index] == '\r' && index + 1 < text.size() && text[index + 1] == '\n') continue;
        out.push_back(text[index]);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string CommandEditorPanel::currentText() const {
    return textView_ ? textView_->toPlainText().toStdString() : std::string();
}

void CommandEditorPanel::setStatus(const QString& text) {
    if (status_) status_->setText(text);
}

void CommandEditorPanel::refuseEdit() {
    setStatus(localized(Texts::editLimit));
    QApplication::beep();
}

void CommandEditorPanel::highlight() {
    if (textView_) ShellHighlightPainter::apply(*textView_);
}

void CommandEditorPanel::show(const std::string& commandLine, PaneView& pane) {
    // Counted in bytes, and a line of exactly maximumBytes is accepted. The test comes before
    // anything is reset, so a refusal leaves a panel that is already open, and its external file,
    // untouched.
    if (commandLine.size() > maximumBytes) {
        modalAlert(localized(Texts::tooLarge));
        return;
    }
    // The external state goes before the old panel, so that a save meant for the old text cannot
    // reach the new one.
    resetExternal();
    forgetPanel();
    QWidget* window = pane.window();
    // A pane that is its own top-level widget has no window around it to attach the panel to. The
    // previous panel is closed by now all the same.
    if (!window || window == &pane) return;
    pane_ = &pane;
    // Kept apart from the pane, so that close can still give focus to the window when the pane has
    // gone.
    window_ = WindowLayoutActions::windowOfPane(&pane);
    build(commandLine, window);
}

void CommandEditorPanel::build(const std::string& commandLine, QWidget* window) {
    auto* panel = new EditorPanel(window);
    panel->setAttribute(Qt::WA_DeleteOnClose, false);
    panel->setWindowTitle(localized(Texts::title));
    panel->resize(width, height);
    panel->setMinimumSize(420, 180);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.07f, 0.09f, 0.13f));
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(0.92f, 0.92f, 0.92f));
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
    panel->onCancel = [this] { close(); };
    panel->onApply = [this] { putBack(); };

    auto* text = new CommandLineTextEdit(maximumBytes, panel);
    text->setAccessibleName(localized("Command line"));
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Set before textChanged is connected, so the first highlighting is the explicit call further
    // down. setPlainText also resets the undo history: undo cannot go back past the command the
    // panel opened with.
    text->setPlainText(QString::fromStdString(commandLine));
    QPalette textPalette = text->palette();
    textPalette.setColor(QPalette::Base, QColor::fromRgbF(0.05f, 0.06f, 0.09f));
    text->setPalette(textPalette);
    text->document()->setDocumentMargin(10);
    text->onRefused = [this] { refuseEdit(); };
    QObject::connect(text, &QPlainTextEdit::textChanged, this, [this] { highlight(); });

    auto* hint = smallLabel(localized(Texts::hint), 0.55, panel);
    auto* status = smallLabel(QString(), -1, panel);
    status->setWordWrap(true);
    status->setAccessibleName(localized("External editor status"));
    auto* reload = new QPushButton(localized("Load External Save…"), panel);
    reload->setToolTip(
        localized("Read the external file again; confirm before replacing local edits."));
    QObject::connect(reload, &QPushButton::clicked, this, [this] { reloadExternally(); });

    auto* editors = new QToolButton(panel);
    editors->setText(localized("Open in…"));
    editors->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(editors);
    // Looked up once for each panel built; an editor installed while it is open appears at the
    // next opening.
    const auto found = externalEditors();
    for (const auto& editor : found) {
        auto* action = menu->addAction(editor.icon, editor.name);
        // The id is copied into the lambda because the list is local to this method and gone
        // before the menu is used.
        QObject::connect(action, &QAction::triggered, this,
                         [this, id = editor.desktopId] { openExternally(id); });
    }
    editors->setMenu(menu);
    editors->setEnabled(!found.empty());
    auto* cancel = new QPushButton(localized("Cancel"), panel);
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    auto* apply = new QPushButton(localized("Put Back"), panel);
    apply->setToolTip(
        localized("Replace the command at the prompt (Ctrl+Shift+Return). It is not run."));
    QObject::connect(apply, &QPushButton::clicked, this, [this] { putBack(); });

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    statusRow->addWidget(status, 1);
    statusRow->addWidget(reload);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(8);
    buttonRow->addWidget(editors);
    buttonRow->addStretch(1);
    buttonRow->addWidget(cancel);
    buttonRow->addWidget(apply);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(6);
    stack->setContentsMargins(14, 0, 14, 0);
    stack->addWidget(hint);
    stack->addLayout(statusRow);
    stack->addLayout(buttonRow);
    auto* findBar = new TextFindBar(text, panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 30, 0, 12);
    layout->setSpacing(10);
    layout->addWidget(findBar);
    layout->addWidget(text, 1);
    layout->addLayout(stack);

    panel_ = panel;
    textView_ = text;
    findBar_ = findBar;
    status_ = status;
    putBack_ = apply;
    editorButton_ = editors;
    // Has to follow the assignment of textView_, without which highlight does nothing.
    highlight();

    const QRect parent = window->frameGeometry();
    // Centred across the window and a little below its top. For a frame at (200, 100) that is 1000
    // wide, the centre is 699, so the panel goes to x = 699 - 320 = 379 and y = 100 + 70 = 170.
    panel->move(parent.center().x() - width / 2, parent.top() + topOffset);
    panel->show();
    panel->raise();
    panel->activateWindow();
    text->setFocus();
    text->moveCursor(QTextCursor::End);
}

void CommandEditorPanel::forgetPanel() {
    if (!panel_) return;
    EditorPanel* old = panel_;
    // The members are cleared first, so from here on the controller counts as closed although the
    // widget still exists.
    panel_ = nullptr;
    textView_ = nullptr;
    old->onCancel = nullptr;
    old->hide();
    // Deletion waits for the event loop, because this can run inside the panel's own key handler
    // or a click on one of its buttons.
    old->deleteLater();
}

void CommandEditorPanel::close() {
    // The external state is reset first and focus moves last, once the panel is hidden. With the
    // window gone, the method ends after the cleanup.
    resetExternal();
    forgetPanel();
    TerminalWindow* window = window_;
    if (!window) return;
    window->makeKeyAndOrderFront();
    PaneView* target = pane_;
    // The pane may have been closed during the edit; the window's focused pane then stands in for
    // it.
    if (!target && window->content()) target = window->content()->focused();
    if (target) target->focusSurface();
}

bool CommandEditorPanel::putBack() {
    // With no text to put back, what remains of the state is still cleaned up.
    if (!textView_) {
        close();
        return false;
    }
    const std::string text = currentText();
    if (!pane_) return false;
    // When the pane has gone or refuses the text, the panel stays open with the edits in it, so
    // nothing typed is lost. Normalizing drops the trailing line feeds before the text reaches the
    // prompt.
    if (!pane_->replaceCommandLine(normalized(text))) return false;
    close();
    return true;
}

}  // namespace Ombry
