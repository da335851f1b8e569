// The options panel of one command: every option its manual page documents in a filterable
// two-column table, the options the command line already uses marked "✓ ", and Return or a
// double-click typing the chosen option at the pane's prompt (nothing runs). At its top the
// assistant box writes a whole command from a description. A dark tool window, one per command:
// the registry it was opened in (OptionsPanels, the composition root's, handed to the panes in
// their effects) keeps it until it is closed, and opening the same command again only raises it.
// It hides while the application is inactive. Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OmbryLibrary/ai/ManPage.h"
#include "app/ai/AssistantBox.h"
#include "app/ai/OptionsFilter.h"

class QLabel;
class QLineEdit;
class QTableView;

namespace Ombry {

class OptionsPanels;
class OptionsTableModel;

class OptionsPanel final : public QWidget {
    Q_OBJECT
  public:
    using Operation = std::function<void(const std::string&)>;
    using UsedOptions = std::set<std::string, std::less<>>;

    static constexpr int width = 620;
    static constexpr int height = 520;
    static constexpr int minimumWidth = 420;
    static constexpr int minimumHeight = 260;
    static constexpr int flagColumnWidth = 170;
    static constexpr int flagColumnMinimumWidth = 110;

    // Its assistant asks the model and checks answers against the pages; neither registers
    // nor shows the panel.
    OptionsPanel(std::string command, OmbryLibrary::ManPage page, std::string line,
                 std::optional<Operation> insert, std::optional<Operation> replace,
                 AssistantBox::Model model, OmbryLibrary::ManPageSource& pages);
    ~OptionsPanel() override;

    // The option names the line's tokens use, as the page knows them.
    static UsedOptions usedOptions(const OmbryLibrary::ManPage& page, const std::string& line);
    static QString titleFor(const std::string& command, std::size_t entries);

    // The search field's action: shows the entries that match its text.
    void filter();
    // Types the first name of the selected entry at the prompt; nothing without a selection or
    // an insert operation.
    void insertSelected();

    const std::string& command() const { return command_; }
    const UsedOptions& used() const { return used_; }
    QLineEdit* search() const { return search_; }
    QTableView* table() const { return table_; }
    OptionsTableModel* rows() const { return model_; }
    AssistantBox* assistant() const { return assistant_; }
    QLabel* hint() const { return hint_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void selectFirstRowIfNone();
    void unregister();

    friend class OptionsPanels;
    OptionsPanels* registry_ = nullptr;

    std::string command_;
    OmbryLibrary::ManPage page_;
    std::string line_;
    UsedOptions used_;
    std::optional<Operation> insert_;
    std::optional<Operation> replace_;
    OptionsFilter filter_;
    OptionsTableModel* model_;
    QTableView* table_;
    QLineEdit* search_;
    AssistantBox* assistant_;
    QLabel* hint_;
    bool hiddenWhileInactive_ = false;
};

// The open options panels, one per command, with the model their assistants ask; deletes its
// panels when it goes.
class OptionsPanels final {
  public:
    using Operation = OptionsPanel::Operation;
    explicit OptionsPanels(AssistantBox::Model model) : model_(std::move(model)) {}
    ~OptionsPanels();
    OptionsPanels(const OptionsPanels&) = delete;
    OptionsPanels& operator=(const OptionsPanels&) = delete;

    // Raises the command's open panel, or makes, registers, centres and raises a new one whose
    // assistant checks answers against the pages (the page's source, which must outlive it).
    OptionsPanel* open(const std::string& command, const OmbryLibrary::ManPage& page,
                       OmbryLibrary::ManPageSource& pages, const std::string& line,
                       std::optional<Operation> insert, std::optional<Operation> replace);
    // The command's open panel; null when none.
    OptionsPanel* find(const std::string& command) const;
    std::size_t openCount() const { return panels_.size(); }

  private:
    friend class OptionsPanel;
    AssistantBox::Model model_;
    std::map<std::string, QPointer<OptionsPanel>> panels_;
};

}  // namespace Ombry
