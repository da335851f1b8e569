// The Files panel's list: rows, selection, keys, drags out and drops in.
#include "app/files/FileListView.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>

#include "OmbryLibrary/files/SafeLocalName.h"
#include "app/files/FileRowAppearance.h"
#include "app/files/RemoteFileMimeData.h"

namespace Ombry {

using OmbryLibrary::FileRow;
using Kind = OmbryLibrary::FilesModel::Location::Kind;

FileListView::FileListView(std::shared_ptr<OmbryLibrary::FilesModel> model, QWidget* parent)
    : QTreeWidget(parent), model_(std::move(model)) {
    setObjectName("fileList");
    setColumnCount(columnCount);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    setTextElideMode(Qt::ElideMiddle);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    // In a scroll area the drop events arrive at the viewport, a widget with its own accept flag.
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    // This policy is what makes Qt emit customContextMenuRequested, used below.
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Otherwise the size column, being last, would take the spare width that is meant for the
    // names.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    header()->setSectionResizeMode(badgeColumn, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(sizeColumn, QHeaderView::ResizeToContents);

    connect(this, &QTreeWidget::itemSelectionChanged, this, &FileListView::selectionFromView);
    // Items carry only their path; the full row is looked up when needed, and nothing is opened
    // when the path is no longer among the shown rows.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        if (const auto row = rowAt(item->data(nameColumn, pathRole).toString()); row && onOpen)
            onOpen(*row);
    });
    // For item views the position is in viewport coordinates, so it fits itemAt as it is and has
    // to be mapped to the screen through the viewport.
    connect(this, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        auto* item = itemAt(at);
        if (!item || !onContextMenu) return;
        if (const auto row = rowAt(item->data(nameColumn, pathRole).toString()))
            onContextMenu(*row, viewport()->mapToGlobal(at));
    });
}

// Searches the rows of the last refresh, not the model's present ones, and returns a copy that
// stays valid when a later refresh replaces them.
std::optional<FileRow> FileListView::rowAt(const QString& path) const {
    const std::string key = path.toStdString();
    for (const auto& row : shownRows_)
        if (row.path == key) return row;
    return std::nullopt;
}

// The pointer holds only until the next rebuild, which deletes the items.
QTreeWidgetItem* FileListView::itemOf(const std::string& path) const {
    for (int index = 0; index < topLevelItemCount(); ++index)
        if (topLevelItem(index)->data(nameColumn, pathRole).toString().toStdString() == path)
            return topLevelItem(index);
    return nullptr;
}

// Works in two steps: the items are rebuilt only if something shown has changed, so an unchanged
// list keeps its items, and then the model's selection is applied in either case, since it can
// change on its own.
void FileListView::refresh() {
    const bool remote = model_->location().kind == Kind::remote;
    auto rows = model_->visibleRows();
    if (rows != shownRows_ || model_->badges() != shownBadges_ || remote != shownRemote_) {
        // Clearing the tree can emit itemSelectionChanged. Without this flag selectionFromView
        // would write the emptied selection back to the model and the user's selection would be
        // lost.
        applyingSelection_ = true;
        clear();
        for (const auto& row : rows) {
            auto* item = new QTreeWidgetItem(this);
            item->setText(nameColumn,
                          QString::fromStdString(OmbryLibrary::displayedName(row.name)));
            item->setData(nameColumn, pathRole, QString::fromStdString(row.path));
            item->setIcon(nameColumn, FileRowAppearance::icon(row, remote, desktopIcons_));
            // Badges are keyed by the entry's name, whereas the selection and the row look-up use
            // its path.
            if (const auto badge = model_->badges().find(row.name);
                badge != model_->badges().end()) {
                item->setText(badgeColumn, FileRowAppearance::badgeLetter(badge->second));
                item->setForeground(badgeColumn, FileRowAppearance::badgeColor(badge->second));
                item->setToolTip(badgeColumn, FileRowAppearance::badgeName(badge->second));
                // The visible text is just a letter, so assistive tools are given the full name.
                item->setData(badgeColumn, Qt::AccessibleTextRole,
                              FileRowAppearance::badgeName(badge->second));
                QFont bold = font();
                bold.setBold(true);
                bold.setStyleHint(QFont::Monospace);
                item->setFont(badgeColumn, bold);
            }
            item->setText(sizeColumn, FileRowAppearance::sizeText(row));
            item->setTextAlignment(sizeColumn, Qt::AlignRight | Qt::AlignVCenter);
            item->setForeground(sizeColumn, palette().color(QPalette::PlaceholderText));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // Without the drag flag a remote folder cannot start a drag; local folders can.
            if (!(remote && row.isDirectory)) flags |= Qt::ItemIsDragEnabled;
            item->setFlags(flags);
        }
        // Moved only after the loop, which still reads the rows. From here on rowAt answers for
        // exactly the items in the tree, and the next refresh compares against these three values.
        shownRows_ = std::move(rows);
        shownBadges_ = model_->badges();
        shownRemote_ = remote;
        applyingSelection_ = false;
    }
    // Rows are set one by one, and each change can emit the signal while the others are still
    // stale; the flag keeps such half-applied states from the model.
    applyingSelection_ = true;
    for (int index = 0; index < topLevelItemCount(); ++index) {
        auto* item = topLevelItem(index);
        item->setSelected(model_->selection().contains(
            item->data(nameColumn, pathRole).toString().toStdString()));
    }
    applyingSelection_ = false;
}

