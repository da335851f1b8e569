/*
 * Edits the model's draft of one host profile: the form's controls write to the draft, and the
 * model's signals bring it back into the controls through sync, so the draft is the one state that
 * both directions share. The controls are built once; afterwards sync changes only their contents
 * and states, the visible rows, the forward rows and the messages. A refresh must not count as an
 * edit, so controls whose signals also fire on changes from code are set with signals blocked. The
 * resolved ssh options come separately and are only displayed, by syncEffective.
 */
#include "app/remote/SSHHostEditor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <charconv>
#include <cstdio>

#include "OmbryLibrary/ssh/SSHAgentSetting.h"
#include "app/remote/RemotePanelStyle.h"
#include "app/remote/SSHHostsView.h"

namespace Ombry {

namespace {

using OmbryLibrary::HostEnvironment;
using OmbryLibrary::PortForward;
using Transport = OmbryLibrary::HostProfile::Transport;
using Persistence = OmbryLibrary::HostProfile::Persistence;

using RemotePanelStyle::localized;

// Environment picker entries, in order, with their kind names.
constexpr std::array<std::pair<const char*, const char*>, 5> environmentEntries{{
    {"None", "none"},
    {"Development", "development"},
    {"Staging", "staging"},
    {"Production", "production"},
    {"Custom\u2026", "custom"},
}};

// A picker's index is used directly as an index into this table, so choosing entry 2 stores
// dynamic; syncForwards searches the table for the way back. The pickers must therefore be filled
// from it in this same order.
constexpr std::array<std::pair<const char*, PortForward::Kind>, 3> forwardKinds{{
    {"Local -L", PortForward::Kind::local},
    {"Remote -R", PortForward::Kind::remote},
    {"SOCKS -D", PortForward::Kind::dynamic},
}};

// Plain text is set explicitly because a QLabel otherwise guesses the format and renders what
// looks like markup, and one of these captions shows the error text of a failed resolution. The
// colour is a palette role, so it follows the theme.
QLabel* captionLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(RemotePanelStyle::scaled(label->font(), RemotePanelStyle::captionScale));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QFont monospaced() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

// Sets a field's text unless the user is typing in it (then the typed text stands, even where
// the stored value reads differently, as a port does).
void showText(QLineEdit* field, const std::string& text, bool force) {
    const QString wanted = QString::fromStdString(text);
    // Equal text is left alone because setText moves the cursor to the end and clears the undo
    // history. An example of the typed text standing: +22 is stored as 22, and the field keeps +22
    // until it loses focus or a forced refresh comes.
    if (field->text() == wanted || (!force && field->hasFocus())) return;
    const QSignalBlocker blocker(field);
    field->setText(wanted);
}

// setChecked emits toggled, which the form connects to draft edits; without the blocker a mere
// refresh would write to the draft and could lead back into sync.
void showChecked(QCheckBox* box, bool checked) {
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

// An index of -1, which findData gives for a value it does not find, leaves the picker with no
// selection.
void showIndex(QComboBox* box, int index) {
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(index);
}

QGroupBox* section(const QString& title, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    return box;
}

}  // namespace

// Reads the whole text as a decimal number with one optional sign. Nothing is trimmed, so a space
// or a trailing letter gives none, as do empty text and a number too large for 64 bits: +22 gives
// 22, -5 gives -5, 22a gives none. The range of ports is not checked here, so 70000 is returned as
// it is.
std::optional<std::int64_t> SSHHostEditor::portFromText(const std::string& text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // from_chars accepts a leading minus itself, so a second sign has to be refused here;
    // otherwise --5 would be read as -5 and negated to 5.
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character it cannot use and still reports success, so the end
    // is compared too: with 22a it stops after 22.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return negative ? -value : value;
}

// Takes hexadecimal digits with or without a leading #; text that does not parse gives black.
// FF8800 becomes red 255, green 136, blue 0. Short forms are not expanded: F80 is the number
// 0x000F80, so red 0, green 15, blue 128. Of eight digits the first two have no effect.
QColor SSHHostEditor::colourFromHex(const std::string& hex) {
    std::string_view text = hex;
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    std::uint32_t value = 0;
    if (text.empty() || text.front() == '+' || text.front() == '-') return QColor(0, 0, 0);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // Besides a number over 32 bits this catches digits followed by something else, where value
    // already holds the part that was read (0x12 for 12xy) and has to be dropped.
    if (error != std::errc() || end != text.data() + text.size()) value = 0;
    return QColor::fromRgbF(static_cast<float>((value >> 16) & 0xFF) / 255.0F,
                            static_cast<float>((value >> 8) & 0xFF) / 255.0F,
                            static_cast<float>(value & 0xFF) / 255.0F);
}

// Gives six upper-case digits without #, a form colourFromHex reads back. A colour held in another
// model, such as HSV, is converted to RGB first, and an invalid one is replaced by Qt's gray.
std::string SSHHostEditor::hexFromColour(const QColor& colour) {
    QColor srgb = colour.toRgb();
    if (!srgb.isValid()) srgb = QColor(Qt::gray);
    const auto component = [](float value) { return static_cast<unsigned>(value * 255.0F); };
    // Room for six digits and the terminating null; a component is at most 255, so two digits hold
    // it.
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", component(srgb.redF()),
                  component(srgb.greenF()), component(srgb.blueF()));
    return text;
}

// Empty for an environment that is not production, which sync takes as the sign to hide the row.
// The sentence is joined from two translated parts around the badge.
QString SSHHostEditor::productionNote(const HostEnvironment& environment) {
    if (!environment.isProduction()) return {};
    return localized("Panes on this host get a red border, a ") +
           QString::fromStdString(environment.badge().value_or(std::string())) +
           localized(" banner and confirm multi-line pastes.");
}

// The order matters: sync touches the form, the messages area and the action bar, so it may run
// only once all three exist. The two calls at the end show what the model already holds, since its
// signals tell only of later changes.
SSHHostEditor::SSHHostEditor(SSHHostsModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(makeForm());
    layout->addWidget(scroll, 1);
    // Below the form, not at its foot: a field's refusal shows while the field is in view,
    // beside the Save and Connect it disables.
    messages_ = new QWidget(this);
    messagesLayout_ = new QVBoxLayout(messages_);
    messagesLayout_->setContentsMargins(formPadding, formPadding / 2, formPadding, formPadding / 2);
    layout->addWidget(messages_);
    layout->addWidget(RemotePanelStyle::divider(this));
    layout->addWidget(makeActionBar());
    QObject::connect(&model_, &SSHHostsModel::draftChanged, this, [this] { sync(); });
    // Dirtiness is watched besides the draft because it decides whether Save is enabled and
    // whether sync may overwrite the field that has focus.
    QObject::connect(&model_, &SSHHostsModel::dirtyChanged, this, [this] { sync(); });
    QObject::connect(&model_, &SSHHostsModel::resolutionChanged, this, [this] { syncEffective(); });
    sync();
    syncEffective();
}

// The form is made without a parent because the scroll area takes ownership of it. Values are not
// filled in here: the controls are only created and connected, and sync gives them their contents.
QWidget* SSHHostEditor::makeForm() {
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(formPadding, formPadding, formPadding, formPadding);
    auto& model = model_;

    auto* identityBox = section(QString(), form);
    identity_ = new QFormLayout(identityBox);
    destination_ = new QLabel(identityBox);
    destination_->setTextFormat(Qt::PlainText);
    destination_->setFont(monospaced());
    destination_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    identity_->addRow(localized("Destination"), destination_);
    // Adds a labelled line edit that passes on every edit the user makes. textEdited is not
    // emitted for setText, so filling the field from the draft does not write back to it. The
    // connection keeps its own copy of write, so a setter taken from a temporary binding can be
    // passed.
    const auto textField = [&](QFormLayout* into, const char* title, const char* placeholder,
                               std::function<void(const std::string&)> write) {
        auto* field = new QLineEdit(into->parentWidget());
        if (placeholder) field->setPlaceholderText(localized(placeholder));
        into->addRow(localized(title), field);
        QObject::connect(field, &QLineEdit::textEdited, this,
                         [write](const QString& text) { write(text.toStdString()); });
        return field;
    };
    name_ = textField(identity_, "Name", nullptr,
                      SSHHostsView::optionalTextBinding(model, &HostProfile::displayName).set);
    group_ = textField(identity_, "Group", "e.g. Clients, Homelab",
                       SSHHostsView::optionalTextBinding(model, &HostProfile::group).set);
    tags_ = textField(identity_, "Tags", "comma separated",
                      SSHHostsView::commaListBinding(model, &HostProfile::tags).set);
    environment_ = new QComboBox(identityBox);
    for (const auto& [title, kind] : environmentEntries)
        environment_->addItem(localized(title), kind);
    identity_->addRow(localized("Environment"), environment_);
    // Capturing model by reference stays valid after this method returns, as it names the member's
    // object and not a local one. The kind is taken from the entry's data, so the translated title
    // plays no part: the last entry writes custom in every language.
    QObject::connect(environment_, &QComboBox::activated, this, [this, &model](int index) {
        SSHHostsView::environmentKindBinding(model).set(
            environment_->itemData(index).toString().toStdString());
    });
    // A custom environment is built anew from a label and a colour, so the present colour is
    // passed along; without it, typing a label would lose the colour. pickColour does the reverse
    // and keeps the label.
    label_ = textField(identity_, "Label", nullptr, [&model](const std::string& text) {
        model.editDraft([&](HostProfile& profile) {
            profile.environment = HostEnvironment::custom(text, profile.environment.customColor());
        });
    });
    colour_ = new QPushButton(identityBox);
    colour_->setAccessibleName(localized("Colour"));
    identity_->addRow(localized("Colour"), colour_);
    QObject::connect(colour_, &QPushButton::clicked, this, [this] {
        const std::string hex =
            model_.draft() ? model_.draft()->environment.customColor() : std::string();
        // The dialog starts at the draft's colour, or at black when there is none to read.
        // Cancelling it returns an invalid colour, and the draft then stays as it is.
        const QColor picked = QColorDialog::getColor(colourFromHex(hex), this, localized("Colour"));
        if (picked.isValid()) pickColour(picked);
    });
    productionNote_ = captionLabel(identityBox);
    identity_->addRow(productionNote_);
    layout->addWidget(identityBox);

    auto* connectionBox = section(localized("Connection"), form);
    connection_ = new QFormLayout(connectionBox);
    // Text that portFromText cannot read stores no port, just as an empty field does.
    port_ = textField(connection_, "Port", "from ~/.ssh/config", [&model](const std::string& text) {
        const auto port = portFromText(text);
        model.editDraft([&](HostProfile& profile) { profile.port = port; });
    });
    jumps_ = textField(connection_, "Jump hosts", "bastion, other (added before ProxyJump)",
                       SSHHostsView::commaListBinding(model, &HostProfile::jumps).set);
    // Index 0 is SSH and index 1 is Mosh, an order that the handler below and sync both rely on.
    // Mosh can be chosen even when it is not installed; sync then keeps Connect disabled.
    transport_ = new QComboBox(connectionBox);
    transport_->addItem(localized("SSH"));
    transport_->addItem(localized(model_.moshInstalled() ? "Mosh" : "Mosh (not installed)"));
    connection_->addRow(localized("Transport"), transport_);
    QObject::connect(transport_, &QComboBox::activated, this, [&model](int index) {
        SSHHostsView::binding(model, &HostProfile::transport, Transport::ssh)
            .set(index == 1 ? Transport::mosh : Transport::ssh);
    });
    moshNote_ = captionLabel(connectionBox);
    moshNote_->setText(
        localized("Mosh roams across networks but drops Ombry's command blocks, "
                  "the remote directory and port forwards."));
    connection_->addRow(moshNote_);
    // As with the transport, the position carries the meaning: 0 is none and 1 is tmux, here and
    // in sync.
    persistence_ = new QComboBox(connectionBox);
    persistence_->addItem(localized("No"));
    persistence_->addItem(localized("tmux (attach or create)"));
    connection_->addRow(localized("Keep session"), persistence_);
    QObject::connect(persistence_, &QComboBox::activated, this, [&model](int index) {
        SSHHostsView::binding(model, &HostProfile::persistence, Persistence::none)
            .set(index == 1 ? Persistence::tmux : Persistence::none);
    });
    tmuxSession_ =
        textField(connection_, "tmux session", nullptr, [&model](const std::string& text) {
            SSHHostsView::binding(model, &HostProfile::tmuxSession,
                                  std::string(HostProfile::defaultTmuxSession))
                .set(text);
        });
    reconnect_ =
        new QCheckBox(localized("Reconnect automatically when the link drops"), connectionBox);
    connection_->addRow(reconnect_);
    QObject::connect(reconnect_, &QCheckBox::toggled, this, [&model](bool on) {
        SSHHostsView::binding(model, &HostProfile::autoReconnect, true).set(on);
    });
    integration_ = new QCheckBox(
        localized("Shell integration on this host (blocks, folding, timeline)"), connectionBox);
    connection_->addRow(integration_);
    QObject::connect(integration_, &QCheckBox::toggled, this, [&model](bool on) {
        SSHHostsView::binding(model, &HostProfile::remoteIntegration, true).set(on);
    });
    agentSocket_ =
        textField(connection_, "Agent socket", nullptr,
                  SSHHostsView::optionalTextBinding(model, &HostProfile::agentSocket).set);
    layout->addWidget(connectionBox);

    auto* forwardsBox = section(localized("Port forwards"), form);
    auto* forwardsOuter = new QVBoxLayout(forwardsBox);
    forwardsLayout_ = new QVBoxLayout;
    forwardsOuter->addLayout(forwardsLayout_);
    addForward_ = new QPushButton(localized("Add Forward"), forwardsBox);
    addForward_->setAutoDefault(false);
    forwardsOuter->addWidget(addForward_, 0, Qt::AlignLeft);
    QObject::connect(addForward_, &QPushButton::clicked, this, [this] { addForward(); });
    layout->addWidget(forwardsBox);

    auto* notesBox = section(localized("Notes"), form);
    auto* notesLayout = new QFormLayout(notesBox);
    notes_ = new QPlainTextEdit(notesBox);
    notes_->setAccessibleName(localized("Notes"));
    // The bounds are counted in lines of the present font, so a larger font gives a taller area;
    // notes longer than the upper bound scroll.
    const int line = notes_->fontMetrics().lineSpacing();
    notes_->setMinimumHeight(line * notesMinimumLines + 2 * notes_->frameWidth() + 8);
    notes_->setMaximumHeight(line * notesMaximumLines + 2 * notes_->frameWidth() + 8);
    notesLayout->addRow(localized("Notes"), notes_);
    // Unlike textEdited of a line edit, textChanged also fires when code sets the text, which is
    // why sync blocks this widget's signals around setPlainText.
    QObject::connect(notes_, &QPlainTextEdit::textChanged, this, [this, &model] {
        SSHHostsView::optionalTextBinding(model, &HostProfile::notes)
            .set(notes_->toPlainText().toStdString());
    });
    layout->addWidget(notesBox);

    effective_ = section(localized("Effective configuration (ssh -G)"), form);
    auto* effectiveLayout = new QVBoxLayout(effective_);
    resolveError_ = captionLabel(effective_);
    effectiveLayout->addWidget(resolveError_);
    auto* progress = new QProgressBar(effective_);
    // A minimum and maximum of 0 turn the bar into a busy indicator, as there is no measure of how
    // far the resolution has come.
    progress->setRange(0, 0);
    progress->setMaximumWidth(80);
    progress->setMaximumHeight(8);
    progress->setTextVisible(false);
    resolveProgress_ = progress;
    effectiveLayout->addWidget(progress);
    effectiveForm_ = new QFormLayout;
    effectiveLayout->addLayout(effectiveForm_);
    layout->addWidget(effective_);
    layout->addStretch();
    return form;
}

// Connect is the default button. Forget and Save give up auto-default, so in a dialog moving the
// focus to them does not take Return away from it. Which of the three can be pressed is left to
// sync.
QWidget* SSHHostEditor::makeActionBar() {
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(barPadding, barPadding, barPadding, barPadding);
    forget_ = new QPushButton(localized("Forget Ombry Settings"), bar);
    forget_->setAutoDefault(false);
    forget_->setToolTip(
        localized("Removes Ombry's settings for this host. ~/.ssh/config is not changed."));
    QPalette destructive = forget_->palette();
    destructive.setColor(QPalette::ButtonText, Qt::red);
    forget_->setPalette(destructive);
    layout->addWidget(forget_);
    layout->addStretch();
    save_ = new QPushButton(localized("Save"), bar);
    save_->setAutoDefault(false);
    layout->addWidget(save_);
    auto* saveShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this);
    saveShortcut->setContext(Qt::WindowShortcut);
    // The shortcut does not go through the button, so it has to ask for the enabled state itself;
    // otherwise it could save a draft that is unchanged or has validation messages.
    QObject::connect(saveShortcut, &QShortcut::activated, this, [this] {
        if (save_->isEnabled()) model_.save();
    });
    openIn_ = new QToolButton(bar);
    openIn_->setText(localized("Open In"));
    openIn_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(openIn_);
    // Here connect is the editor's own handler, which may be unset, and then nothing happens. The
    // member hides QObject::connect, so signal connections in this class are written with the full
    // name.
    menu->addAction(localized("New Window"), this, [this] {
        if (model_.draft() && connect) connect(*model_.draft(), Where::window);
    });
    menu->addAction(localized("Split Right"), this, [this] {
        if (model_.draft() && connect) connect(*model_.draft(), Where::split);
    });
    openIn_->setMenu(menu);
    layout->addWidget(openIn_);
    connect_ = new QPushButton(localized("Connect"), bar);
    connect_->setDefault(true);
    connect_->setAutoDefault(true);
    layout->addWidget(connect_);
    QObject::connect(forget_, &QPushButton::clicked, this, [this] { model_.forget(); });
    QObject::connect(save_, &QPushButton::clicked, this, [this] { model_.save(); });
    // The draft is handed over as it stands, so edits that have not been saved count for this
    // connection too.
    QObject::connect(connect_, &QPushButton::clicked, this, [this] {
        if (model_.draft() && connect) connect(*model_.draft(), Where::tab);
    });
    // Return anywhere in the form but a text area answers the default button.
    auto* returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    returnKey->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(returnKey, &QShortcut::activated, this, [this] {
        if (connect_->isEnabled()) connect_->click();
    });
    return bar;
}

