/*
 * Shows a copy of the activity log in a table with a status line and a "Refresh" button. show()
 * builds the window if needed, then refresh() copies the entries into rows_ and fills the table
 * and status from that copy. Cells and the row count read rows_ rather than the log, so they agree
 * with each other until the next refresh. Closing the window is caught by an event filter, which
 * empties the copy and the table.
 */
#include "app/agent/TerminalMCPActivityPanel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>

#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuTarget.h"

namespace Ombry {
namespace {

using OmbryLibrary::TerminalMCPActivity;

struct Column {
    const char* identifier;
    int width;
};
// The identifier does double duty: it is the key cellView() matches and the English header text
// that is translated. Changing one here needs the same change in cellView(), which otherwise
// answers null for the column.
constexpr std::array<Column, 3> columns{{{"Time", 180}, {"Activity", 180}, {"Outcome", 200}}};
constexpr int edgeMargin = 16;
constexpr int stackSpacing = 12;

QString text(const char* english) {
    return QCoreApplication::translate("MCPActivity", english);
}
QString text(std::string_view english) {
    return text(std::string(english).c_str());
}

QString timeText(std::chrono::system_clock::time_point time) {
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds);
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // A format such as "HH:mm:ss t" becomes "HH:mm:ss " here, and the trim below removes the space
    // left behind.
    timeFormat.remove(QLatin1Char('t'));  // no time zone name
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(local.time(), timeFormat.trimmed());
}

}  // namespace

// The table and the label exist from the start under a hidden owner, so table() and refresh() work
// before the window is first shown.
TerminalMCPActivityPanel::TerminalMCPActivityPanel(TerminalMCPActivity& log)
    : log_(log), tableOwner_(std::make_unique<QWidget>()) {
    table_ = new QTableWidget(0, static_cast<int>(columns.size()), tableOwner_.get());
    status_ = new QLabel(tableOwner_.get());
    status_->setWordWrap(true);
}

// Defined here because the header merely forward-declares QWidget, and the unique pointers need
// the complete type to delete it.
TerminalMCPActivityPanel::~TerminalMCPActivityPanel() = default;

void TerminalMCPActivityPanel::show() {
    if (!panel_) buildPanel();
    // Refreshing before the window appears keeps it from opening with the empty table left by the
    // last close.
    refresh();
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

void TerminalMCPActivityPanel::refresh() {
    rows_ = log_.entries();
    reloadTable();
    // Follows the copy because the text depends on whether rows_ is empty.
    status_->setText(statusText());
}

QString TerminalMCPActivityPanel::statusText() const {
    if (rows_.empty()) return text("No activity recorded.");
    // The placeholder is replaced after translation, so a translated text must keep "%ld"
    // literally.
    return text("The latest %ld events are kept until Ombry quits.")
        .replace(QStringLiteral("%ld"), QString::number(TerminalMCPActivity::capacity));
}

std::unique_ptr<QLabel> TerminalMCPActivityPanel::cellView(const QString& column, int row) const {
    // The row is checked before it is used as an index; a negative one would turn into a huge
    // unsigned value.
    if (row < 0 || row >= rowCount()) return nullptr;
    const auto& entry = rows_[static_cast<std::size_t>(row)];
    QString content;
    if (column == QLatin1String("Time"))
        content = timeText(entry.time);
    else if (column == QLatin1String("Activity"))
        content = text(TerminalMCPActivity::label(entry.kind));
    else if (column == QLatin1String("Outcome"))
        content = text(TerminalMCPActivity::label(entry.outcome));
    else
        return nullptr;
    auto label = std::make_unique<QLabel>();
    label->setText(content);
    label->setToolTip(content);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(false);
    return label;
}

void TerminalMCPActivityPanel::reloadTable() {
    table_->clearContents();
    // The row count must be set before the loop, since a cell widget can be placed only in a row
    // that exists. Each label is released because the table takes ownership of it.
    table_->setRowCount(rowCount());
    for (int row = 0; row < rowCount(); ++row)
        for (int column = 0; column < static_cast<int>(columns.size()); ++column)
            table_->setCellWidget(
                row, column,
                cellView(QString::fromLatin1(columns[column].identifier), row).release());
}

void TerminalMCPActivityPanel::buildPanel() {
    panel_ = std::make_unique<QWidget>(nullptr, Qt::Window);
    panel_->setWindowTitle(text("Terminal MCP Activity"));
    panel_->setMinimumSize(minimumWidth, minimumHeight);
    panel_->resize(panelWidth, panelHeight);
    // The panel is a plain QWidget, so its close event is reached through this filter rather than
    // an override.
    panel_->installEventFilter(this);

    QStringList titles;
    for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
        titles << text(columns[column].identifier);
        table_->setColumnWidth(column, columns[column].width);
    }
    table_->setHorizontalHeaderLabels(titles);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->verticalHeader()->hide();
    table_->setAlternatingRowColors(true);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setFrameShape(QFrame::StyledPanel);
    table_->setAccessibleName(text("Recent Terminal MCP Activity"));

    QFont small = status_->font();
    // A 10 point font becomes 8.5 points.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    status_->setFont(small);
    status_->setForegroundRole(QPalette::PlaceholderText);  // the secondary label colour
    auto* refreshButton = new QPushButton(text("Refresh"));
    refreshButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QObject::connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(); });

    auto* stack = new QHBoxLayout;
    stack->setSpacing(stackSpacing);
    stack->addWidget(status_, 1, Qt::AlignVCenter);
    stack->addWidget(refreshButton, 0, Qt::AlignVCenter);
    auto* content = new QVBoxLayout(panel_.get());
    content->setContentsMargins(edgeMargin, edgeMargin, edgeMargin, edgeMargin);
    content->setSpacing(stackSpacing);
    content->addWidget(table_, 1);
    // The label moves to the panel at this step, when its row joins the panel's layout. Until then
    // it is still a child of tableOwner_ and would be deleted by the reset below.
    content->addLayout(stack);
    tableOwner_.reset();  // the table and the label now belong to the panel
    table_->setFocus();

    // On a 1920 by 1080 area at the origin the centre is (959, 539) and that of the 660 by 340
    // panel is (329, 169), so it moves to (630, 370). Without a primary screen the position is
    // left alone.
    if (auto* screen = QGuiApplication::primaryScreen())
        panel_->move(screen->availableGeometry().center() - panel_->rect().center());
}

bool TerminalMCPActivityPanel::eventFilter(QObject* watched, QEvent* event) {
    // The event is observed and passed on, so the close goes ahead. The window is hidden rather
    // than deleted, and panel_ stays valid for the next show().
    if (watched == panel_.get() && event->type() == QEvent::Close) windowWillClose();
    return QObject::eventFilter(watched, event);
}

void TerminalMCPActivityPanel::windowWillClose() {
    // The rows go first because reloadTable() takes its row count from them; with none left it
    // empties the table.
    rows_.clear();
    reloadTable();
}

}  // namespace Ombry
