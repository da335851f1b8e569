/*
 * Draws the picker's card and keeps its widgets in step with the model. The fields, the list and
 * the key filter change the model or call the connect and close callbacks; the model's signals
 * come back through showState, which rebuilds the rows, and showSelection, which highlights one.
 * shown_ holds the peers in the order of the list's rows, so a row number serves as an index into
 * it. The list's signals are blocked while the code itself changes the list, since they would
 * otherwise overwrite the model's selection.
 */
#include "app/remote/TailnetView.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/remote/RemotePanelStyle.h"

namespace Ombry {

namespace {

// The data under this role is a list in fixed order: online, name, detail, SSH, system. showState
// writes it and PeerDelegate::paint reads it by position, so the two must change together.
constexpr int peerRole = Qt::UserRole;
constexpr int headerInset = 12;
constexpr int headerSpacing = 8;
constexpr int rowSpacing = 10;
constexpr int rowInset = 2;
constexpr int dotSize = 8;
constexpr int footerVertical = 6;

using RemotePanelStyle::localized;
using RemotePanelStyle::scaled;

// A divider that stays faint on the dark card.
QFrame* divider(QWidget* parent) {
    auto* line = RemotePanelStyle::divider(parent);
    // Plain draws the line in the one colour set below, the same white at alpha 40 that paintEvent
    // uses for the card's outline.
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 40);"));
    return line;
}

// One machine: status dot, short name over DNS name (or first address), SSH badge, system.
class PeerDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lets the style draw the row's background and selection, then paints the machine on top. The
    // right side is laid out first: system, then badge, each moving right inwards, so that the
    // name and detail get whatever width remains.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // Without this the style would draw the item's own text beneath the custom painting.
        base.text.clear();
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())
            ->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
        const QVariantList data = index.data(peerRole).toList();
        if (data.size() < 5) return;
        const bool online = data[0].toBool();
        const QString name = data[1].toString();
        const QString detail = data[2].toString();
        const bool ssh = data[3].toBool();
        const QString os = data[4].toString();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The painter's opacity multiplies with each colour's alpha: an offline machine's
        // secondary text ends at 0.6 * 0.55 = 0.33.
        painter->setOpacity(online ? 1.0 : TailnetView::offlineOpacity);
        const QRect rect = option.rect.adjusted(rowSpacing, rowInset, -rowSpacing, -rowInset);
        const QColor text = option.palette.color(QPalette::Text);
        QColor secondary = text;
        secondary.setAlphaF(0.6F);
        QColor dot = online ? QColor(52, 199, 89) : secondary;
        // Replaces the 0.6 alpha taken over from secondary, so an offline dot is fainter than the
        // text beside it.
        if (!online) dot.setAlphaF(0.4F);
        painter->setPen(Qt::NoPen);
        painter->setBrush(dot);
        painter->drawEllipse(QRect(rect.left(), rect.center().y() - dotSize / 2, dotSize, dotSize));
        int right = rect.right();
        const QFont captionFont = scaled(option.font, RemotePanelStyle::captionScale);
        painter->setFont(captionFont);
        const QFontMetrics caption(captionFont);
        const int osWidth = caption.horizontalAdvance(os);
        painter->setPen(secondary);
        painter->drawText(QRect(right - osWidth, rect.top(), osWidth, rect.height()),
                          Qt::AlignVCenter | Qt::AlignRight, os);
        // From here on right is the limit for the next element to the left. An empty system name
        // has width 0 and still costs the spacing of 10.
        right -= osWidth + rowSpacing;
        if (ssh) {
            QFont badgeFont = scaled(option.font, RemotePanelStyle::smallCaptionScale);
            badgeFont.setWeight(QFont::DemiBold);
            const QFontMetrics metrics(badgeFont);
            const QString badge = QStringLiteral("SSH");
            // The box leaves 5 pixels on either side of the text and 1 above and below; a corner
            // radius of half its height rounds the ends into a capsule.
            const QRect box(right - metrics.horizontalAdvance(badge) - 10,
                            rect.center().y() - metrics.height() / 2 - 1,
                            metrics.horizontalAdvance(badge) + 10, metrics.height() + 2);
            QPainterPath capsule;
            capsule.addRoundedRect(box, box.height() / 2.0, box.height() / 2.0);
            QColor fill = text;
            fill.setAlphaF(0.15F);
            painter->fillPath(capsule, fill);
            painter->setFont(badgeFont);
            painter->setPen(text);
            painter->drawText(box, Qt::AlignCenter, badge);
            right = box.left() - rowSpacing;
        }
        const int left = rect.left() + dotSize + rowSpacing;
        // In a very narrow row the system and badge can pass the left edge; the width is then held
        // at 0 instead of going negative.
        const int width = std::max(0, right - left);
        QFont nameFont = option.font;
        nameFont.setWeight(QFont::Medium);
        const QFontMetrics nameMetrics(nameFont);
        // The two lines are centred as one block with a gap of 2. With line heights of 17 and 14
        // the block is 33, so it starts 16 above the row's centre.
        const int block = nameMetrics.height() + 2 + caption.height();
        const int top = rect.center().y() - block / 2;
        painter->setFont(nameFont);
        painter->setPen(text);
        painter->drawText(QRect(left, top, width, nameMetrics.height()), Qt::AlignLeft,
                          nameMetrics.elidedText(name, Qt::ElideRight, width));
        painter->setFont(captionFont);
        painter->setPen(secondary);
        // The detail is shortened in the middle, which keeps both the start and the end of a DNS
        // name readable, while the name above loses its end.
        painter->drawText(QRect(left, top + nameMetrics.height() + 2, width, caption.height()),
                          Qt::AlignLeft, caption.elidedText(detail, Qt::ElideMiddle, width));
        painter->restore();
    }

    // Must leave room for the block that paint centres: line heights of 17 and 14 give 17 + 2 + 14
    // + 4 + 6 = 43, and after paint takes off the insets 39 remain for a block of 33.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const int height =
            QFontMetrics(option.font).height() + 2 +
            QFontMetrics(scaled(option.font, RemotePanelStyle::captionScale)).height() +
            2 * rowInset + 6;
        return {TailnetView::width, height};
    }
};

}  // namespace