// Hides or shows the whole row, label included, in whichever of the two forms holds the field;
// indexOf gives -1 for a form that does not. A field in neither form is left unchanged.
void SSHHostEditor::setRowShown(QWidget* field, bool shown) {
    for (auto* form : {identity_, connection_})
        if (form->indexOf(field) >= 0) {
            form->setRowVisible(field, shown);
            return;
        }
}

// Asks whether the field would be visible if the editor were, so the answer holds before the
// window is shown.
bool SSHHostEditor::isRowShown(QWidget* field) const {
    return field->isVisibleTo(const_cast<SSHHostEditor*>(this));
}

// Brings the whole draft into the widgets and then sets the buttons. It runs after every announced
// change, also one caused by a keystroke in this form, so it must neither disturb the field being
// typed in nor write to the draft. Without a draft the widgets keep what they last showed.
void SSHHostEditor::sync() {
    const auto& draft = model_.draft();
    if (!draft) return;
    // A draft without unsaved edits, such as one just loaded, replaces the text even in the field
    // with focus; a dirty one spares that field.
    const bool force = !model_.dirty();
    const auto& profile = *draft;
    destination_->setText(QString::fromStdString(profile.destination));
    name_->setPlaceholderText(QString::fromStdString(profile.destination));
    auto& model = model_;
    showText(name_, SSHHostsView::optionalTextBinding(model, &HostProfile::displayName).get(),
             force);
    showText(group_, SSHHostsView::optionalTextBinding(model, &HostProfile::group).get(), force);
    showText(tags_, SSHHostsView::commaListBinding(model, &HostProfile::tags).get(), force);
    const std::string kind = SSHHostsView::environmentKindBinding(model).get();
    showIndex(environment_, environment_->findData(QString::fromStdString(kind)));
    const bool custom = profile.environment.kind() == HostEnvironment::Kind::custom;
    setRowShown(label_, custom);
    setRowShown(colour_, custom);
    showText(label_, profile.environment.label(), force);
    // The button shows the colour as it was parsed, not the stored text: a value that cannot be
    // read appears as 000000 on black. The text turns black on light colours and white on dark
    // ones to stay legible.
    const QColor colour = colourFromHex(profile.environment.customColor());
    colour_->setText(QString::fromStdString(hexFromColour(colour)));
    colour_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }")
                               .arg(colour.name(), colour.lightnessF() > 0.5 ? "black" : "white"));
    const QString note = productionNote(profile.environment);
    productionNote_->setText(note);
    setRowShown(productionNote_, !note.isEmpty());

    showText(port_, profile.port ? std::to_string(*profile.port) : std::string(), force);
    showText(jumps_, SSHHostsView::commaListBinding(model, &HostProfile::jumps).get(), force);
    const bool mosh = profile.transport == Transport::mosh;
    const bool tmux = profile.persistence == Persistence::tmux;
    showIndex(transport_, mosh ? 1 : 0);
    setRowShown(moshNote_, mosh);
    showIndex(persistence_, tmux ? 1 : 0);
    setRowShown(tmuxSession_, tmux);
    showText(tmuxSession_, profile.tmuxSession, force);
    showChecked(reconnect_, profile.autoReconnect);
    // Only the control is disabled; the stored choice remains in the profile and is there again
    // when the transport changes back. The same goes for the integration box, which tmux disables
    // as well.
    reconnect_->setEnabled(!mosh);
    showChecked(integration_, profile.remoteIntegration);
    integration_->setEnabled(!mosh && !tmux);
    showText(agentSocket_, profile.agentSocket.value_or(std::string()), force);
    // The agent setting is loaded anew on each refresh, so the placeholder follows a change of it
    // at the next sync.
    agentSocket_->setPlaceholderText(localized("default: ") +
                                     QString::fromUtf8(OmbryLibrary::SSHAgentSetting::title(
                                         OmbryLibrary::SSHAgentSetting::load().source)));
    syncForwards(force);
    const QString notes = QString::fromStdString(profile.notes.value_or(std::string()));
    // Setting the text resets the cursor and the undo history, so it happens only when the text
    // differs and, with unsaved edits, only when the user is not in the area.
    if (notes_->toPlainText() != notes && (force || !notes_->hasFocus())) {
        const QSignalBlocker blocker(notes_);
        notes_->setPlainText(notes);
    }

    const auto messages = profile.validationMessages();
    // A layout does not own the widgets it arranges, so each label is deleted along with its item;
    // takeAt gives null once the layout is empty.
    while (auto* item = messagesLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& message : messages) {
        auto* label = new QLabel(QString::fromStdString(message), messages_);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFont(RemotePanelStyle::scaled(label->font(), RemotePanelStyle::captionScale));
        label->setStyleSheet(QStringLiteral("color: red;"));
        messagesLayout_->addWidget(label);
    }
    // Hidden when there is nothing to say, so that its margins take no space above the divider.
    messages_->setVisible(!messages.empty());

    forget_->setEnabled(model_.isStored(profile.destination));
    save_->setEnabled(model_.dirty() && messages.empty());
    // Connect needs a valid draft but not a saved one, and with Mosh chosen it also needs Mosh to
    // be installed.
    connect_->setEnabled(messages.empty() && !(mosh && !model_.moshInstalled()));
}

