// The answer panel's window, its widgets and the registry of open panels by pane.
#include "app/ai/AIAnswerPanel.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "OmbryLibrary/safety/RiskLevel.h"

namespace Ombry {
namespace {

constexpr int padding = 16;
constexpr int spacing = 10;
constexpr const char* warningSign = "\u26A0 ";
constexpr const char* routineSign = "\u2714 ";

// Uses the fixed context "AIAnswerPanel", so free functions and members share one set of
// translations; text without a translation comes back unchanged.
QString panelText(const char* text) {
    return QCoreApplication::translate("AIAnswerPanel", text);
}

// A font given in pixels has no point size: it is scaled in pixels.
QFont scaled(QFont font, double factor) {
    // pointSizeF() is -1 for a pixel font. A 12 px font at 0.85 gives 10.2 and truncates to 10;
    // the floor of 1 is there because Qt rejects a pixel size of 0.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * factor)));
    return font;
}

QLabel* selectableLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Model output is shown literally: with automatic format detection, a tag in the text would be
    // rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

}  // namespace

// The panel has no parent widget, so nothing else deletes it: closeEvent() schedules the deletion.
// Reparenting the model ties its lifetime to the panel's.
AIAnswerPanel::AIAnswerPanel(AIAnswerModel* model, std::string paneID, Time commandStart)
    : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      model_(model),
      paneID_(std::move(paneID)),
      commandStart_(commandStart) {
    model_->setParent(this);
    setObjectName("AIAnswerPanel");
    // The std::string supplies the terminating null that panelText() needs and lives until the
    // call has returned.
    setWindowTitle(panelText(std::string(OmbryLibrary::title(model_->preview().task)).c_str()));
    resize(width, height);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);