// The size is passed along, so a zero byte inside the text does not end it but is replaced like
// other control characters. Line breaks and tabs count as control characters too, which keeps a
// machine name on one line.
QString TailnetView::plainText(const std::string& text) {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (auto& c : shown)
        if (c.category() == QChar::Other_Control) c = QChar(0xFFFD);
    return shown;
}

// Builds header, pages and footer, then connects the signals, and last calls showState so that the
// card matches the model's state from the start. The model is held by reference and must stay
// alive as long as the card handles events.
TailnetView::TailnetView(TailnetModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // The area outside the rounded corners is not painted, so what lies beneath the card shows
    // there.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(headerInset, headerInset, headerInset, headerInset);
    headerLayout->setSpacing(headerSpacing);
    auto* symbol = new QLabel(header);
    symbol->setPixmap(
        RemotePanelStyle::symbol("network-workgroup", QStyle::SP_DriveNetIcon).pixmap(18, 18));
    headerLayout->addWidget(symbol);
    search_ = new QLineEdit(header);
    search_->setPlaceholderText(localized("Search machines"));
    search_->setFrame(false);
    search_->setFont(scaled(search_->font(), RemotePanelStyle::titleScale));
    headerLayout->addWidget(search_, 1);
    user_ = new QLineEdit(header);
    user_->setPlaceholderText(localized("user (optional)"));
    user_->setFixedWidth(userFieldWidth);
    user_->setToolTip(localized("SSH user name. Empty: your ~/.ssh/config or local user name."));
    // Filled before textChanged is connected below, so showing the stored name does not write it
    // back to the model.
    user_->setText(QString::fromStdString(model_.user()));
    headerLayout->addWidget(user_);
    refresh_ = new QToolButton(header);
    refresh_->setIcon(RemotePanelStyle::symbol("view-refresh", QStyle::SP_BrowserReload));
    // The button shows only its icon by default; this text appears when the icon is null.
    refresh_->setText(QStringLiteral("\u21BB"));
    refresh_->setAutoRaise(true);
    refresh_->setToolTip(localized("Refresh"));
    headerLayout->addWidget(refresh_);
    layout->addWidget(header);
    layout->addWidget(divider(this));

    content_ = new QStackedWidget(this);
    auto* loadingPage = new QWidget(content_);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    auto* progress = new QProgressBar(loadingPage);
    // An empty range turns the bar into a busy indicator without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(120);
    loadingLayout->addWidget(progress, 0, Qt::AlignCenter);
    loading_ = loadingPage;
    content_->addWidget(loading_);
    failed_ = new QWidget(content_);
    auto* failedLayout = new QVBoxLayout(failed_);
    failedLayout->addStretch();
    failureTitle_ = new QLabel(localized("Tailnet unavailable"), failed_);
    failureTitle_->setAlignment(Qt::AlignCenter);
    QFont bold = scaled(failureTitle_->font(), RemotePanelStyle::titleScale);
    bold.setBold(true);
    failureTitle_->setFont(bold);
    failedLayout->addWidget(failureTitle_);
    failureText_ = new QLabel(failed_);
    // Plain text keeps a failure sentence that contains markup from being rendered as rich text.
    failureText_->setTextFormat(Qt::PlainText);
    failureText_->setAlignment(Qt::AlignCenter);
    failureText_->setWordWrap(true);
    failedLayout->addWidget(failureText_);
    failedLayout->addStretch();
    content_->addWidget(failed_);
    list_ = new QListWidget(content_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setItemDelegate(new PeerDelegate(list_));
    // A click on a row must not take the keyboard from the fields; the arrow keys reach the list
    // through eventFilter and the model instead.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setAttribute(Qt::WA_TranslucentBackground);
    list_->viewport()->setAutoFillBackground(false);
    content_->addWidget(list_);
    noResults_ = new QLabel(content_);
    noResults_->setTextFormat(Qt::PlainText);
    noResults_->setAlignment(Qt::AlignCenter);
    content_->addWidget(noResults_);
    layout->addWidget(content_, 1);
    layout->addWidget(divider(this));

    auto* footer = new QWidget(this);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(headerInset, footerVertical, headerInset, footerVertical);
    tailnetName_ = new QLabel(footer);
    tailnetName_->setTextFormat(Qt::PlainText);
    tailnetName_->setFont(scaled(tailnetName_->font(), RemotePanelStyle::captionScale));
    footerLayout->addWidget(tailnetName_);
    footerLayout->addStretch();
    hint_ = new QLabel(localized(keyHint), footer);
    hint_->setFont(scaled(hint_->font(), RemotePanelStyle::captionScale));
    // Disabled only for its look: the label then takes the palette's dimmer disabled text colour.
    hint_->setEnabled(false);
    footerLayout->addWidget(hint_);
    layout->addWidget(footer);

    // A focused field receives keys before the card does, so each field is filtered itself. The
    // card filters itself as well, for keys that another child ignores and passes up to its
    // parent.
    for (QWidget* keyed : {static_cast<QWidget*>(search_), static_cast<QWidget*>(user_),
                           static_cast<QWidget*>(this)})
        keyed->installEventFilter(this);
    // The members connect and close hide the QObject and QWidget functions of the same names, so
    // signal connections in this class need the QObject:: prefix.
    QObject::connect(search_, &QLineEdit::textChanged, this,
                     [this](const QString& text) { model_.setQuery(text.toStdString()); });
    QObject::connect(search_, &QLineEdit::returnPressed, this, [this] { connectSelection(); });
    QObject::connect(user_, &QLineEdit::textChanged, this,
                     [this](const QString& text) { model_.setUser(text.toStdString()); });
    QObject::connect(refresh_, &QToolButton::clicked, this, [this] { model_.refresh(); });
    QObject::connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list has no current row; the model's selection is then left
        // alone.
        if (row >= 0 && static_cast<std::size_t>(row) < shown_.size())
            model_.setSelection(shown_[static_cast<std::size_t>(row)].id());
    });
    QObject::connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const int row = list_->row(item);
        if (row >= 0 && static_cast<std::size_t>(row) < shown_.size() && connect)
            connect(shown_[static_cast<std::size_t>(row)]);
    });
    QObject::connect(&model_, &TailnetModel::stateChanged, this, [this] { showState(); });
    // A new query changes which peers pass the filter, so the rows are rebuilt, not just the
    // highlight.
    QObject::connect(&model_, &TailnetModel::queryChanged, this, [this] { showState(); });
    QObject::connect(&model_, &TailnetModel::selectionChanged, this, [this] { showSelection(); });
    showState();
}