// Row n stands for forward n. The rows are rebuilt only when their number differs from the
// draft's; otherwise they are refilled in place, so typing in a specification keeps its focus and
// cursor. The caller must have a draft.
void SSHHostEditor::syncForwards(bool force) {
    const auto& forwards = model_.draft()->forwards;
    if (forwardRows_.size() != forwards.size()) {
        for (const auto& row : forwardRows_) {
            // This can run inside the clicked signal of a row's own Remove button, so the row is
            // hidden now and deleted later; deleting it at once would destroy the button while it
            // is still emitting.
            row.enabled->parentWidget()->hide();
            row.enabled->parentWidget()->deleteLater();
        }
        forwardRows_.clear();
        for (std::size_t index = 0; index < forwards.size(); ++index) {
            auto* line = new QWidget(addForward_->parentWidget());
            auto* layout = new QHBoxLayout(line);
            layout->setContentsMargins(0, 0, 0, 0);
            ForwardRow row{new QCheckBox(line), new QComboBox(line), new QLineEdit(line),
                           new QToolButton(line)};
            row.enabled->setAccessibleName(localized("Enabled"));
            for (const auto& [title, kind] : forwardKinds) row.kind->addItem(localized(title));
            row.kind->setFixedWidth(kindPickerWidth);
            row.spec->setFont(monospaced());
            row.remove->setIcon(
                RemotePanelStyle::symbol("list-remove", QStyle::SP_DialogCancelButton));
            row.remove->setText(QStringLiteral("\u2212"));
            row.remove->setAutoRaise(true);
            row.remove->setAccessibleName(localized("Remove"));
            layout->addWidget(row.enabled);
            layout->addWidget(row.kind);
            layout->addWidget(row.spec, 1);
            layout->addWidget(row.remove);
            // The index is fixed when the row is made. It is checked against the draft at the time
            // of the edit because a row waiting for deletion, or one not yet rebuilt, may point
            // past the end.
            const auto editForward = [this, index](std::function<void(PortForward&)> edit) {
                model_.editDraft([&](HostProfile& profile) {
                    if (index < profile.forwards.size()) edit(profile.forwards[index]);
                });
            };
            QObject::connect(row.enabled, &QCheckBox::toggled, this, [editForward](bool on) {
                editForward([on](PortForward& forward) { forward.enabled = on; });
            });
            QObject::connect(row.kind, &QComboBox::activated, this, [editForward](int chosen) {
                editForward([chosen](PortForward& forward) {
                    forward.kind = forwardKinds[static_cast<std::size_t>(chosen)].second;
                });
            });
            QObject::connect(
                row.spec, &QLineEdit::textEdited, this, [editForward](const QString& text) {
                    editForward(
                        [spec = text.toStdString()](PortForward& forward) { forward.spec = spec; });
                });
            // Removing entry 1 of three leaves two forwards against three rows, so the next sync
            // builds all rows anew and the old entry 2 gets a row with index 1.
            QObject::connect(row.remove, &QToolButton::clicked, this, [this, index] {
                model_.editDraft([index](HostProfile& profile) {
                    if (index < profile.forwards.size())
                        profile.forwards.erase(profile.forwards.begin() +
                                               static_cast<std::ptrdiff_t>(index));
                });
            });
            forwardsLayout_->addWidget(line);
            forwardRows_.push_back(row);
        }
        // New rows are blank and have to be filled whether or not the draft is dirty.
        force = true;
    }
    for (std::size_t index = 0; index < forwards.size(); ++index) {
        const auto& forward = forwards[index];
        const auto& row = forwardRows_[index];
        showChecked(row.enabled, forward.enabled);
        // A kind missing from the table would show as the first entry.
        int kindIndex = 0;
        for (std::size_t k = 0; k < forwardKinds.size(); ++k)
            if (forwardKinds[k].second == forward.kind) kindIndex = static_cast<int>(k);
        showIndex(row.kind, kindIndex);
        showText(row.spec, forward.spec, force);
        row.spec->setPlaceholderText(forward.kind == PortForward::Kind::dynamic
                                         ? QStringLiteral("1080")
                                         : QStringLiteral("8080:localhost:80"));
        // The normal colour is taken from a fresh default palette because the field's own may
        // still hold the red of an earlier refresh. Only the colour marks the invalid entry; the
        // text stays editable.
        QPalette palette = row.spec->palette();
        palette.setColor(QPalette::Text,
                         forward.isValid() ? QPalette().color(QPalette::Text) : QColor(Qt::red));
        row.spec->setPalette(palette);
    }
}

