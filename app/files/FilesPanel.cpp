// The Files panel: opening, following, closing, previews, the upload chooser and the menu item.
#include "app/files/FilesPanel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "app/files/FilesDesktop.h"
#include "app/files/FilesPaneDescription.h"
#include "app/files/FilesPreviewWindow.h"
#include "app/files/FilesView.h"
#include "app/files/FilesWindow.h"
#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"
#include "platform/defaults/UserDefaults.h"

namespace Ombry {

namespace {

// On the screen it lies on, whole: beside a wide terminal window the panel hung off the screen's
// edge, its menus opened out of sight and took the keys until Escape.
void keepOnScreen(QWidget& window) {
    // The window belongs to the screen under its centre. If the centre is on none, the primary
    // screen is used, and without any screen the window stays where it is.
    QScreen* screen = QGuiApplication::screenAt(window.geometry().center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    // clamp requires its upper bound not to be below the lower one, which the inner maximum
    // ensures. On a screen from 0 to 999 a window 1200 wide would give a negative bound; it
    // becomes 0 and the window starts at the left edge.
    const int x = std::clamp(
        window.x(), room.left(),
        std::max(room.left(), room.right() - FilesPanel::frameAllowance - window.width()));
    const int y = std::clamp(
        window.y(), room.top(),
        std::max(room.top(), room.bottom() - FilesPanel::frameAllowance - window.height()));
    window.move(x, y);
}

}  // namespace

using OmbryLibrary::FileRow;
using OmbryLibrary::FilesModel;

namespace {

QString menuText(const char* text) {
    return QCoreApplication::translate("Menu", text);
}

// Returns at once with the dialog open. The callback runs only when files are accepted, not after
// a cancel, and the dialog deletes itself on closing, so the returned pointer is good only until
// then.
QWidget* chooseWithDialog(QWidget* parent, const QString& title, const QString& message,
                          std::function<void(QStringList)> chosen) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, menuText("Upload"));
    dialog->setLabelText(QFileDialog::LookIn, message);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [chosen = std::move(chosen)](const QStringList& files) { chosen(files); });
    dialog->open();
    return dialog;
}

}  // namespace

FilesPanel::~FilesPanel() {
    // Kept aside because windowClosed clears the member and only schedules the deletion. The
    // window has to go now: its actions, its timer and its close handler hold a plain pointer to
    // this panel.
    QPointer<FilesWindow> window = window_;
    windowClosed();
    delete window.data();
}

bool FilesPanel::isVisible() const {
    return window_ && window_->isVisible();
}

FilesDesktop FilesPanel::desktopCalls() {
    // The calls may be kept by a model or preview window that outlives the panel; afterwards they
    // do nothing, or report no folder. The hooks are read at each call rather than copied here.
    const QPointer<FilesPanel> panel(this);
    return {[panel](const std::string& path) {
                if (panel) panel->hooks_.desktop.openFile(path);
            },
            [panel](const std::string& path, bool isFile) {
                if (panel) panel->hooks_.desktop.showInFileManager(path, isFile);
            },
            [panel]() -> std::optional<std::string> {
                if (!panel) return std::nullopt;
                return panel->hooks_.desktop.downloadsFolder();
            },
            [panel] {
                if (panel) panel->hooks_.desktop.beep();
            }};
}

std::shared_ptr<FilesModel> FilesPanel::makeModel() {
    FilesModel::Dependencies dependencies;
    // Queued even when called from the main thread, so the work never runs inside the caller's own
    // stack.
    dependencies.mainQueue = [](std::function<void()> work) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work),
                                  Qt::QueuedConnection);
    };
    dependencies.home = QDir::homePath().toStdString();
    auto desktop = desktopCalls();
    dependencies.openFile = std::move(desktop.openFile);
    dependencies.beep = std::move(desktop.beep);
    dependencies.downloadsFolder = std::move(desktop.downloadsFolder);
    // Comes last, so that the hook can replace any of the dependencies set above.
    if (hooks_.adjustModel) hooks_.adjustModel(dependencies);
    return FilesModel::make(std::move(dependencies));
}