// Replaces the model's whole selection with the paths now selected in the view, and does nothing
// while refresh is itself changing the selection.
void FileListView::selectionFromView() {
    if (applyingSelection_) return;
    std::set<std::string> paths;
    for (auto* item : selectedItems())
        paths.insert(item->data(nameColumn, pathRole).toString().toStdString());
    // Rows selected while hidden rows were shown stay in the model's selection until changed.
    model_->setSelection(std::move(paths));
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    // Only a plain Space is taken. It is accepted even without a handler, so the tree never
    // applies its own meaning of the key to the selection.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (onSpace) onSpace();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// Names URL lists as the list's format in place of the tree widget's private item format.
QStringList FileListView::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

QMimeData* FileListView::mimeData(const QList<QTreeWidgetItem*>& items) const {
    std::vector<FileRow> rows;
    for (auto* item : items)
        if (const auto row = rowAt(item->data(nameColumn, pathRole).toString()))
            rows.push_back(*row);
    // Without data the item view starts no drag.
    if (rows.empty()) return nullptr;
    // Local rows all travel together as file URLs, folders included.
    if (model_->location().kind != Kind::remote) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const auto& row : rows)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(row.path)));
        data->setUrls(urls);
        return data;
    }
    // A remote drag carries the first file; folders never leave the panel.
    for (const auto& row : rows)
        if (!row.isDirectory) return new RemoteFileMimeData(model_, row);
    // Reached when the dragged remote rows are all folders.
    return nullptr;
}

// The source is the widget that began the drag, or null when it came from another application.
// Rows dragged from this list are thus refused on the list itself, while drags from other widgets
// are accepted.
bool FileListView::acceptsDrop(const QDropEvent& event) const {
    return event.source() != this && event.mimeData() && event.mimeData()->hasUrls();
}

// None of the three drop handlers calls the base class, which would judge the drop by the tree's
// own items and could insert into them.
void FileListView::dragEnterEvent(QDragEnterEvent* event) {
    if (!acceptsDrop(*event)) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileListView::dragMoveEvent(QDragMoveEvent* event) {
    if (!acceptsDrop(*event)) return event->ignore();
    // Set again at each move, because the proposed action can change with the modifier keys during
    // the drag.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileListView::dropEvent(QDropEvent* event) {
    if (!acceptsDrop(*event)) return event->ignore();
    // Reporting a copy tells the source that its originals stay, even if a move was proposed.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (onDrop) onDrop(droppedFilePaths(*event->mimeData()));
}

std::vector<std::string> droppedFilePaths(const QMimeData& data) {
    std::vector<std::string> paths;
    // URLs that are not local files are skipped, so a mixed drop hands on only its files and the
    // result may be empty.
    for (const auto& url : data.urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

}  // namespace Ombry