    auto* header = new QHBoxLayout;
    title_ = new QLabel(QString::fromStdString(model_->title()), this);
    title_->setObjectName("answerTitle");
    title_->setWordWrap(true);
    QFont headline = title_->font();
    headline.setBold(true);
    title_->setFont(headline);
    badge_ =
        new QLabel(QString::fromStdString(std::string(model_->preview().backendLabel())), this);
    badge_->setObjectName("answerBadge");
    badge_->setFont(scaled(badge_->font(), 0.85));
    badge_->setContentsMargins(6, 2, 6, 2);
    badge_->setStyleSheet("QLabel { background: palette(midlight); border-radius: 8px; }");
    badge_->setAccessibleName(panelText("Answered by ") + badge_->text());
    header->addWidget(title_, 1, Qt::AlignVCenter);
    header->addWidget(badge_, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    progressRow_ = new QWidget(this);
    auto* progressLayout = new QHBoxLayout(progressRow_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(8);
    progress_ = new QProgressBar(progressRow_);
    // An empty range turns the bar into a busy indicator without a percentage.
    progress_->setRange(0, 0);
    progress_->setMaximumWidth(48);
    progress_->setTextVisible(false);
    status_ = new QLabel(progressRow_);
    status_->setObjectName("answerStatus");
    status_->setForegroundRole(QPalette::PlaceholderText);
    progressLayout->addWidget(progress_);
    progressLayout->addWidget(status_, 1);
    layout->addWidget(progressRow_);

    answerArea_ = new QScrollArea(this);
    answerArea_->setWidgetResizable(true);
    // With the bar always present, the viewport keeps its width when an answer overflows, so the
    // wrapped lines do not shift.
    answerArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    answerArea_->setMinimumHeight(minimumAnswerHeight);
    answerArea_->setMaximumHeight(maximumAnswerHeight);
    text_ = selectableLabel(answerArea_);
    text_->setObjectName("answerText");
    answerArea_->setWidget(text_);
    answerArea_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(answerArea_, 1);

    commandBox_ = new QGroupBox(this);
    auto* commandLayout = new QVBoxLayout(commandBox_);
    commandLayout->setSpacing(6);
    command_ = selectableLabel(commandBox_);
    command_->setObjectName("answerCommand");
    command_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* commandRow = new QHBoxLayout;
    risk_ = new QLabel(commandBox_);
    risk_->setObjectName("answerRisk");
    risk_->setTextFormat(Qt::PlainText);
    risk_->setFont(scaled(risk_->font(), 0.85));
    insertButton_ = new QPushButton(panelText(insertTitle), commandBox_);
    insertButton_->setObjectName("insertButton");
    insertButton_->setDefault(true);
    connect(insertButton_, &QPushButton::clicked, this, &AIAnswerPanel::insert);
    commandRow->addWidget(risk_);
    commandRow->addStretch(1);
    commandRow->addWidget(insertButton_);
    commandLayout->addWidget(command_);
    commandLayout->addLayout(commandRow);
    // The command box keeps its height; the answer gives way.
    commandBox_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(commandBox_);

    contextToggle_ = new QToolButton(this);
    contextToggle_->setObjectName("contextToggle");
    contextToggle_->setCheckable(true);
    // Starts unchecked to match the hidden context box below; from then on the toggled handler
    // keeps arrow and box in step.
    contextToggle_->setChecked(false);
    contextToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    contextToggle_->setArrowType(Qt::RightArrow);
    contextToggle_->setAutoRaise(true);
    contextToggle_->setFont(scaled(contextToggle_->font(), 0.85));
    contextToggle_->setText(contextLabel(model_->preview()));
    context_ = new QPlainTextEdit(this);
    context_->setObjectName("contextText");
    context_->setReadOnly(true);
    context_->setMaximumHeight(maximumContextHeight);
    context_->setFont(scaled(QFontDatabase::systemFont(QFontDatabase::FixedFont), 0.85));
    // Filled once and left out of refresh(), since the model offers no way to change its preview.
    context_->setPlainText(QString::fromStdString(model_->preview().prompt));
    context_->setVisible(false);
    connect(contextToggle_, &QToolButton::toggled, this, [this](bool shown) {
        contextToggle_->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
        context_->setVisible(shown);
    });
    layout->addWidget(contextToggle_);
    layout->addWidget(context_);

    auto* footnote = new QLabel(panelText(note), this);
    footnote->setObjectName("answerNote");
    footnote->setWordWrap(true);
    footnote->setFont(scaled(footnote->font(), 0.75));
    footnote->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(footnote);
    // Takes up spare height while the answer area is hidden, so the rows stay together at the top.
    layout->addStretch(0);

    connect(model_, &AIAnswerModel::changed, this, &AIAnswerPanel::refresh);
    // Must come last: it touches the widgets created above and brings them in line with the
    // model's initial state.
    refresh();
}

// Covers a panel deleted without a close event. After a normal close, release() finds no request
// and no registry and does nothing.
AIAnswerPanel::~AIAnswerPanel() {
    release();
}

// Redraws everything from the model instead of tracking what changed, so it can run any number of
// times. Progress row and answer area exclude each other: exactly one of them is set visible.
void AIAnswerPanel::refresh() {
    const bool working = model_->status().has_value();
    progressRow_->setVisible(working);
    status_->setText(working ? panelText(model_->status()->c_str()) : QString());
    answerArea_->setVisible(!working);
    text_->setText(QString::fromStdString(model_->text()));
    const auto& command = model_->command();
    commandBox_->setVisible(command.has_value());
    command_->setText(command ? QString::fromStdString(*command) : QString());
    const auto& risk = model_->risk();
    risk_->setVisible(risk.has_value());
    if (risk) {
        risk_->setText(riskLabel(*risk));
        // The empty style sheet matters as much as the red one: without it, a later milder risk
        // would keep the destructive colour.
        risk_->setStyleSheet(risk->level() == OmbryLibrary::RiskLevel::destructive
                                 ? "QLabel { color: #d0302b; }"
                                 : QString());
        risk_->setForegroundRole(QPalette::PlaceholderText);
        // The label does not wrap, so its minimum is set to the width of the new text to keep the
        // row from cutting it off.
        risk_->setMinimumWidth(risk_->sizeHint().width());
    }
}

// Two masked items in a shortened context give "Context sent to the on-device model (2 masked),
// shortened"; with neither, the title stands alone.
QString AIAnswerPanel::contextLabel(const OmbryLibrary::AIContextPreview& preview) {
    QString label = panelText(contextTitle);
    if (preview.maskedCount >= 1)
        label += QStringLiteral(" (%1 ").arg(preview.maskedCount) + panelText("masked") + ")";
    if (preview.truncated) label += panelText(", shortened");
    return label;
}

QString AIAnswerPanel::riskLabel(const OmbryLibrary::RiskAssessment& risk) {
    // Relies on the order of RiskLevel, where destructive ranks above write. A level below write
    // still gets the warning sign as soon as it carries one flag.
    const bool warn = risk.level() >= OmbryLibrary::RiskLevel::write || !risk.flags().empty();
    return QString::fromUtf8(warn ? warningSign : routineSign) +
           QString::fromStdString(risk.summary());
}

void AIAnswerPanel::insert() {
    const auto& command = model_->command();
    if (command && model_->onInsert()) {
        // Handler and command are copied before closing, because the close schedules deletion of
        // the panel and the model it owns. The handler then runs with the panel already out of the
        // registry, so it may open another for the same pane.
        const auto handler = model_->onInsert();
        const std::string text = *command;
        QWidget::close();
        handler(text);
        return;
    }
    // Without a command or a handler the action only closes the panel.
    QWidget::close();
}

// Shared by closeEvent() and the destructor, so it must be harmless when called twice: the task is
// reset and registry_ is cleared on the first call.
void AIAnswerPanel::release() {
    if (generation_) generation_.cancel();
    generation_ = {};
    if (!registry_) return;
    auto& panels = registry_->panels_;
    // The entry is erased only if it is this panel's or its pointer has gone null; an entry that
    // now belongs to another panel of the same pane stays.
    if (const auto found = panels.find(paneID_);
        found != panels.end() && (found->second == this || !found->second))
        panels.erase(found);
    registry_ = nullptr;
}

// Each way of closing ends here: the window's button, insert() and the registry. Deletion is
// deferred because callers such as insert() are still running in this object.
void AIAnswerPanel::closeEvent(QCloseEvent* event) {
    closed_ = true;
    release();
    event->accept();
    deleteLater();
}

void AIAnswerPanel::keyPressEvent(QKeyEvent* event) {
    // Key_Return is the main key and Key_Enter the keypad's. The window handles them itself
    // because a default button reacts to Enter by itself only inside a QDialog.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && model_->command()) {
        insert();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AIAnswerPanels::open(AIAnswerPanel* panel) {
    // The earlier panel goes first, while the entry is still its own; its release() then removes
    // that entry before the new one is stored.
    close(panel->paneID_);
    panels_[panel->paneID_] = panel;
    // Set only after the entry exists; from here on, closing the panel removes it from the map.
    panel->registry_ = this;
    panel->present();
}

void AIAnswerPanel::present() {
    // Without a screen the position is left alone. A 520 by 300 panel in an available area of 1920
    // by 1040 at (0, 0) lands at (700, 370).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
    activateWindow();
}

AIAnswerPanel* AIAnswerPanels::find(const std::string& paneID) const {
    const auto found = panels_.find(paneID);
    // A QPointer turns null when its panel is deleted, so a stale entry reads the same as no
    // entry.
    return found == panels_.end() ? nullptr : found->second.data();
}

void AIAnswerPanels::close(const std::string& paneID) {
    // Closing runs release(), which erases the entry itself; the erase below then only matters for
    // an entry whose panel is already gone.
    if (auto* panel = find(paneID)) panel->QWidget::close();
    panels_.erase(paneID);
}

void AIAnswerPanels::close(const std::string& paneID, Time commandStart) {
    // The start time tells apart successive commands in one pane, so a late close for an older
    // command leaves the newer command's panel open.
    if (auto* panel = find(paneID); panel && panel->commandStart_ == commandStart) close(paneID);
}

void AIAnswerPanels::closeAll() {
    // The map is moved out first, so the loop walks a container that no closing panel can change.
    // A moved-from map has unspecified contents, hence the clear().
    auto panels = std::move(panels_);
    panels_.clear();
    for (auto& [paneID, panel] : panels)
        if (panel) {
            // Closed from here: it leaves no registry that may be going.
            panel->registry_ = nullptr;
            panel->QWidget::close();
        }
}

}  // namespace Ombry
