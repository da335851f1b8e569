// The sections of the Remote & Security window and their bindings to the model.
#include "app/settings/RemoteSettingsView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "app/settings/RemoteSettingsModel.h"

namespace Ombry {

namespace {

using OmbryLibrary::SSHAgentSetting;
using Source = SSHAgentSetting::Source;
using StatusKind = SSHAgentSetting::Status::Kind;

constexpr int captionPixelSize = 11;
constexpr int statusIconSize = 14;

QString localized(const char* english) {
    // The English text is both the key for the lookup and what is shown when there is no
    // translation.
    return QCoreApplication::translate("RemoteSettings", english);
}

QLabel* caption(const QString& text, QWidget* parent, bool secondary = true) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(captionPixelSize);
    label->setFont(font);
    // A palette role and not a fixed colour, so the dimmed text follows the desktop's light or
    // dark theme.
    if (secondary) label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QGroupBox* section(const char* header, QWidget* parent) {
    auto* box = new QGroupBox(localized(header), parent);
    // The name is the untranslated header, so the box can be found by it in any language.
    box->setObjectName(QString::fromUtf8(header));
    return box;
}

// The status line's colour and icon, by the agent's status.
struct StatusLook {
    QColor colour;
    std::optional<QStyle::StandardPixmap> icon;
};

StatusLook look(StatusKind kind) {
    switch (kind) {
        case StatusKind::inherited:
            // An invalid colour tells showAgent to keep the normal text colour, and no icon hides
            // the icon label.
            return {QColor(), std::nullopt};
        case StatusKind::ready:
            return {QColor(0x1f, 0x9d, 0x3a), QStyle::SP_DialogApplyButton};
        case StatusKind::missing:
        case StatusKind::invalidPath:
            // A missing socket and an unusable path share the orange warning; a path that leads to
            // something other than a socket gets the red one.
            return {QColor(0xd9, 0x7a, 0x00), QStyle::SP_MessageBoxWarning};
        case StatusKind::notASocket:
            return {QColor(0xd0, 0x2b, 0x2b), QStyle::SP_MessageBoxCritical};
    }
    // Reached only for a value outside the enumeration; it looks the same as the inherited status.
    return {};
}

QString statusText(const SSHAgentSetting::Status& status) {
    // A missing path becomes empty text here. Only the inherited case below tells the two apart,
    // showing "none (no agent)" when there is no path.
    const QString path = QString::fromStdString(status.path.value_or(""));
    switch (status.kind) {
        case StatusKind::inherited:
            return localized("Socket") + QStringLiteral(": ") +
                   (status.path ? path : localized("none (no agent)"));
        case StatusKind::ready:
            // The path is put in after translation, so a translation can move the %1 to where its
            // grammar needs it.
            return localized("Ready — %1").arg(path);
        case StatusKind::missing:
            return localized("No socket at %1").arg(path);
        case StatusKind::notASocket:
            return localized("%1 is not a socket").arg(path);
        case StatusKind::invalidPath:
            return localized("Enter an absolute path");
    }
    return {};
}

}  // namespace

RemoteSettingsView::RemoteSettingsView(RemoteSettingsModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setMinimumSize(minimumWidth, minimumHeight);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(agentSection());
    layout->addWidget(remoteShellsSection());
    // Touch ID for sudo and Secure Enclave keys have no Linux counterpart: no section for them.
    layout->addStretch(1);
    // The model's signals report later changes only, so the controls are filled once by hand from
    // its present values.
    showAgent();
    showAgentKeys();
    showSwitches();

    // Runs inside setAgent, after the new choice is stored. It follows each edit of the socket
    // field too, so every keystroke that changes the path saves the settings and queues a check;
    // the model drops results for paths that have changed since.
    connect(&model_, &RemoteSettingsModel::agentChanged, this, [this] {
        showAgent();
        model_.save();
        // The check starts on the next turn of the event loop, so setAgent returns first. With the
        // model as context, the call is dropped if the model is deleted.
        QTimer::singleShot(0, &model_, [model = &model_] { model->checkAgent(); });
    });
    connect(&model_, &RemoteSettingsModel::agentKeysChanged, this,
            &RemoteSettingsView::showAgentKeys);
    connect(&model_, &RemoteSettingsModel::integrationChanged, this, [this] {
        showSwitches();
        model_.save();
    });
    connect(&model_, &RemoteSettingsModel::wrapTypedSSHChanged, this, [this] {
        showSwitches();
        model_.save();
    });
}

QWidget* RemoteSettingsView::agentSection() {
    auto* box = section("SSH agent", this);
    auto* form = new QFormLayout(box);
    agentPicker_ = new QComboBox(box);
    for (const Source source : SSHAgentSetting::allSources) {
        const bool offered = std::find(SSHAgentSetting::offeredSources.begin(),
                                       SSHAgentSetting::offeredSources.end(),
                                       source) != SSHAgentSetting::offeredSources.end();
        // A stored choice the system does not offer still shows as chosen.
        if (!offered && model_.agent().source != source) continue;
        // The source is kept as the item's data because rows and sources need not line up. If the
        // second source is left out, the third sits on row 1 but still carries its own value,
        // which pickSource and showAgent go by.
        agentPicker_->addItem(QString::fromUtf8(SSHAgentSetting::title(source).data()),
                              static_cast<int>(source));
    }
    form->addRow(localized("Agent"), agentPicker_);
    socketField_ = new QLineEdit(box);
    form->addRow(localized("Socket"), socketField_);

    auto* statusRow = new QWidget(box);
    auto* statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    agentStatusIcon_ = new QLabel(statusRow);
    agentStatus_ = new QLabel(statusRow);
    agentStatus_->setTextFormat(Qt::PlainText);
    // Lets the user copy the socket path out of the status line.
    agentStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusLayout->addWidget(agentStatusIcon_);
    statusLayout->addWidget(agentStatus_, 1);
    // A row made of one widget spans both columns of the form.
    form->addRow(statusRow);
    corsalisNote_ = caption(localized("Enter the socket path shown by Corsalis. If it is "
                                      "unavailable, Ombry does not substitute another agent."),
                            box);
    form->addRow(corsalisNote_);
    form->addRow(caption(localized("Applies to new shells and SSH panes. IdentityAgent in "
                                   "~/.ssh/config still wins for its hosts."),
                         box));
    agentKeys_ = caption(QString(), box, false);
    // Replaces the caption font with the system's fixed-width one at the same size, so the columns
    // of the key list line up.
    agentKeys_->setFont([] {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(captionPixelSize);
        return font;
    }());
    // Each key stays on one line; wrapping would make a long one look like two.
    agentKeys_->setWordWrap(false);
    agentKeys_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    agentKeys_->setObjectName(QStringLiteral("agentKeys"));
    form->addRow(agentKeys_);

    // activated and textEdited fire for the user's actions only. showAgent can therefore set the
    // picker and the field from the model without calling back into it.
    connect(agentPicker_, qOverload<int>(&QComboBox::activated), this,
            &RemoteSettingsView::pickSource);
    connect(socketField_, &QLineEdit::textEdited, this, &RemoteSettingsView::editSocket);
    return box;
}

QWidget* RemoteSettingsView::remoteShellsSection() {
    auto* box = section("Remote shells", this);
    auto* column = new QVBoxLayout(box);
    integration_ =
        new QCheckBox(localized("Shell integration on SSH hosts opened from Ombry"), box);
    column->addWidget(integration_);
    column->addWidget(caption(
        localized("Command blocks, folding, the timeline and the remote folder work beyond ssh. "
                  "Ombry writes its scripts to a private temporary folder on the host for the "
                  "session and removes it; your dotfiles are not touched."),
        box));
    wrapTypedSSH_ = new QCheckBox(localized("Also for ssh typed in Ombry shells"), box);
    column->addWidget(wrapTypedSSH_);
    column->addWidget(caption(
        localized("Adds an `ssh` function to Ombry shells that runs `ombry ssh`: interactive "
                  "logins get the integration, commands, pipes and -N/-W/-G stay untouched. New "
                  "shells only."),
        box));
    // toggled also fires when the program changes the box, unlike the signals of the agent
    // section, so showSwitches has to silence the boxes while it sets them.
    connect(integration_, &QCheckBox::toggled, this,
            [this](bool on) { model_.setIntegration(on); });
    connect(wrapTypedSSH_, &QCheckBox::toggled, this,
            [this](bool on) { model_.setWrapTypedSSH(on); });
    return box;
}

void RemoteSettingsView::pickSource(int index) {
    // Only the source changes in this copy. The typed path stays in the setting, so it is there
    // again when the user returns to a source that uses it.
    SSHAgentSetting agent = model_.agent();
    agent.source = static_cast<Source>(agentPicker_->itemData(index).toInt());
    model_.setAgent(agent);
}

void RemoteSettingsView::editSocket(const QString& text) {
    SSHAgentSetting agent = model_.agent();
    // An emptied field is stored as no path, not as an empty one.
    agent.path = text.isEmpty() ? std::nullopt : std::optional<std::string>(text.toStdString());
    model_.setAgent(agent);
}

void RemoteSettingsView::showAgent() {
    const SSHAgentSetting& agent = model_.agent();
    // A source without a row gives -1, which leaves the picker with nothing selected.
    agentPicker_->setCurrentIndex(agentPicker_->findData(static_cast<int>(agent.source)));
    const bool typed = agent.source == Source::corsalis || agent.source == Source::custom;
    socketField_->setVisible(typed);
    // Hiding the field alone would leave its "Socket" label behind; the form hides the whole row.
    if (auto* form = qobject_cast<QFormLayout*>(socketField_->parentWidget()->layout()))
        form->setRowVisible(socketField_, typed);
    socketField_->setPlaceholderText(
        agent.source == Source::corsalis
            ? QString::fromStdString(SSHAgentSetting::corsalisSocketPath("~"))
            : QStringLiteral("/path/to/agent.sock"));
    const QString path = QString::fromStdString(agent.path.value_or(""));
    // This also runs while the user is typing, when the field already holds the text. Setting it
    // again would move the cursor to the end, so an edit in the middle of a path would jump after
    // one character.
    if (socketField_->text() != path) socketField_->setText(path);
    corsalisNote_->setVisible(agent.source == Source::corsalis);

    // Uses the same environment and home folder as the model's check, so the status line and the
    // key list speak of the same socket.
    const auto status = agent.status(model_.environment(), model_.home());
    const StatusLook shown = look(status.kind);
    agentStatus_->setText(statusText(status));
    QPalette palette = agentStatus_->palette();
    // The palette starts from the label's present one, which may hold the colour of an earlier
    // status. Without the reset below, going from a red status to the inherited one would leave
    // the text red.
    if (shown.colour.isValid())
        palette.setColor(QPalette::WindowText, shown.colour);
    else
        palette = QApplication::palette(agentStatus_);
    agentStatus_->setPalette(palette);
    agentStatusIcon_->setVisible(shown.icon.has_value());
    if (shown.icon)
        agentStatusIcon_->setPixmap(style()->standardIcon(*shown.icon).pixmap(statusIconSize));
}

void RemoteSettingsView::showAgentKeys() {
    const auto& text = model_.agentKeys();
    // No text hides the label, while empty output keeps it visible but blank.
    agentKeys_->setVisible(text.has_value());
    QStringList lines = QString::fromStdString(text.value_or("")).split(QLatin1Char('\n'));
    // One line over the limit is enough to cut: the extra line goes and the last one kept gets the
    // ellipsis. Splitting gives at least one piece even for empty text.
    if (lines.size() > agentKeysMaximumLines) {
        lines = lines.mid(0, agentKeysMaximumLines);
        lines.back() += QStringLiteral("…");
    }
    agentKeys_->setText(lines.join(QLatin1Char('\n')));
}

void RemoteSettingsView::showSwitches() {
    // The blockers last until the method returns, so the setChecked calls below do not reach the
    // model's setters.
    const QSignalBlocker integrationQuiet(integration_);
    const QSignalBlocker wrapQuiet(wrapTypedSSH_);
    integration_->setChecked(model_.integration());
    wrapTypedSSH_->setChecked(model_.wrapTypedSSH());
    // Typed ssh depends on the integration, so its box is greyed out when that is off. Its stored
    // value is left alone and applies again once the integration is back on.
    wrapTypedSSH_->setEnabled(model_.integration());
}

}  // namespace Ombry
