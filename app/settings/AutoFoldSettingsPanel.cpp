/*
 * Lets the user edit the auto-fold policy and carries every edit straight into the running policy
 * and the stored defaults. Control runs in a loop: load() copies the current policy into the
 * widgets, the widgets' signals call save(), and save() builds a whole new policy from all widgets
 * at once. The flag loading_ breaks that loop whenever the code itself sets a widget. The
 * threshold's text field is the source of the number, and the stepper merely follows it or writes
 * into it. The menu target at the end owns the panel and makes it on the first opening.
 */
#include "app/settings/AutoFoldSettingsPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QVBoxLayout>

#include "TermSession/session/AutoFoldSettings.h"
#include "app/profile/AppDefaults.h"
#include "platform/defaults/UserDefaults.h"

namespace Ombry {

namespace {

// The threshold field shows the number; its stepper shows only its arrows (a spin box would
// show the number a second time).
void showArrowsOnly(QSpinBox* stepper) {
    // The spin box keeps its editor as a child widget; hiding it leaves the value and the stepping
    // intact.
    if (auto* text = stepper->findChild<QLineEdit*>()) text->hide();
    QStyleOptionSpinBox option;
    option.initFrom(stepper);
    // The style measures from this option, so the button symbols must be set on the stepper before
    // this function is called.
    option.buttonSymbols = stepper->buttonSymbols();
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    const QRect arrows = stepper->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                          QStyle::SC_SpinBoxUp, stepper);
    const int frame = stepper->style()->pixelMetric(QStyle::PM_SpinBoxFrameWidth, &option, stepper);
    // The width is one arrow button plus the frame on both sides: an arrow 16 wide with a frame of
    // 2 gives 20.
    stepper->setFixedWidth(arrows.width() + 2 * frame);
}

using Policy = TermSession::AutoFoldPolicy;

// Text from the "TerminalReading" table.
QString reading(const char* text) {
    return QCoreApplication::translate("TerminalReading", text);
}

// Sizes in the panel's points, which are the screen's pixels at the usual scale.
QLabel* label(const QString& text, QWidget* parent, int pixelSize = 13) {
    auto* made = new QLabel(text, parent);
    // Only text in a size other than the default 13 wraps, which here is the note; the row labels
    // stay on one line.
    made->setWordWrap(pixelSize != 13);
    QFont font = made->font();
    font.setPixelSize(pixelSize);
    made->setFont(font);
    return made;
}

// Gives the form that save() hands back to Policy::parseList: "ls" and "cat" become "ls, cat". An
// empty list gives an empty text, so the field shows its placeholder.
QString joined(const std::vector<std::string>& names) {
    QStringList list;
    for (const auto& name : names) list.append(QString::fromStdString(name));
    return list.join(QStringLiteral(", "));
}

}  // namespace

void AutoFoldSettingsPanel::present() {
    // The panel outlives its closing, so the widgets are refilled on every showing; otherwise they
    // would show the policy as it was last time.
    load();
    // Without a primary screen the panel keeps its position. On a screen starting at 0 and 1920
    // wide, a panel 460 wide goes to x = 959 - 229 = 730.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

AutoFoldSettingsPanel::AutoFoldSettingsPanel(OmbryDefaults::UserDefaults* defaults)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), defaults_(defaults) {
    setWindowTitle(reading("Auto-Fold"));
    // The menu target holds the panel in a unique_ptr, which would dangle if closing deleted the
    // window.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(10);
    stack->setContentsMargins(16, 14, 16, 14);

    enabled_ = new QCheckBox(reading("Fold long outputs automatically"), this);
    stack->addWidget(enabled_);

    auto* timingRow = new QHBoxLayout;
    timingRow->setSpacing(8);
    timing_ = new QComboBox(this);
    // The order of these two items matters: load() and save() take index 1 for the next command
    // and index 0 for the next prompt.
    timing_->addItem(reading("When the prompt returns"));
    timing_->addItem(reading("When the next command starts"));
    timing_->setAccessibleName(reading("When to fold"));
    timingRow->addWidget(label(reading("When to fold"), this));
    timingRow->addWidget(timing_);
    timingRow->addStretch();
    stack->addLayout(timingRow);

    auto* thresholdRow = new QHBoxLayout;
    thresholdRow->setSpacing(6);
    threshold_ = new QLineEdit(this);
    threshold_->setAlignment(Qt::AlignRight);
    // The validator limits typing only. A field emptied while editing still emits textChanged, so
    // save() has to cope with an empty text, and setText() bypasses the validator altogether.
    threshold_->setValidator(new QIntValidator(thresholdMinimum, thresholdMaximum, threshold_));
    threshold_->setAccessibleName(reading("Minimum number of lines"));
    threshold_->setFixedWidth(thresholdWidth);
    stepper_ = new QSpinBox(this);
    stepper_->setRange(stepperMinimum, stepperMaximum);
    stepper_->setSingleStep(stepperIncrement);
    stepper_->setWrapping(false);
    stepper_->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    stepper_->setAccessibleName(reading("Adjust minimum number of lines"));
    showArrowsOnly(stepper_);
    thresholdRow->addWidget(label(reading("Only outputs of at least"), this));
    thresholdRow->addWidget(threshold_);
    thresholdRow->addWidget(stepper_);
    thresholdRow->addWidget(label(reading("lines"), this));
    thresholdRow->addStretch();
    stack->addLayout(thresholdRow);

    failures_ = new QCheckBox(reading("Also fold failed commands (exit ≠ 0)"), this);
    stack->addWidget(failures_);

    auto* lists = new QGridLayout;
    lists->setVerticalSpacing(8);
    const auto listField = [this](const char* accessibleName) {
        auto* field = new QLineEdit(this);
        field->setPlaceholderText(reading("comma-separated commands"));
        field->setAccessibleName(reading(accessibleName));
        field->setFixedWidth(listFieldWidth);
        field->setMinimumHeight(22);
        return field;
    };
    never_ = listField("Never fold these commands");
    always_ = listField("Always fold these commands");
    lists->addWidget(label(reading("Never fold:"), this), 0, 0, Qt::AlignRight);
    lists->addWidget(never_, 0, 1);
    lists->addWidget(label(reading("Always fold (any length):"), this), 1, 0, Qt::AlignRight);
    lists->addWidget(always_, 1, 1);
    stack->addLayout(lists);

    auto* note = label(reading("Running commands and full-screen programs such as less, vim or top "
                               "stay expanded. The most "
                               "recent output also stays expanded while you read earlier output. "
                               "Hover over ▸ to preview "
                               "the output or click to unfold it."),
                       this, 11);
    note->setForegroundRole(QPalette::PlaceholderText);
    note->setMaximumWidth(420);
    stack->addWidget(note);
    stack->addStretch();

    // The signals are connected last, because filling the combo box and setting the stepper's
    // range change values too. Connected earlier, they would run save() before the remaining
    // fields exist.
    connect(enabled_, &QCheckBox::toggled, this, [this] { save(); });
    connect(failures_, &QCheckBox::toggled, this, [this] { save(); });
    connect(timing_, &QComboBox::currentIndexChanged, this, [this] { save(); });
    // A step goes through the text field: from 200 to 250 the text becomes "250", its textChanged
    // signal runs save(), and save() finds the stepper already at 250.
    connect(stepper_, &QSpinBox::valueChanged, this, [this](int value) {
        if (loading_) return;
        threshold_->setText(QString::number(value));
    });
    for (QLineEdit* field : {threshold_, never_, always_}) {
        connect(field, &QLineEdit::textChanged, this, [this] { save(); });
        connect(field, &QLineEdit::editingFinished, this, [this] { save(); });
    }
    adjustSize();
    // This sets the opening size only: at least 460 by 300, more when the layout asks for it.
    resize(std::max(width(), minimumWidth), std::max(height(), minimumHeight));
}

