/*
 * Shows the model's catalog, query, selection and draft as two columns and feeds typing and clicks
 * back into the model. An edit makes a round trip: a widget signal calls a model setter, a model
 * signal comes back, and the matching update method redraws from the model. To end that loop, the
 * update methods either compare texts before writing or block the list's signals. Tree items carry
 * a destination and a catalog position instead of the row itself, so the tree is rebuilt on each
 * catalog change.
 */
#include "app/remote/SSHHostsView.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/remote/HostRow.h"
#include "app/remote/RemotePanelStyle.h"
#include "app/remote/SSHHostEditor.h"

namespace Ombry {

namespace {

// Section headers carry neither role. The click handlers and the delegate tell a header from a
// host by that absence.
constexpr int destinationRole = Qt::UserRole;
constexpr int positionRole = Qt::UserRole + 1;
constexpr int padding = 8;
constexpr int addRowSpacing = 6;

using RemotePanelStyle::divider;
using RemotePanelStyle::localized;

// Draws host rows as HostRow and section headers as plain bold text.
class HostRowDelegate final : public QStyledItemDelegate {
  public:
    // The model is held by reference and read at every paint, so it must outlive the list that
    // owns this delegate.
    HostRowDelegate(const SSHHostsModel& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto* row = rowOf(index);
        if (!row) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The style draws background and selection from this copy, with the text blanked so that
        // nothing shows beneath what HostRow paints on top.
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        base.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
        painter->setFont(option.font);
        HostRow{*row}.paint(*painter, option.rect, option.palette,
                            option.state & QStyle::State_Selected);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (const auto* row = rowOf(index)) return HostRow{*row}.sizeHint(option.font);
        return QStyledItemDelegate::sizeHint(option, index);
    }

  private:
    // Gives null for a header and for a position past the end, so a paint that comes after the
    // catalog shrinks but before the rebuild falls back to the default drawing. The pointer leads
    // into the catalog's own rows: use it at once and don't keep it.
    const OmbryLibrary::RemoteHostCatalog::Row* rowOf(const QModelIndex& index) const {
        const QVariant position = index.data(positionRole);
        if (!position.isValid()) return nullptr;
        const auto& rows = model_.catalog().rows();
        const auto at = position.toULongLong();
        return at < rows.size() ? &rows[at] : nullptr;
    }

