// The settings window: the settings of ombry.toml in four sections with one control
// each, a search field that filters them, a link that opens the file, and a warning line while
// the configuration reports an error. It holds no copy of the settings: every control shows the
// configuration's values and every change goes through AppConfiguration::setValue (alert off).
// One shared window for the run; closing only hides it. Main thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "OmbryLibrary/config/ConfigurationKey.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace Ombry {

class AppConfiguration;

class ConfigurationWindow final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int width = 620;
    static constexpr int height = 560;
    static constexpr int minimumWidth = 530;
    static constexpr int minimumHeight = 420;
    static constexpr double fontSizeStep = 0.5;
    static constexpr int textFieldWidth = 240;

    // The window over the application's configuration is the composition root's, made on first
    // use. Shows the window, active and in front.
    void showWindow();

    // A window over a given configuration (the application's, or a test's), which outlives it.
    explicit ConfigurationWindow(AppConfiguration& configuration);

    // Asks before shell history is imported; true to import.
    std::function<bool()> confirmHistoryImport;
    // The application's notification-content toggle (asks before turning it on); nothing
    // happens while unset.
    std::function<void()> toggleNotificationContent;
    // Why desktop notifications are off, shown under the notification row; empty or unset: they
    // are on.
    std::function<QString()> notificationStatus;
    // Opens the on-device prediction model's panel; nothing happens while unset.
    std::function<void()> manageLocalModel;

    QLineEdit* searchField() const { return search_; }
    QLabel* warningLine() const { return warning_; }
    // The error's own text under the warning line, shown with it.
    QLabel* warningDetail() const { return warningDetail_; }
    QLabel* noResultsView() const { return noResults_; }
    // The control of a key, named by its TOML path.
    QWidget* control(OmbryLibrary::ConfigurationKey key) const;
    // The sections shown for the current search, by title.
    QStringList visibleSectionTitles() const;
    // The keys shown for the current search.
    std::vector<OmbryLibrary::ConfigurationKey> visibleKeys() const;

  private:
    struct Row {
        OmbryLibrary::ConfigurationKey key;
        QWidget* widget;
        std::function<void()> refresh;  // shows the value in effect
    };
    struct Section {
        QGroupBox* box;
        std::vector<Row> rows;
    };

    Row makeRow(OmbryLibrary::ConfigurationKey key, QWidget* parent);
    // The font family or colour theme: a list of what is installed, the setting's own value
    // when it is not among them, and beneath it why the setting is not in effect.
    Row appearanceRow(OmbryLibrary::ConfigurationKey key, const QString& title, QWidget* parent);
    // The notification-content box with the reason notifications are off beneath it.
    Row notificationRow(OmbryLibrary::ConfigurationKey key, QWidget* box,
                        std::function<void()> refreshBox);
    void write(const OmbryLibrary::ConfigurationValue& value, OmbryLibrary::ConfigurationKey key);
    void refresh();
    void filter();
    void openConfigurationFile();

    AppConfiguration& configuration_;
    QLineEdit* search_;
    QLabel* warning_;
    QLabel* warningDetail_;
    QScrollArea* scroll_;
    QLabel* noResults_;
    std::vector<Section> sections_;
};

}  // namespace Ombry