void AutoFoldSettingsPanel::load() {
    const Policy policy = Policy::current();
    // Each setter below emits a change signal. Without the flag the first one would save a policy
    // mixed from new and old widget contents.
    loading_ = true;
    enabled_->setChecked(policy.enabled);
    failures_->setChecked(policy.foldFailures);
    timing_->setCurrentIndex(policy.timing == Policy::Timing::nextCommand ? 1 : 0);
    threshold_->setText(QString::number(policy.minLines));
    // The stepper clamps to its own range of 10 to 100000, while the text field keeps the exact
    // number: a minimum of 5 shows "5" with the stepper at 10.
    stepper_->setValue(static_cast<int>(policy.minLines));
    never_->setText(joined(policy.never));
    always_->setText(joined(policy.always));
    loading_ = false;
    // The call in save() was skipped while loading, so the enabled states are set here.
    updateEnabledStates();
}

void AutoFoldSettingsPanel::save() {
    if (loading_) return;
    // Empty or unparsable text reads as 0 and is stored as 1; the field itself is not rewritten,
    // so the user can go on typing.
    std::int64_t lines = threshold_->text().toLongLong();
    if (lines < 2) lines = 1;
    // The flag stops the stepper's handler from writing its clamped value back. With "5" typed the
    // stepper goes to 10, but the text and the saved policy keep 5.
    loading_ = true;
    stepper_->setValue(static_cast<int>(std::min<std::int64_t>(lines, stepperMaximum)));
    loading_ = false;
    Policy policy(
        enabled_->isChecked(),
        timing_->currentIndex() == 1 ? Policy::Timing::nextCommand : Policy::Timing::nextPrompt,
        lines, failures_->isChecked(), Policy::parseList(never_->text().toStdString()),
        Policy::parseList(always_->text().toStdString()));
    Policy::setCurrent(policy);
    policy.save(defaults_ ? *defaults_ : AppDefaults::shared());
    updateEnabledStates();
}

// Switching folding off only greys the controls; their contents stay and are still saved, so
// switching it on again brings the same settings back.
void AutoFoldSettingsPanel::updateEnabledStates() {
    const bool on = enabled_->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{timing_, threshold_, stepper_, failures_, never_, always_})
        control->setEnabled(on);
}

QAction* AutoFoldMenuTarget::makeMenuItem(QObject* parent) {
    auto* item =
        new QAction(QCoreApplication::translate("Menu", "Auto-Fold Long Outputs…"), parent);
    // The parent owns the action, and this target is the connection's context, so the connection
    // ends when either of them goes.
    connect(item, &QAction::triggered, this, [this] { open(); });
    return item;
}

AutoFoldMenuTarget::AutoFoldMenuTarget(OmbryDefaults::UserDefaults* defaults)
    : defaults_(defaults) {}

AutoFoldMenuTarget::~AutoFoldMenuTarget() = default;

void AutoFoldMenuTarget::open() {
    // Later openings reuse the same panel.
    if (!panel_) panel_ = std::make_unique<AutoFoldSettingsPanel>(defaults_);
    panel_->present();
}

}  // namespace Ombry
