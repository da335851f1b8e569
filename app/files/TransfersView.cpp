// The transfers list: header, rows, controls by state and status lines.
#include "app/files/TransfersView.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "OmbryLibrary/files/SafeLocalName.h"
#include "app/files/FilesDesktop.h"
#include "app/widgets/ElidedLabel.h"

namespace Ombry {

using OmbryLibrary::TransferItem;
using TransferKind = TransferItem::State::Kind;

namespace {

// Draws the model's transfer queue as rows of widgets and sends button clicks back to the queue.
// refresh compares the current ids and states with those the rows were built for: a difference
// rebuilds the rows through makeRow and addControls, otherwise only status texts and progress bars
// are updated. The click handlers change the queue and never the widgets, so a change becomes
// visible at the next refresh.
constexpr const char* table = "Files";
// QProgressBar counts in integers, so a fraction is scaled to thousandths: 0.375 becomes 375.
constexpr int progressScale = 1000;

QString transfersText(const char* text) {
    return QCoreApplication::translate(table, text);
}

QToolButton* controlButton(QWidget* parent, const char* themeIcon, const QString& fallback,
                           const char* tooltip, std::function<void()> action) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(themeIcon));
    // Icon themes differ between desktops; without the icon the button shows the fallback
    // character instead of staying blank.
    if (icon.isNull())
        button->setText(fallback);
    else
        button->setIcon(icon);
    button->setToolTip(transfersText(tooltip));
    // A button with only an icon has no text for a screen reader, so the tooltip serves as its
    // name too.
    button->setAccessibleName(transfersText(tooltip));
    QObject::connect(button, &QToolButton::clicked, parent,
                     [action = std::move(action)] { action(); });
    return button;
}

QFont scaledFont(const QWidget* widget, double scale, QFont::Weight weight = QFont::Normal) {
    QFont font = widget->font();
    // The scale is relative to the widget's own font: 10 points at 0.85 gives 8.5.
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(weight);
    return font;
}

}  // namespace

TransfersView::TransfersView(
    std::shared_ptr<OmbryLibrary::FilesModel> model,
    std::function<void(const std::string& path, bool isFile)> showInFileManager, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), showInFileManager_(std::move(showInFileManager)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(transfersText("Transfers"), this);
    title->setFont(scaledFont(this, 0.85, QFont::DemiBold));
    auto* clear = new QPushButton(transfersText("Clear Finished"), this);
    clear->setObjectName(Names::clearFinished);
    clear->setFlat(true);
    clear->setFont(scaledFont(this, 0.85));
    connect(clear, &QPushButton::clicked, this, [this] { model_->transfers().clearFinished(); });
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(clear);
    layout->addLayout(header);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setMaximumHeight(maximumListHeight);
    list_ = new QWidget(scroll_);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(rowSpacing);
    // This stretch stays the last layout item. It keeps a short list at the top, and refresh
    // relies on it when it works out where to insert rows.
    listLayout_->addStretch(1);
    scroll_->setWidget(list_);
    layout->addWidget(scroll_);
    refresh();
}

QList<QWidget*> TransfersView::rows() const {
    QList<QWidget*> rows;
    for (int index = 0; index < listLayout_->count(); ++index)
        if (auto* widget = listLayout_->itemAt(index)->widget()) rows.push_back(widget);
    return rows;
}

void TransfersView::refresh() {
    const auto& items = model_->transferItems();
    std::vector<std::pair<VarekAICore::UUID, TransferItem::State>> now;
    // The transferred byte count is left out of the comparison, so plain progress keeps the
    // existing widgets, including a button that is being pressed.
    for (const auto& item : items) now.emplace_back(item.id, item.state);
    // The order counts as well: a swap of two items, an added or removed item, or one going from
    // queued to running rebuilds the whole list.
    if (now != shown_) {
        // rows() returns its own list, so the loop isn't disturbed when a deleted widget takes its
        // item out of the layout.
        for (auto* row : rows()) delete row;
        for (const auto& item : items)
            listLayout_->insertWidget(listLayout_->count() - 1, makeRow(item));
        shown_ = std::move(now);
        return;
    }
    // The ids and their order are unchanged here, so the widget at an index belongs to the item at
    // the same index.
    const auto widgets = rows();
    for (std::size_t index = 0; index < items.size(); ++index) {
        const auto& item = items[index];
        auto* row = widgets.value(static_cast<int>(index));
        if (!row) continue;
        if (auto* status = row->findChild<QLabel*>(Names::status))
            status->setText(statusText(item));
        // Only a row built while running with a known size has this bar; in the others findChild
        // returns null and the step is skipped.
        if (auto* bar = row->findChild<QProgressBar*>(Names::progress); bar && item.progress())
            bar->setValue(static_cast<int>(std::min(1.0, *item.progress()) * progressScale));
    }
}