// Rebuilds the rows from scratch; removeRow also deletes the widgets in them. One of three states
// shows: the values once resolved, the error when there is one and no values, or the busy bar
// while there is neither.
void SSHHostEditor::syncEffective() {
    while (effectiveForm_->rowCount() > 0) effectiveForm_->removeRow(0);
    const auto& resolved = model_.resolved();
    const auto& error = model_.resolveError();
    resolveError_->setVisible(!resolved && error.has_value());
    resolveError_->setText(error ? QString::fromStdString(*error) : QString());
    resolveProgress_->setVisible(!resolved && !error);
    if (!resolved) return;
    // Titles are not translated here, unlike those of the form above, as most of them are ssh's
    // own option names.
    const auto addValue = [this](const char* title, const QString& value) {
        auto* label = new QLabel(value);
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        effectiveForm_->addRow(QString::fromUtf8(title), label);
    };
    addValue("Host", QString::fromStdString(resolved->hostName));
    addValue("User",
             resolved->user ? QString::fromStdString(*resolved->user) : QStringLiteral("\u2014"));
    addValue("Port", QString::number(resolved->port));
    // Hops are joined in the order proxyJumps gives them, so a and b read as a → b; without any
    // the row is left out.
    if (const auto jumps = resolved->proxyJumps(); !jumps.empty()) {
        QStringList hops;
        for (const auto& hop : jumps) hops << QString::fromStdString(hop);
        addValue("ProxyJump", hops.join(QStringLiteral(" \u2192 ")));
    }
    if (resolved->identityAgent) {
        addValue("IdentityAgent", QString::fromStdString(*resolved->identityAgent));
        auto* note = captionLabel(effective_);
        note->setText(localized(
            "IdentityAgent in ~/.ssh/config takes precedence over Ombry's agent setting."));
        // Added without a label, the note spans both columns, and effectiveRows relies on this to
        // pass over it.
        effectiveForm_->addRow(note);
    }
    if (resolved->sharesConnections())
        addValue("Multiplexing", localized("your ControlMaster setting"));
}

