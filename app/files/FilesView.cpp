// The Files panel's content: header, list or empty state, error overlay, transfers, menus.
#include "app/files/FilesView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "OmbryLibrary/files/SafeLocalName.h"
#include "OmbryLibrary/sftp/TransferItem.h"
#include "app/files/FileListView.h"
#include "app/files/FilesPaneDescription.h"
#include "app/files/PaneFilesPrompt.h"
#include "app/files/TransfersView.h"
#include "app/pane/PaneView.h"
#include "app/widgets/ElidedLabel.h"

namespace Ombry {

using OmbryLibrary::FileRow;
using Kind = OmbryLibrary::FilesModel::Location::Kind;

namespace {

QString localized(const char* text) {
    // Looked up under the context "Files", not under the class name as tr() would do. A text moved
    // between this helper and menuText, which uses "Menu", needs its translation under the other
    // context.
    return QCoreApplication::translate("Files", text);
}

QString menuText(const char* text) {
    return QCoreApplication::translate("Menu", text);
}

QFrame* separatorLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The theme's icon, else the style's, else the fallback text.
QToolButton* headerButton(QWidget* parent, const char* theme,
                          std::optional<QStyle::StandardPixmap> fallback,
                          const QString& fallbackText, const QString& tooltip) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // The icon is null when the theme has none of that name. The follow button, for example,
    // passes no style icon and then shows the word "Follow".
    const QIcon icon = QIcon::fromTheme(theme);
    if (!icon.isNull())
        button->setIcon(icon);
    else if (fallback)
        button->setIcon(parent->style()->standardIcon(*fallback));
    else
        button->setText(fallbackText);
    button->setToolTip(tooltip);
    // A button with only an icon has no text for a screen reader to speak, so the tool tip serves
    // as its name.
    button->setAccessibleName(tooltip);
    return button;
}

}  // namespace