QString TailnetView::page() const {
    if (content_->currentWidget() == loading_) return QStringLiteral("loading");
    if (content_->currentWidget() == failed_) return QStringLiteral("failed");
    if (content_->currentWidget() == list_) return QStringLiteral("list");
    return QStringLiteral("empty");
}

// Picks the page for the model's state and, when loaded, rebuilds shown_ and the rows together.
// The tailnet name is cleared first, so the loading and failed pages show none.
void TailnetView::showState() {
    const auto& state = model_.state();
    tailnetName_->clear();
    if (std::holds_alternative<TailnetModel::Loading>(state)) {
        content_->setCurrentWidget(loading_);
        return;
    }
    if (const auto* failed = std::get_if<TailnetModel::Failed>(&state)) {
        failureText_->setText(plainText(failed->text));
        content_->setCurrentWidget(failed_);
        return;
    }
    const auto& status = std::get<TailnetModel::Loaded>(state).status;
    tailnetName_->setText(plainText(status.tailnetName));
    shown_ = model_.filteredPeers();
    // Clearing the list changes its current row; unblocked, that signal could reach the handler
    // that sets the model's selection.
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (const auto& peer : shown_) {
        // Constructing the item with the list appends it, so the item's row equals the peer's
        // index in shown_.
        auto* item = new QListWidgetItem(list_);
        const std::string detail =
            !peer.dnsName.empty()
                ? peer.dnsName
                : (peer.addresses.empty() ? std::string() : peer.addresses.front());
        item->setData(peerRole,
                      QVariantList{peer.online, plainText(peer.shortName()), plainText(detail),
                                   peer.advertisesSSH, plainText(peer.os)});
        // The delegate paints the row itself and the item has no display text, so screen readers
        // depend on this.
        item->setData(Qt::AccessibleTextRole, plainText(peer.shortName()) + QStringLiteral(", ") +
                                                  localized(peer.online ? "Online" : "Offline"));
        if (peer.advertisesSSH)
            item->setToolTip(localized("This machine advertises SSH host keys on the tailnet"));
    }
    if (shown_.empty()) {
        noResults_->setText(localized("No Results for \u201C") +
                            QString::fromStdString(model_.query()) + QStringLiteral("\u201D"));
        content_->setCurrentWidget(noResults_);
    } else {
        content_->setCurrentWidget(list_);
    }
    showSelection();
}