// Reads the values back from the widgets, so it tells what is displayed and not what the model
// holds. Rows without both a label and a field, such as the note on IdentityAgent, are skipped.
std::vector<std::pair<QString, QString>> SSHHostEditor::effectiveRows() const {
    std::vector<std::pair<QString, QString>> rows;
    for (int row = 0; row < effectiveForm_->rowCount(); ++row) {
        auto* label = effectiveForm_->itemAt(row, QFormLayout::LabelRole);
        auto* field = effectiveForm_->itemAt(row, QFormLayout::FieldRole);
        if (!label || !field) continue;
        // The casts hold because addRow makes a QLabel from a title and addValue puts a QLabel
        // beside it; a row with another kind of field would break them.
        rows.emplace_back(static_cast<QLabel*>(label->widget())->text(),
                          static_cast<QLabel*>(field->widget())->text());
    }
    return rows;
}

// Also read from the labels on display, in their order, so the result is as recent as the last
// sync.
std::vector<QString> SSHHostEditor::validationMessages() const {
    std::vector<QString> messages;
    for (int index = 0; index < messagesLayout_->count(); ++index)
        if (auto* label = qobject_cast<QLabel*>(messagesLayout_->itemAt(index)->widget()))
            messages.push_back(label->text());
    return messages;
}

void SSHHostEditor::pickColour(const QColor& colour) {
    const std::string hex = hexFromColour(colour);
    model_.editDraft([&](HostProfile& profile) {
        profile.environment = HostEnvironment::custom(profile.environment.label(), hex);
    });
}

// The new forward has the default specification of PortForward. Only the draft changes here; the
// row appears when sync finds one forward more than there are rows.
void SSHHostEditor::addForward() {
    model_.editDraft([](HostProfile& profile) {
        PortForward forward;
        forward.kind = PortForward::Kind::local;
        forward.enabled = true;
        profile.forwards.push_back(forward);
    });
}

}  // namespace Ombry
