// The content of the SSH hosts window: the list column (search field, hosts grouped in sections,
// empty states, the add row and the configuration note) beside the detail column (the host
// editor, or "Select a host"). Holds no state of its own: everything is read from and written to
// the model; opening a host goes back to the window's owner through `connect`.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/remote/SSHHostsModel.h"
#include "app/remote/SSHHostsPanel.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ombry {

class SSHHostEditor;

class SSHHostsView final : public QWidget {
  public:
    using HostProfile = OmbryLibrary::HostProfile;
    using Where = SSHHostsPanel::Where;

    static constexpr int listMinimumWidth = 240;
    static constexpr int listIdealWidth = 280;
    static constexpr int listMaximumWidth = 360;
    static constexpr int detailMinimumWidth = 420;
    static constexpr const char* matchBlocksSentence =
        " Match block(s): their hosts apply when you connect but cannot be listed.";

    // A read-and-write pair over a field of the model's draft.
    template <typename Value>
    struct Binding {
        std::function<Value()> get;
        std::function<void(const Value&)> set;
    };

    SSHHostsView(SSHHostsModel& model, QWidget* parent = nullptr);

    // Opens a host; supplied by the window's owner.
    std::function<void(const HostProfile&, Where)> connect;

    // A whole field of the draft; the fallback is read when there is no draft.
    template <typename Value>
    static Binding<Value> binding(SSHHostsModel& model, Value HostProfile::*field, Value fallback) {
        return {[&model, field, fallback] {
                    return model.draft() ? (*model.draft()).*field : fallback;
                },
                [&model, field](const Value& value) {
                    model.editDraft([&](HostProfile& profile) { profile.*field = value; });
                }};
    }
    // An optional text as text: empty reads as none and none as empty.
    static Binding<std::string> optionalTextBinding(SSHHostsModel& model,
                                                    std::optional<std::string> HostProfile::*field);
    // A list of texts as one text joined by ", "; written split at ",", trimmed, empties dropped.
    static Binding<std::string> commaListBinding(SSHHostsModel& model,
                                                 std::vector<std::string> HostProfile::*field);
    // The environment as "none", "development", "staging", "production" or "custom".
    static Binding<std::string> environmentKindBinding(SSHHostsModel& model);

    // The configuration note under the add row; empty when there is nothing to say.
    static QString configNote(int matchBlocks, const std::vector<std::string>& warnings);

    // Shown parts, for tests and the accessibility tree.
    QLineEdit* search() const { return search_; }
    QTreeWidget* list() const { return list_; }
    QLabel* emptyTitle() const { return emptyTitle_; }
    QLabel* emptyDescription() const { return emptyDescription_; }
    QLineEdit* addField() const { return addField_; }
    QPushButton* addButton() const { return addButton_; }
    QLabel* note() const { return note_; }
    QLabel* selectHost() const { return selectHost_; }
    SSHHostEditor* editor() const { return editor_; }
    // The destinations listed, in list order, and the sections shown.
    std::vector<std::string> listedDestinations() const;
    std::vector<std::string> shownSections() const;
    // Opens the listed row of a destination as a double click does.
    void activateRow(const std::string& destination);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* makeListColumn();
    void rebuildList();
    void showSelection();
    void updateAddRow();
    void updateNote();
    void updateDetail();

    SSHHostsModel& model_;
    bool appeared_ = false;
    QLineEdit* search_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyDescription_ = nullptr;
    QLineEdit* addField_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QLabel* note_ = nullptr;
    QStackedWidget* detail_ = nullptr;
    QLabel* selectHost_ = nullptr;
    SSHHostEditor* editor_ = nullptr;
};

}  // namespace Ombry