    const SSHHostsModel& model_;
};

}  // namespace

// The widgets come first, the model's signals second and the first fill last, because the update
// methods use the widget pointers without checking them.
SSHHostsView::SSHHostsView(SSHHostsModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->addWidget(makeListColumn());

    detail_ = new QStackedWidget(split);
    detail_->setMinimumWidth(detailMinimumWidth);
    selectHost_ = new QLabel(localized("Select a host"), detail_);
    selectHost_->setAlignment(Qt::AlignCenter);
    selectHost_->setFont(
        RemotePanelStyle::scaled(selectHost_->font(), RemotePanelStyle::titleScale));
    detail_->addWidget(selectHost_);
    editor_ = new SSHHostEditor(model_, detail_);
    // `connect` is looked up when the editor calls, not now, so the owner may set it after
    // construction.
    editor_->connect = [this](const HostProfile& profile, Where where) {
        if (connect) connect(profile, where);
    };
    detail_->addWidget(editor_);
    split->addWidget(detail_);
    // Extra width goes to the detail column alone. The sizes below act as weights that start the
    // list near its ideal width.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({listIdealWidth, 1000});
    layout->addWidget(split);

    QObject::connect(&model_, &SSHHostsModel::catalogChanged, this, [this] { rebuildList(); });
    // When the change came from the search field the texts already match. Writing the text again
    // would throw the caret to the end while the user types.
    QObject::connect(&model_, &SSHHostsModel::queryChanged, this, [this] {
        if (search_->text().toStdString() != model_.query())
            search_->setText(QString::fromStdString(model_.query()));
        rebuildList();
    });
    // The highlight is brought in line before the model is told to go on with its new selection.
    QObject::connect(&model_, &SSHHostsModel::selectionSet, this, [this] {
        showSelection();
        model_.selectionChanged();
    });
    QObject::connect(&model_, &SSHHostsModel::draftChanged, this, [this] { updateDetail(); });
    QObject::connect(&model_, &SSHHostsModel::newDestinationChanged, this,
                     [this] { updateAddRow(); });
    QObject::connect(&model_, &SSHHostsModel::configNoteChanged, this, [this] { updateNote(); });
    // Filled by hand, since the signals connected above only report later changes. rebuildList
    // also restores the highlight of a selection the model already has.
    search_->setText(QString::fromStdString(model_.query()));
    rebuildList();
    updateAddRow();
    updateNote();
    updateDetail();
}

// Creates the search field, list, empty state, add row and note that the update methods rely on,
// so it must run before any of them. Its handlers only write to the model or call `connect`; none
// of them redraws directly.
QWidget* SSHHostsView::makeListColumn() {
    auto* column = new QWidget(this);
    column->setMinimumWidth(listMinimumWidth);
    column->setMaximumWidth(listMaximumWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    search_ = new QLineEdit(column);
    search_->setPlaceholderText(localized("Search hosts"));
    search_->setClearButtonEnabled(true);
    auto* searchBox = new QWidget(column);
    auto* searchLayout = new QVBoxLayout(searchBox);
    searchLayout->setContentsMargins(padding, padding, padding, padding);
    searchLayout->addWidget(search_);
    layout->addWidget(searchBox);
    QObject::connect(search_, &QLineEdit::textChanged, this,
                     [this](const QString& text) { model_.setQuery(text.toStdString()); });
    // Return opens the current draft, not the first match of the search, and does nothing while
    // there is no draft.
    QObject::connect(search_, &QLineEdit::returnPressed, this, [this] {
        if (model_.draft() && connect) connect(*model_.draft(), Where::tab);
    });

    // The list and the empty state share this stack. rebuildList reaches it as the list's parent,
    // so the list must stay its direct child.
    auto* listStack = new QStackedWidget(column);
    list_ = new QTreeWidget(listStack);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    // Users cannot fold a section, so the expandAll after each rebuild keeps every host in view.
    list_->setItemsExpandable(false);
    // Headers take the default height and hosts the one HostRow asks for, so one height cannot
    // serve all rows.
    list_->setUniformRowHeights(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setItemDelegate(new HostRowDelegate(model_, list_));
    list_->setAccessibleName(localized("Hosts"));
    listStack->addWidget(list_);
    emptyState_ = new QWidget(listStack);
    auto* emptyLayout = new QVBoxLayout(emptyState_);
    emptyLayout->addStretch();
    auto* symbol = new QLabel(emptyState_);
    symbol->setPixmap(
        RemotePanelStyle::symbol("network-server", QStyle::SP_DriveNetIcon).pixmap(32, 32));
    symbol->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(symbol);
    emptyTitle_ = new QLabel(emptyState_);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    QFont bold = emptyTitle_->font();
    bold.setBold(true);
    emptyTitle_->setFont(bold);
    emptyLayout->addWidget(emptyTitle_);
    emptyDescription_ = new QLabel(emptyState_);
    emptyDescription_->setAlignment(Qt::AlignCenter);
    emptyDescription_->setWordWrap(true);
    emptyLayout->addWidget(emptyDescription_);
    emptyLayout->addStretch();
    listStack->addWidget(emptyState_);
    layout->addWidget(listStack, 1);
    // A null current item or a header leaves the model's selection as it is, so losing the current
    // item never deselects the host.
    QObject::connect(list_, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* current) {
                         if (!current) return;
                         const QVariant destination = current->data(0, destinationRole);
                         if (destination.isValid())
                             model_.setSelection(destination.toString().toStdString());
                     });
    QObject::connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QVariant destination = item->data(0, destinationRole);
        if (destination.isValid()) activateRow(destination.toString().toStdString());
    });

    layout->addWidget(divider(column));
    auto* addRow = new QWidget(column);
    auto* addLayout = new QHBoxLayout(addRow);
    addLayout->setContentsMargins(padding, padding, padding, padding);
    addLayout->setSpacing(addRowSpacing);
    addField_ = new QLineEdit(addRow);
    addField_->setPlaceholderText(localized("user@host or alias"));
    addButton_ = new QPushButton(localized("Add"), addRow);
    // Return in the add field already adds the host. Inside a dialog, an auto-default button could
    // answer the same key a second time.
    addButton_->setAutoDefault(false);
    addLayout->addWidget(addField_, 1);
    addLayout->addWidget(addButton_);
    layout->addWidget(addRow);
    QObject::connect(addField_, &QLineEdit::textChanged, this,
                     [this](const QString& text) { model_.setNewDestination(text.toStdString()); });
    QObject::connect(addField_, &QLineEdit::returnPressed, this, [this] { model_.addHost(); });
    QObject::connect(addButton_, &QPushButton::clicked, this, [this] { model_.addHost(); });

    note_ = new QLabel(column);
    // Warnings are shown literally, so markup characters in them are not taken for rich text.
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    note_->setFont(RemotePanelStyle::scaled(note_->font(), RemotePanelStyle::smallCaptionScale));
    note_->setForegroundRole(QPalette::PlaceholderText);
    note_->setContentsMargins(padding, 0, padding, padding);
    layout->addWidget(note_);
    return column;
}

// The sentence starts with its own space, so 2 blocks and the warning "x" give "2 Match block(s):
// … cannot be listed. x". No blocks and no warnings give an empty text, on which updateNote hides
// the label.
QString SSHHostsView::configNote(int matchBlocks, const std::vector<std::string>& warnings) {
    QStringList parts;
    if (matchBlocks > 0) parts << QString::number(matchBlocks) + QString(matchBlocksSentence);
    for (const auto& warning : warnings) parts << QString::fromStdString(warning);
    return parts.join(' ');
}