// Highlights the row whose id is the model's selection. If the filter hides that machine, no row
// is highlighted and the model keeps its selection. showState calls this with the list already
// blocked; the inner blocker restores that blocked state when it ends.
void TailnetView::showSelection() {
    const QSignalBlocker blocker(list_);
    list_->clearSelection();
    const auto& selection = model_.selection();
    if (!selection) return;
    for (std::size_t row = 0; row < shown_.size(); ++row)
        if (shown_[row].id() == *selection) {
            list_->setCurrentRow(static_cast<int>(row));
            list_->scrollToItem(list_->item(static_cast<int>(row)));
            return;
        }
}

void TailnetView::connectSelection() {
    if (const auto peer = model_.selectionToConnect(); peer && connect) connect(*peer);
}

// Returning true ends the key's handling here. Otherwise an arrow key ignored by a field would
// pass up to the card, be filtered again and move the selection twice.
bool TailnetView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // The callback may hide the card and schedule its deletion, so nothing of the card is
            // touched afterwards.
            if (close) close();
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            model_.moveSelection(key->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TailnetView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half pixel inset puts the one pixel outline fully inside the widget: at 560 by 380 it
    // runs from 0.5 to 559.5 and 379.5.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(card, palette().color(QPalette::Window));
    painter.setPen(QColor(255, 255, 255, 40));
    painter.drawPath(card);
}

// Starts the first read of the tailnet on the first show, so building a card alone reads nothing.
// Later shows only take the focus back to the search field.
void TailnetView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    search_->setFocus();
    if (refreshedOnShow_) return;
    refreshedOnShow_ = true;
    model_.refresh();
}

}  // namespace Ombry