void FilesPanel::show() {
    // An existing window, hidden or behind others, is reused with its model and view; a new one is
    // built only after windowClosed has cleared the member.
    if (window_) {
        window_->show();
        window_->raise();
        syncWithFocusedPane();
        return;
    }
    build();
}

// The order matters: the view needs the model and the window, the minimum size needs the view, and
// the window is placed before it is first shown.
void FilesPanel::build() {
    model_ = makeModel();
    auto defaults = hooks_.defaults ? hooks_.defaults : OmbryDefaults::UserDefaults::standard();
    window_ = new FilesWindow(std::move(defaults), QString::fromLatin1(frameAutosaveName));
    window_->setWindowTitle(tr("Files"));
    window_->resize(initialWidth, initialHeight);
    FilesView::Actions actions;
    // The view and the timer belong to the window, which goes with the panel.
    actions.focusedPane = [this] { return focusedPane(); };
    actions.quickLook = [this](std::vector<FileRow> rows) { quickLook(std::move(rows)); };
    actions.chooseUpload = [this] { chooseUpload(); };
    actions.showInFileManager = desktopCalls().showInFileManager;
    view_ = new FilesView(model_, std::move(actions), window_);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    window_->setMinimumSize(view_->minimumSize());
    // The model is shared and may outlast the view, so the observer holds a guarded pointer.
    model_->setObserver([view = QPointer<FilesView>(view_)] {
        if (view) view->refresh();
    });
    window_->onClose = [this] { windowClosed(); };
    place();
    window_->show();
    // Fills the list at once instead of waiting for the first tick of the timer.
    syncWithFocusedPane();

    // Focus is followed by polling: each tick describes the focused pane afresh and hands it to
    // the model. As a child of the window the timer cannot outlive it.
    timer_ = new QTimer(window_);
    timer_->setInterval(followIntervalMilliseconds);
    connect(timer_, &QTimer::timeout, window_, [this] { syncWithFocusedPane(); });
    timer_->start();
}

void FilesPanel::place() {
    if (const auto saved = window_->savedFrame()) {
        window_->resize(saved->size());
        window_->move(saved->topLeft());  // the frame's corner, as it was saved
    } else {
        // The corner is the position used when no terminal window is found. Otherwise the panel
        // goes to the right of the terminal's frame: with the frame at x 100 and 800 wide, it
        // starts at 900 plus the gap.
        window_->move(0, 0);
        auto* terminal = currentTerminalWindow();
        if (terminal && terminal->contentWidget()) {
            const QRect frame = terminal->contentWidget()->window()->frameGeometry();
            window_->move(frame.x() + frame.width() + placementGap, frame.y());
        }
    }
    // Applies to a saved position too, since the screens may have changed since it was stored.
    keepOnScreen(*window_);
}

void FilesPanel::toggle() {
    if (isVisible())
        window_->close();
    else
        show();
}

// Undoes build, and may run twice, from the window's close and from the destructor: each part is
// checked and then cleared, so the second run finds nothing to do.
void FilesPanel::windowClosed() {
    if (timer_) {
        timer_->stop();
        timer_->deleteLater();
        timer_ = nullptr;
    }
    if (model_) {
        // The observer is removed first, so that closing the model cannot refresh a view that is
        // about to go.
        model_->setObserver({});
        model_->close();
    }
    model_.reset();
    // Only forgotten here; the view is a child of the window and is deleted with it.
    view_ = nullptr;
    if (preview_) preview_->close();
    // Deferred, because this can be called from the window's own close handler, which must still
    // return into a living object.
    if (window_) window_->deleteLater();
    window_ = nullptr;
}

void FilesPanel::syncWithFocusedPane() {
    if (!model_) return;
    PaneView* pane = focusedPane();
    // Without a focused pane, or with one that has no terminal session, the model is told so by an
    // empty value rather than left on the previous pane.
    model_->follow(pane ? filesPaneOf(*pane) : std::nullopt);
}