// Sections keep the catalog's order and hosts the order of the search positions. With positions 0,
// 2 and 5, where 0 and 2 lie in section A and 5 in B, the list shows A with two hosts and B with
// one; a section C without a match gets no header.
void SSHHostsView::rebuildList() {
    const auto& catalog = model_.catalog();
    const auto positions = catalog.searchPositions(model_.query());
    // Clearing and filling can change the current item. Without the blocker that would reach the
    // model as if the user had picked another host.
    const QSignalBlocker blocker(list_);
    list_->setUpdatesEnabled(false);
    list_->clear();
    const auto& rows = catalog.rows();
    std::vector<std::string> sections;
    for (const auto& section : catalog.sections()) {
        QTreeWidgetItem* header = nullptr;
        for (const auto position : positions) {
            const auto& row = rows[position];
            if (row.section() != section) continue;
            if (!header) {
                header = new QTreeWidgetItem(list_, {QString::fromStdString(section)});
                // Enabled but not selectable: the header keeps its normal text colour and cannot
                // be chosen like a host.
                header->setFlags(Qt::ItemIsEnabled);
                QFont font = header->font(0);
                font.setBold(true);
                header->setFont(0, font);
            }
            auto* item = new QTreeWidgetItem(header);
            item->setData(0, destinationRole, QString::fromStdString(row.destination));
            // This is the index into the catalog's rows, not the place in the shown list, because
            // the delegate looks the row up there.
            item->setData(0, positionRole, QVariant::fromValue<qulonglong>(position));
            // The item has no display text, so a screen reader needs this one.
            item->setData(0, Qt::AccessibleTextRole, HostRow{row}.accessibleText());
        }
    }
    list_->expandAll();
    list_->setUpdatesEnabled(true);
    const bool empty = positions.empty();
    // An empty query means there are no hosts to list; otherwise the search found nothing, and the
    // hint about adding hosts is hidden.
    emptyTitle_->setText(localized(model_.query().empty() ? "No hosts" : "No match"));
    emptyDescription_->setText(model_.query().empty()
                                   ? localized("Hosts of ~/.ssh/config appear here. Add one below.")
                                   : QString());
    emptyDescription_->setVisible(model_.query().empty());
    static_cast<QStackedWidget*>(list_->parentWidget())
        ->setCurrentWidget(empty ? emptyState_ : static_cast<QWidget*>(list_));
    // Clearing the tree lost the highlight, so it is taken from the model again.
    showSelection();
}

// Works from the model to the tree only; blocked signals keep the highlight from being written
// back as a new selection. A selected host that the search filters out stays selected in the model
// while no row is highlighted.
void SSHHostsView::showSelection() {
    const QSignalBlocker blocker(list_);
    list_->clearSelection();
    if (!model_.selection()) return;
    const QString wanted = QString::fromStdString(*model_.selection());
    for (int section = 0; section < list_->topLevelItemCount(); ++section) {
        auto* header = list_->topLevelItem(section);
        for (int index = 0; index < header->childCount(); ++index) {
            auto* item = header->child(index);
            if (item->data(0, destinationRole).toString() == wanted) {
                list_->setCurrentItem(item);
                item->setSelected(true);
                return;
            }
        }
    }
}

// The text is written only when it differs, which keeps the caret in place during typing. The
// button is checked again either way.
void SSHHostsView::updateAddRow() {
    const QString text = QString::fromStdString(model_.newDestination());
    if (addField_->text() != text) addField_->setText(text);
    addButton_->setEnabled(model_.canAdd());
}

void SSHHostsView::updateNote() {
    const QString text = configNote(model_.matchBlocks(), model_.configWarnings());
    note_->setText(text);
    note_->setVisible(!text.isEmpty());
}

// The draft decides, not the selection: without a draft the label shows even if a host is
// selected.
void SSHHostsView::updateDetail() {
    detail_->setCurrentWidget(model_.draft() ? static_cast<QWidget*>(editor_) : selectHost_);
}

// A widget gets a show event each time it is shown again; the flag limits this refresh to the
// first.
void SSHHostsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (appeared_) return;
    appeared_ = true;
    model_.refresh();
}

// Reads the tree rather than the catalog, so hosts hidden by the search are left out.
std::vector<std::string> SSHHostsView::listedDestinations() const {
    std::vector<std::string> destinations;
    for (int section = 0; section < list_->topLevelItemCount(); ++section) {
        auto* header = list_->topLevelItem(section);
        for (int index = 0; index < header->childCount(); ++index)
            destinations.push_back(
                header->child(index)->data(0, destinationRole).toString().toStdString());
    }
    return destinations;
}

std::vector<std::string> SSHHostsView::shownSections() const {
    std::vector<std::string> sections;
    for (int section = 0; section < list_->topLevelItemCount(); ++section)
        sections.push_back(list_->topLevelItem(section)->text(0).toStdString());
    return sections;
}

// Searches the whole catalog, so a host the search hides opens too. The first row with the
// destination wins and an unknown one does nothing. It hands over the catalog's profile, not the
// draft.
void SSHHostsView::activateRow(const std::string& destination) {
    for (const auto& row : model_.catalog().rows())
        if (row.destination == destination) {
            if (connect) connect(row.profile, Where::tab);
            return;
        }
}

}  // namespace Ombry
