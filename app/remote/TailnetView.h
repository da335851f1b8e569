// The tailnet picker's card: a header with the search field, the SSH user field and Refresh;
// the machines (a progress indicator while loading, "Tailnet unavailable" with the failure's
// sentence, the list, or no results for the search); a footer with the tailnet's name and the
// key hint. Typing filters, the arrows move the selection, Return connects the selection (or
// the first shown machine), a double click connects that row, Escape closes. Machine names and
// failure texts are shown as plain text, control characters replaced.
#pragma once

#include <QWidget>
#include <functional>

#include "app/remote/TailnetModel.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QToolButton;

namespace Ombry {

class TailnetView final : public QWidget {
  public:
    using Peer = TailnetModel::Peer;

    static constexpr int width = 560;
    static constexpr int height = 380;
    static constexpr int cornerRadius = 12;
    static constexpr int userFieldWidth = 130;
    static constexpr double offlineOpacity = 0.55;
    static constexpr const char* keyHint = "\u21A9 connect  \u00B7  esc close";

    TailnetView(TailnetModel& model, QWidget* parent = nullptr);

    std::function<void(const Peer&)> connect;
    std::function<void()> close;

    // Connects the selected shown machine, else the first shown; nothing when none is shown.
    void connectSelection();
    // A text from outside with every control character replaced by U+FFFD.
    static QString plainText(const std::string& text);

    QLineEdit* search() const { return search_; }
    QLineEdit* userField() const { return user_; }
    QToolButton* refreshButton() const { return refresh_; }
    QListWidget* list() const { return list_; }
    QLabel* failureTitle() const { return failureTitle_; }
    QLabel* failureText() const { return failureText_; }
    QLabel* noResults() const { return noResults_; }
    QLabel* tailnetName() const { return tailnetName_; }
    QLabel* hint() const { return hint_; }
    // The page shown: "loading", "failed", "list" or "empty".
    QString page() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void showState();
    void showSelection();

    TailnetModel& model_;
    QLineEdit* search_ = nullptr;
    QLineEdit* user_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* failed_ = nullptr;
    QLabel* failureTitle_ = nullptr;
    QLabel* failureText_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* noResults_ = nullptr;
    QLabel* tailnetName_ = nullptr;
    QLabel* hint_ = nullptr;
    std::vector<Peer> shown_;
    bool refreshedOnShow_ = false;
};

}  // namespace Ombry