PaneView* FilesPanel::focusedPane() const {
    // A hook, when set, decides alone, even if it answers null.
    if (hooks_.focusedPane) return hooks_.focusedPane();
    auto* window = currentTerminalWindow();
    return window && window->content() ? window->content()->focused() : nullptr;
}

TerminalWindow* FilesPanel::currentTerminalWindow() const {
    return windows_.keyOrFrontWindow();
}

// Starts an asynchronous chain that gathers the previews' paths before anything is shown. Rows
// beyond the limit are dropped.
void FilesPanel::quickLook(std::vector<FileRow> rows) {
    if (!model_ || !window_ || rows.empty()) return;
    if (rows.size() > quickLookLimit) rows.resize(quickLookLimit);
    // Shared, since the pending callback keeps the request alive between steps; the request refers
    // to the model only weakly and so does not prolong its life.
    auto request = std::make_shared<QuickLookRequest>();
    request->rows = std::move(rows);
    request->model = model_;
    quickLookStep(request);
}

// Each call starts one preview, and its callback calls this again; once the rows are used up the
// gathered paths are shown. With three rows of which the second fails, the window gets the first
// and the third.
void FilesPanel::quickLookStep(const std::shared_ptr<QuickLookRequest>& request) {
    const auto model = request->model.lock();
    if (!model || model != model_) return;  // the panel closed or reopened meanwhile
    if (request->next < request->rows.size()) {
        // One copy at a time, in list order.
        const FileRow row = request->rows[request->next++];
        model->previewURL(row, [panel = QPointer<FilesPanel>(this),
                                request](std::optional<std::string> path) {
            // A row without a preview is skipped and does not end the chain.
            if (path) request->paths.push_back(*path);
            if (panel) panel->quickLookStep(request);
        });
        return;
    }
    // If no row gave a path, no window opens and one already open keeps its items.
    if (request->paths.empty()) return;
    // An open preview window is filled anew instead of a second one being added.
    if (!preview_) {
        preview_ = new FilesPreviewWindow(desktopCalls().openFile);
        preview_->setAttribute(Qt::WA_DeleteOnClose);
    }
    preview_->setItems(request->paths);
    preview_->show();
    preview_->raise();
    preview_->activateWindow();
}

void FilesPanel::chooseUpload() {
    // A chooser that is still open blocks another one.
    if (!model_ || !window_ || chooser_) return;
    // This copy fixes the target: the panel may follow another pane while the chooser is open, yet
    // the files go to the folder named in its message.
    const auto location = model_->location();
    if (location.kind != FilesModel::Location::Kind::remote) return;
    const QString message =
        menuText("Upload to %1")
            .arg(QString::fromStdString(location.plan->label + ":" + location.path));
    auto chooser = hooks_.chooseFiles ? hooks_.chooseFiles : chooseWithDialog;
    chooser_ = chooser(window_, menuText("Upload Files\u2026"), message,
                       [panel = QPointer<FilesPanel>(this), weak = std::weak_ptr<FilesModel>(model_),
                        location](QStringList files) {
                           const auto model = weak.lock();
                           // If the panel was closed, or closed and reopened with a new model, the
                           // choice is dropped without an upload.
                           if (!panel || !model || model != panel->model()) return;
                           std::vector<std::string> paths;
                           for (const auto& file : files) paths.push_back(file.toStdString());
                           model->upload(paths, location);
                       });
}

bool FilesPanel::respondsTo(std::string_view action) const {
    return action == toggleAction;
}

// The action's name is not looked at, because respondsTo admits just one; the check mark shows
// whether the panel is visible.
MenuItemState FilesPanel::validate(std::string_view) {
    MenuItemState state;
    state.checked = isVisible();
    return state;
}

void FilesPanel::perform(std::string_view action, int) {
    if (action == toggleAction) toggle();
}

}  // namespace Ombry
