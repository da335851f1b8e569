// The "Saved Layouts" panel: every saved layout under a fuzzy search field, with its pane count,
// open target and shortcut; opens the selected layout, moves its file to the trash or shows it
// in the file manager. The application's one is made by its root on first use and hidden (not
// destroyed) when closed. Every show and every delete reads the layouts folder afresh. Main
// thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <vector>

#include "OmbryLibrary/layout/LayoutLibrary.h"
#include "app/window/LayoutPrompts.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace Ombry {

class TerminalWindow;
class TerminalWindowPanes;
class TerminalWindowRegistry;

class LayoutsPanel final : public QWidget {
  public:
    // %1: the Save Current Layout shortcut's label.
    static constexpr const char* emptyStatus = "No saved layouts yet: %1 saves the current tab.";
    // How far below the top of the origin window the panel opens.
    static constexpr int offsetBelowOrigin = 60;

    // A layout opened with no origin window left goes to the front one of the open panes', which
    // outlive the panel.
    explicit LayoutsPanel(const TerminalWindowPanes& openPanes);

    void show(TerminalWindow* origin);
    void reload();
    void filter();
    void openSelected();
    void deleteSelected();
    void reveal();

    // "1 layout", "3 layouts".
    static QString countPhrase(std::size_t count);
    // The status line after a load.
    static QString statusText(const OmbryLibrary::LayoutLibrary::LoadResult& result);
    // "3 panes · New Window".
    static QString detailText(const OmbryLibrary::LayoutSpec& spec);
    // The row's spoken label: the name, the pane count and the shortcut.
    static QString accessibleLabel(const OmbryLibrary::LayoutSpec& spec);

    QLineEdit* search() const { return search_; }
    QListWidget* table() const { return table_; }
    QLabel* status() const { return status_; }
    const std::vector<OmbryLibrary::LayoutLibrary::Entry>& shown() const { return shown_; }

    // Hands a file (selected) or a folder to the file manager (a test sets its own).
    std::function<void(const std::filesystem::path& path, bool isFile)> revealer;
    // What the panel and the layouts it opens ask and how they refuse (a test sets its own).
    LayoutPrompts prompts;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void moveSelection(int step);
    const OmbryLibrary::LayoutLibrary::Entry* selectedEntry() const;

    QLineEdit* search_;
    QListWidget* table_;
    QLabel* status_;
    std::vector<OmbryLibrary::LayoutLibrary::Entry> all_;
    std::vector<OmbryLibrary::LayoutLibrary::Entry> shown_;
    const TerminalWindowPanes& openPanes_;
    QPointer<TerminalWindow> origin_;
    // The origin's registry, where a layout opened in a new window goes.
    TerminalWindowRegistry* windows_ = nullptr;
};

}  // namespace Ombry
