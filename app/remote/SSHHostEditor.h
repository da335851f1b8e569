// The detail column of the SSH hosts window: the selected host's draft as an editable form
// (identity, environment, connection, port forwards, notes), the effective ssh -G values of the
// host read-only beside them, the draft's validation messages in red below the form (in view
// however far it is scrolled), and the action bar
// (Forget Ombry Settings, Save, Open In, Connect). Every edit goes through the model's draft and
// marks it dirty; nothing reaches the store until Save. Keeps no state of its own.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/remote/SSHHostsModel.h"
#include "app/remote/SSHHostsPanel.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace Ombry {

class SSHHostEditor final : public QWidget {
  public:
    using HostProfile = OmbryLibrary::HostProfile;
    using Where = SSHHostsPanel::Where;

    static constexpr const char* customLabel = "Custom";
    static constexpr const char* customColour = "AF52DE";
    static constexpr int kindPickerWidth = 110;
    static constexpr int formPadding = 16;
    static constexpr int barPadding = 10;
    static constexpr int notesMinimumLines = 2;
    static constexpr int notesMaximumLines = 5;

    SSHHostEditor(SSHHostsModel& model, QWidget* parent = nullptr);

    // Opens the draft; supplied by the view.
    std::function<void(const HostProfile&, Where)> connect;

    // The port presentation: an optional sign and decimal digits, nothing else.
    static std::optional<std::int64_t> portFromText(const std::string& text);
    // The colour presentation: one leading "#" dropped, the rest read as a hexadecimal 32-bit
    // number (0 when it does not read), and six upper-case hex digits written back.
    static QColor colourFromHex(const std::string& hex);
    static std::string hexFromColour(const QColor& colour);
    // "Panes on this host get a red border, …"; empty unless the environment is production.
    static QString productionNote(const OmbryLibrary::HostEnvironment& environment);

    // Stores a picked colour in the custom environment, as the colour picker does.
    void pickColour(const QColor& colour);
    // Appends an empty local forward, as "Add Forward" does.
    void addForward();

    // The form's controls, for tests and accessibility.
    QLabel* destination() const { return destination_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* groupField() const { return group_; }
    QLineEdit* tagsField() const { return tags_; }
    QComboBox* environmentPicker() const { return environment_; }
    QLineEdit* labelField() const { return label_; }
    QPushButton* colourButton() const { return colour_; }
    QLabel* productionNoteLabel() const { return productionNote_; }
    QLineEdit* portField() const { return port_; }
    QLineEdit* jumpsField() const { return jumps_; }
    QComboBox* transportPicker() const { return transport_; }
    QLabel* moshNote() const { return moshNote_; }
    QComboBox* persistencePicker() const { return persistence_; }
    QLineEdit* tmuxSessionField() const { return tmuxSession_; }
    QCheckBox* reconnectToggle() const { return reconnect_; }
    QCheckBox* integrationToggle() const { return integration_; }
    QLineEdit* agentSocketField() const { return agentSocket_; }
    QPlainTextEdit* notesField() const { return notes_; }
    QPushButton* addForwardButton() const { return addForward_; }
    // One per forward: enabled toggle, kind picker, spec field, remove button.
    struct ForwardRow {
        QCheckBox* enabled;
        QComboBox* kind;
        QLineEdit* spec;
        QToolButton* remove;
    };
    const std::vector<ForwardRow>& forwardRows() const { return forwardRows_; }
    // "Host", "User", … with their values, in order; empty while there is no configuration.
    std::vector<std::pair<QString, QString>> effectiveRows() const;
    QLabel* resolveErrorLabel() const { return resolveError_; }
    QWidget* resolveProgress() const { return resolveProgress_; }
    std::vector<QString> validationMessages() const;
    QWidget* validationMessagesArea() const { return messages_; }
    QPushButton* forgetButton() const { return forget_; }
    QPushButton* saveButton() const { return save_; }
    QToolButton* openInButton() const { return openIn_; }
    QPushButton* connectButton() const { return connect_; }

    // Whether a field row of the form is shown (for a control of the form).
    bool isRowShown(QWidget* field) const;

  private:
    QWidget* makeForm();
    QWidget* makeActionBar();
    void sync();
    void syncForwards(bool force);
    void syncEffective();
    void setRowShown(QWidget* field, bool shown);

    SSHHostsModel& model_;
    QFormLayout* identity_ = nullptr;
    QFormLayout* connection_ = nullptr;
    QLabel* destination_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* group_ = nullptr;
    QLineEdit* tags_ = nullptr;
    QComboBox* environment_ = nullptr;
    QLineEdit* label_ = nullptr;
    QPushButton* colour_ = nullptr;
    QLabel* productionNote_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLineEdit* jumps_ = nullptr;
    QComboBox* transport_ = nullptr;
    QLabel* moshNote_ = nullptr;
    QComboBox* persistence_ = nullptr;
    QLineEdit* tmuxSession_ = nullptr;
    QCheckBox* reconnect_ = nullptr;
    QCheckBox* integration_ = nullptr;
    QLineEdit* agentSocket_ = nullptr;
    QVBoxLayout* forwardsLayout_ = nullptr;
    std::vector<ForwardRow> forwardRows_;
    QPushButton* addForward_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QWidget* effective_ = nullptr;
    QFormLayout* effectiveForm_ = nullptr;
    QLabel* resolveError_ = nullptr;
    QWidget* resolveProgress_ = nullptr;
    QWidget* messages_ = nullptr;
    QVBoxLayout* messagesLayout_ = nullptr;
    QPushButton* forget_ = nullptr;
    QPushButton* save_ = nullptr;
    QToolButton* openIn_ = nullptr;
    QPushButton* connect_ = nullptr;
};

}  // namespace Ombry
