// The library panel's root widget (680 by 460, a rounded dark background): the header with the
// search field and the tab picker, the history filter bar, the content (a tab's list, the
// template fill-in or the saved-command editor), the footer of key hints and the failure alert.
// It draws the state of its LibraryView and sends it every user event; keys of the panel's key
// map are taken anywhere inside it (Command-… is Ctrl+Shift+… here).
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <thread>

#include "OmbryLibrary/library/LibraryView.h"
#include "app/library/LibraryCommandEditor.h"
#include "app/library/LibraryFillInForm.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace OmbryLibrary {
class CommandStore;
}

namespace Ombry {

class LibraryHistoryFilterBar;
class LibraryKeyHints;
class LibraryRowList;
class LibraryShortcutsView;

class LibraryPanelView final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int cornerRadius = 16;
    static constexpr double backgroundOpacity = 0.96;
    static constexpr int pickerWidth = 270;

    LibraryPanelView(OmbryLibrary::LibraryContext context, OmbryLibrary::LibraryTab tab,
                     std::shared_ptr<OmbryLibrary::CommandStore> store, QWidget* parent);
    ~LibraryPanelView() override;

    // Shows the state, focuses the search field and starts loading the stored history.
    void start();
    void focusSearch();

    OmbryLibrary::LibraryView& model() { return *model_; }
    QLineEdit* searchField() const { return search_; }
    LibraryRowList* commandList() const { return commandList_; }
    LibraryRowList* historyList() const { return historyList_; }
    LibraryShortcutsView* shortcutsView() const { return shortcuts_; }
    LibraryFillInForm* fillInForm() const { return fillIn_; }
    LibraryCommandEditor* editor() const { return editor_; }
    QWidget* failureAlert() const { return alert_; }
    QLabel* emptyMessage() const { return emptyMessage_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Children do not all take the panel's palette from it (those in scroll areas, the tab
    // buttons): gives the widget and every child the palette.
    static void adoptPalette(QWidget* widget, const QPalette& palette);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void buildHeader(QVBoxLayout* column);
    void buildContent(QVBoxLayout* column);
    void buildAlert();
    void render();
    void renderContent();
    void showHistoryMenu(int row, QPoint global);
    QVariant commandRowText(int row, int role) const;
    QVariant historyRowText(int row, int role) const;
    void commandRowClicked(int row, QPoint inRow);
    void loadStoredHistory();
    bool handleKeyPress(QObject* watched, QKeyEvent* event);

    std::unique_ptr<OmbryLibrary::LibraryView> model_;
    QLineEdit* search_ = nullptr;
    std::vector<QPushButton*> tabButtons_;
    LibraryHistoryFilterBar* filterBar_ = nullptr;
    QStackedWidget* content_ = nullptr;
    LibraryRowList* commandList_ = nullptr;
    LibraryRowList* historyList_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyMessage_ = nullptr;
    QPushButton* emptyButton_ = nullptr;
    LibraryShortcutsView* shortcuts_ = nullptr;
    QPointer<LibraryFillInForm> fillIn_;
    QPointer<LibraryCommandEditor> editor_;
    LibraryKeyHints* footer_ = nullptr;
    QWidget* alert_ = nullptr;
    QLabel* alertMessage_ = nullptr;
    std::string shownQuery_;
    bool rendering_ = false;
    // The stored history's load; joined by the next load and when the view goes, so no read
    // outlives the panel (the history's settings go after it).
    std::jthread historyLoad_;
};

}  // namespace Ombry