QWidget* TransfersView::makeRow(const TransferItem& item) {
    auto* row = new QWidget(list_);
    row->setObjectName(Names::row);
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);

    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    const bool upload = item.direction == TransferItem::Direction::upload;
    auto* direction = new QLabel(row);
    const QIcon icon = QIcon::fromTheme(upload ? "go-up" : "go-down");
    if (icon.isNull())
        direction->setText(upload ? QStringLiteral("\u2191") : QStringLiteral("\u2193"));
    else
        direction->setPixmap(icon.pixmap(16, 16));
    auto* name = new ElidedLabel(
        QString::fromStdString(OmbryLibrary::displayedName(item.displayName())), Qt::ElideMiddle, row);
    name->setObjectName(Names::name);
    // A file name holding something like "<b>" must appear literally and not be taken for rich
    // text.
    name->setTextFormat(Qt::PlainText);
    name->setMinimumWidth(0);
    // The name's natural width is ignored, so a long name is elided in the middle instead of
    // pushing the controls out of the row.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    first->addWidget(direction);
    first->addWidget(name, 1);
    addControls(row, first, item);
    lines->addLayout(first);

    // An unknown or zero size gives no fraction to show, so such a transfer has only its status
    // line. Verifying gets its own indicator in addControls.
    if (item.state.kind == TransferKind::running && item.size && *item.size > 0) {
        auto* bar = new QProgressBar(row);
        bar->setObjectName(Names::progress);
        bar->setRange(0, progressScale);
        bar->setTextVisible(false);
        bar->setMaximumHeight(6);
        // QProgressBar ignores a value outside its range, so a fraction above 1, say 1.02, is held
        // at 1000 instead of being passed on as 1020.
        bar->setValue(static_cast<int>(std::min(1.0, item.progress().value_or(0)) * progressScale));
        lines->addWidget(bar);
    }

    auto* status = new QLabel(statusText(item), row);
    status->setObjectName(Names::status);
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);
    status->setFont(scaledFont(row, 0.75));
    status->setForegroundRole(QPalette::PlaceholderText);
    // Measured after the smaller font is set. A long failure message wraps but shows at most two
    // lines.
    status->setMaximumHeight(status->fontMetrics().lineSpacing() * 2);
    lines->addWidget(status);
    row->setAccessibleName(name->text() + QStringLiteral(", ") + status->text());
    return row;
}

void TransfersView::addControls(QWidget* row, QLayout* line, const TransferItem& item) {
    auto& queue = model_->transfers();
    // The handlers capture a copy of the id and not the item, which may have changed or left the
    // queue by the time of the click.
    const auto id = item.id;
    switch (item.state.kind) {
        case TransferKind::queued:
        case TransferKind::running:
            line->addWidget(controlButton(row, "media-playback-pause", QStringLiteral("\u23F8"),
                                          "Pause", [&queue, id] { queue.pause(id); }));
            line->addWidget(controlButton(row, "process-stop", QStringLiteral("\u2715"), "Cancel",
                                          [&queue, id] { queue.cancel(id); }));
            return;
        case TransferKind::verifying: {
            auto* busy = new QProgressBar(row);
            busy->setObjectName(Names::verifying);
            // An equal minimum and maximum of zero makes Qt show a moving busy indicator, as there
            // is no fraction for this step.
            busy->setRange(0, 0);
            busy->setTextVisible(false);
            busy->setMaximumSize(40, 8);
            line->addWidget(busy);
            return;
        }
        case TransferKind::done:
            // A finished upload gets no control, since its result isn't a local file to show.
            if (item.direction == TransferItem::Direction::download)
                line->addWidget(controlButton(row, "system-search", QStringLiteral("\u2315"),
                                              "Show in File Manager",
                                              [show = showInFileManager_, path = item.localURL] {
                                                  // The callback is optional; without it the button is
                                                  // still there but a click does nothing.
                                                  if (show) show(path, true);
                                              }));
            return;
        // All three stopped states offer the same resume call, also where the status line speaks
        // of a retry.
        case TransferKind::paused:
        case TransferKind::cancelled:
        case TransferKind::failed:
            line->addWidget(controlButton(row, "view-refresh", QStringLiteral("\u21BB"), "Resume",
                                          [&queue, id] { queue.resume(id); }));
            return;
    }
}

// Works from the item alone, so makeRow and refresh produce the same wording for the same item.
QString TransfersView::statusText(const TransferItem& item) {
    const QString bytes = byteCountText(item.transferred);
    const QString host = QString::fromStdString(item.host);
    switch (item.state.kind) {
        case TransferKind::queued:
            return QStringLiteral("Waiting \u00B7 ") + host;
        case TransferKind::running:
            return bytes + QStringLiteral(" \u00B7 ") + host;
        case TransferKind::paused:
            return QStringLiteral("Paused at ") + bytes +
                   QStringLiteral(" \u2014 resumes where it stopped");
        case TransferKind::verifying:
            return QStringLiteral("Verifying SHA-256\u2026");
        case TransferKind::done:
            // A checksum is cut to its first 12 characters and followed by an ellipsis; the full
            // value isn't shown here.
            if (item.checksum)
                return QStringLiteral("Done \u00B7 SHA-256 ") +
                       QString::fromStdString(item.checksum->substr(0, checksumPrefixLength)) +
                       QStringLiteral("\u2026");
            return QStringLiteral("Done (no checksum tool on the host)");
        case TransferKind::cancelled:
            return QStringLiteral("Cancelled \u2014 you can retry this transfer");
        case TransferKind::failed:
            // The failure's own message is the whole status line, without a prefix or the host.
            return QString::fromStdString(item.state.message);
    }
    return {};
}

}  // namespace Ombry