// Creates all widgets and connects them to the model and the actions; what they show comes from
// refresh(), which therefore runs last, when each widget it touches exists.
FilesView::FilesView(std::shared_ptr<OmbryLibrary::FilesModel> model, Actions actions,
                     QWidget* parent)
    : QWidget(parent), model_(std::move(model)), actions_(std::move(actions)) {
    setMinimumSize(minimumWidth, minimumHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 8, 8, 8);
    header->setSpacing(6);
    up_ = headerButton(this, "go-up", QStyle::SP_FileDialogToParent, {},
                       localized("Enclosing folder"));
    up_->setObjectName("enclosingFolder");
    connect(up_, &QToolButton::clicked, this, [this] { model_->openEnclosingFolder(); });
    // One line, elided in its middle so both the start of the path and the folder itself stay;
    // it gives way to the buttons. The whole path is its tool tip and what Copy Path copies.
    title_ = new ElidedLabel(QString(), Qt::ElideMiddle, this);
    title_->setObjectName("filesTitle");
    // Ignored makes the layout disregard the title's own width, so a long path cannot force the
    // panel wider; the stretch of 1 given below hands it the room the buttons leave.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copyTitle = new QAction(localized("Copy Path"), title_);
    connect(copyTitle, &QAction::triggered, this,
            [this] { QApplication::clipboard()->setText(title_->text()); });
    title_->addAction(copyTitle);
    QFont titleFont = title_->font();
    titleFont.setWeight(QFont::Medium);
    title_->setFont(titleFont);
    busy_ = new QProgressBar(this);
    // An empty range turns the bar into a moving busy indicator without a percentage.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setMaximumSize(24, 8);
    follow_ = headerButton(this, "insert-link", std::nullopt, localized("Follow"),
                           localized("Follow the focused pane's directory"));
    follow_->setObjectName("followPane");
    follow_->setCheckable(true);
    // Switching on also follows the focused pane right away rather than at the next call to
    // follow. The signal fires for changes made in code too, which is why refresh() blocks it.
    connect(follow_, &QToolButton::toggled, this, [this](bool on) {
        model_->setFollowPane(on);
        // The hooks in actions_ may be empty, and calling an empty std::function throws, so each
        // use in this class tests it first.
        if (!on || !actions_.focusedPane) return;
        if (auto* pane = actions_.focusedPane()) model_->follow(filesPaneOf(*pane));
    });
    menuButton_ =
        headerButton(this, "open-menu", std::nullopt, QStringLiteral("\u22EF"), localized("More"));
    menuButton_->setObjectName("filesMenu");
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menu_ = new QMenu(this);
    // Rebuilt at each opening, because the entries depend on the kind of folder shown and on the
    // hidden files setting at that moment.
    connect(menu_, &QMenu::aboutToShow, this, &FilesView::buildHeaderMenu);
    menuButton_->setMenu(menu_);
    header->addWidget(up_);
    header->addWidget(title_, 1);
    header->addWidget(busy_);
    header->addWidget(follow_);
    header->addWidget(menuButton_);
    layout->addLayout(header);
    layout->addWidget(separatorLine(this));

    content_ = new QStackedWidget(this);
    list_ = new FileListView(model_, content_);
    list_->onSpace = [this] {
        if (actions_.quickLook) actions_.quickLook(selectedRows());
    };
    list_->onOpen = [this](const FileRow& row) { model_->open(row); };
    list_->onContextMenu = [this](const FileRow& row, QPoint at) {
        QMenu* menu = contextMenu(row);
        // popup() returns while the menu is still open, so it cannot be deleted here; as its
        // owner, this handler has it delete itself on closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    };
    list_->onDrop = [this](std::vector<std::string> paths) { takeDrop(std::move(paths)); };
    // A child of the list but in no layout, so it can lie over the rows; placeOverlay() has to
    // position it by hand.
    overlay_ = new QLabel(list_);
    overlay_->setObjectName("filesError");
    // Messages and paths may contain characters that look like markup; plain text shows them
    // literally.
    overlay_->setTextFormat(Qt::PlainText);
    overlay_->setWordWrap(true);
    overlay_->setMargin(6);
    QPalette red = overlay_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    overlay_->setPalette(red);
    QFont caption = overlay_->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    overlay_->setFont(caption);

    empty_ = new QWidget(content_);
    empty_->setObjectName("filesEmpty");
    auto* emptyLayout = new QVBoxLayout(empty_);
    auto* emptyIcon = new QLabel(empty_);
    emptyIcon->setPixmap(
        QIcon::fromTheme("folder", style()->standardIcon(QStyle::SP_DirIcon)).pixmap(32, 32));
    emptyIcon->setAlignment(Qt::AlignCenter);
    auto* emptyTitle = new QLabel(localized("Files"), empty_);
    emptyTitle->setAlignment(Qt::AlignCenter);
    QFont bold = emptyTitle->font();
    bold.setBold(true);
    emptyTitle->setFont(bold);
    emptyText_ = new QLabel(empty_);
    emptyText_->setTextFormat(Qt::PlainText);
    emptyText_->setWordWrap(true);
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setForegroundRole(QPalette::PlaceholderText);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(emptyIcon);
    emptyLayout->addWidget(emptyTitle);
    emptyLayout->addWidget(emptyText_);
    emptyLayout->addStretch(1);
    content_->addWidget(list_);
    content_->addWidget(empty_);
    layout->addWidget(content_, 1);

    transfersSection_ = new QWidget(this);
    auto* transfersLayout = new QVBoxLayout(transfersSection_);
    transfersLayout->setContentsMargins(0, 0, 0, 0);
    transfersLayout->setSpacing(0);
    transfersLayout->addWidget(separatorLine(transfersSection_));
    transfers_ = new TransfersView(model_, actions_.showInFileManager, transfersSection_);
    transfersLayout->addWidget(transfers_);
    layout->addWidget(transfersSection_);
    refresh();
}

// Carries state one way, from the model to the widgets. It has to run after a model change for the
// header, the notices and the visibility of the transfers to match it.
void FilesView::refresh() {
    const auto& location = model_->location();
    up_->setEnabled(location.kind != Kind::unavailable);
    const QString title = QString::fromStdString(OmbryLibrary::displayedName(model_->title()));
    if (title_->text() != title) {
        title_->setText(title);
        title_->setToolTip(title);
    }
    busy_->setVisible(model_->loading());
    {
        // Without the blocker, setChecked() would emit toggled, and its handler would call back
        // into the model, and perhaps follow a pane, in the middle of the refresh.
        const QSignalBlocker quiet(follow_);
        follow_->setChecked(model_->followPane());
    }
    const auto& error = model_->error();
    // A folder that cannot be browsed says why, also before the first listing said it.
    const auto notice =
        error
            ? error
            : (location.kind == Kind::unavailable ? std::optional(location.message) : std::nullopt);
    // The empty page needs both a notice and no rows. An error with five rows keeps the list and
    // adds the overlay; a readable folder with nothing in it has no notice and shows an empty
    // list.
    const bool emptyWithError = notice && model_->rows().empty();
    emptyText_->setText(notice ? QString::fromStdString(*notice) : QString());
    content_->setCurrentWidget(emptyWithError ? empty_ : static_cast<QWidget*>(list_));
    overlay_->setText(error ? QString::fromStdString(*error) : QString());
    // Hidden when the empty page already shows the same error. The message of an unavailable
    // location is not an error and never appears in the overlay.
    overlay_->setVisible(error && !emptyWithError);
    // Must follow setText(), since the height of the wrapped text depends on the message.
    placeOverlay();
    list_->refresh();
    // Hides the whole section, so the separator line above the transfers goes with them.
    transfersSection_->setVisible(!model_->transferItems().empty());
    transfers_->refresh();
}

void FilesView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the overlay, so a new size would leave it at its old place and width.
    placeOverlay();
}

