// The "Terminal MCP Activity" panel: the agent bridge's activity log as a three-column table
// (time, activity, outcome), oldest first. It shows a snapshot taken when it is shown or when
// "Refresh" is pressed, never following new events by itself, and drops the snapshot when it
// closes. The window is built on the first show and afterwards only hidden and shown again.
// Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "OmbryLibrary/agent/TerminalMCPActivity.h"

class QLabel;
class QTableWidget;
class QWidget;

namespace Ombry {

class TerminalMCPActivityPanel final : public QObject {
  public:
    static constexpr const char* menuTargetName = "TerminalMCPActivityPanel";
    static constexpr int panelWidth = 660;
    static constexpr int panelHeight = 340;
    static constexpr int minimumWidth = 560;
    static constexpr int minimumHeight = 260;

    // The composition root owns the application's panel over the process's log and answers
    // "show:" and "refresh:" of the menu item "Terminal MCP Activity…" with it.
    explicit TerminalMCPActivityPanel(OmbryLibrary::TerminalMCPActivity& log);
    ~TerminalMCPActivityPanel() override;

    void show();
    void refresh();

    // The window; null until the first show.
    QWidget* panel() const { return panel_.get(); }
    QTableWidget* table() const { return table_; }
    QString statusText() const;
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // The one-line label of a cell, its tool tip repeating its text; null for a column other
    // than "Time", "Activity" and "Outcome" or a row outside the snapshot.
    std::unique_ptr<QLabel> cellView(const QString& column, int row) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildPanel();
    void reloadTable();
    void windowWillClose();

    OmbryLibrary::TerminalMCPActivity& log_;
    std::unique_ptr<QWidget> panel_;
    QTableWidget* table_;  // owned by the panel once built, until then by tableOwner_
    std::unique_ptr<QWidget> tableOwner_;
    QLabel* status_;
    std::vector<OmbryLibrary::TerminalMCPActivity::Entry> rows_;
};

}  // namespace Ombry