void FilesView::placeOverlay() {
    const int width = list_->width();
    // The height the wrapped text needs at the list's full width, which sets the overlay against
    // the bottom edge: in a list 400 high, a text needing 40 starts at 360.
    const int height = overlay_->heightForWidth(width);
    overlay_->setGeometry(0, list_->height() - height, width, height);
    overlay_->raise();
}

std::vector<FileRow> FilesView::selectedRows() const {
    std::vector<FileRow> rows;
    // Goes through the visible rows rather than the selection, which gives the order on screen and
    // leaves out a selected path that is no longer visible.
    for (const auto& row : model_->visibleRows())
        if (model_->selection().contains(row.path)) rows.push_back(row);
    return rows;
}

QMenu* FilesView::headerMenu() {
    // aboutToShow fires only when the menu pops up, so a caller that just wants its entries needs
    // them built here.
    buildHeaderMenu();
    return menu_;
}

void FilesView::buildHeaderMenu() {
    // Clearing deletes the actions the menu owns, so a pointer to an entry must not be kept from
    // one build to the next.
    menu_->clear();
    const auto& location = model_->location();
    // Upload is offered for a remote folder and the file manager for a local one; an unavailable
    // location gets only the entries between them.
    if (location.kind == Kind::remote) {
        menu_->addAction(menuText("Upload Files\u2026"), this, [this] {
            if (actions_.chooseUpload) actions_.chooseUpload();
        });
        menu_->addSeparator();
    }
    auto* hidden = menu_->addAction(localized("Show Hidden Files"));
    hidden->setCheckable(true);
    // Set before the connection below, so that showing the present state does not call
    // setShowHidden().
    hidden->setChecked(model_->showHidden());
    connect(hidden, &QAction::toggled, this, [this](bool on) { model_->setShowHidden(on); });
    menu_->addAction(localized("Type cd to This Folder"), this, [this] {
        // The pane is asked for when the entry is chosen, not when the menu is built. The prompt
        // object lives only for this call, and without a focused pane the model receives null
        // instead of it.
        PaneView* focused = actions_.focusedPane ? actions_.focusedPane() : nullptr;
        PaneFilesPrompt pane(focused);
        model_->typeCD(focused ? &pane : nullptr);
    });
    menu_->addAction(localized("Refresh"), this, [this] { model_->reload(false); });
    if (location.kind == Kind::local)
        menu_->addAction(localized("Show in File Manager"), this, [this, path = location.path] {
            if (actions_.showInFileManager) actions_.showInFileManager(path, false);
        });
}

// The handlers keep their own copy of the row, since the list can refresh while the menu is open
// and the reference may not last.
QMenu* FilesView::contextMenu(const FileRow& row) {
    auto* menu = new QMenu(this);
    const auto kind = model_->location().kind;
    // Previews just the row under the menu, even when several are selected; the Space key in the
    // list previews the selection.
    menu->addAction(localized("Quick Look"), this, [this, row] {
        if (actions_.quickLook) actions_.quickLook({row});
    });
    menu->addAction(localized("Open"), this, [this, row] { model_->open(row); });
    if (kind == Kind::remote)
        menu->addAction(localized("Download to Downloads"), this, [this, row] {
            // A click on a selected row takes the whole selection, a click elsewhere that row
            // alone. With a, b and c selected, the menu on b downloads all three and the menu on d
            // only d. The selection is read when the entry is chosen.
            model_->download(model_->selection().contains(row.path) ? selectedRows()
                                                                    : std::vector{row});
        });
    menu->addAction(localized("Insert Path in Terminal"), this, [this, row] { insertPath(row); });
    menu->addAction(localized("Copy Path"), this, [path = row.path] {
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(QString::fromStdString(path));
    });
    if (kind == Kind::local)
        menu->addAction(localized("Show in File Manager"), this, [this, path = row.path] {
            if (actions_.showInFileManager) actions_.showInFileManager(path, true);
        });
    return menu;
}

void FilesView::insertPath(const FileRow& row) {
    PaneView* pane = actions_.focusedPane ? actions_.focusedPane() : nullptr;
    // With no focused pane there is no prompt to insert into, and the request is dropped silently.
    if (!pane) return;
    PaneFilesPrompt prompt(pane);
    OmbryLibrary::FilesModel::insertPath(row, &prompt);
}

void FilesView::takeDrop(std::vector<std::string> paths) {
    // The folder shown at the drop, even when the panel moves on before the copy ends.
    model_->upload(paths, model_->location());
}

}  // namespace Ombry
