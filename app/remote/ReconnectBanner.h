// The banner over the bottom of a remote pane whose connection dropped: "Connection to <host>
// lost — reconnecting in <n> s (<attempt>/5)", counting down each second to 0 and staying there,
// with "Reconnect Now" (the default button: Return) and "Stop". It only informs: the
// reconnection runs from the supervisor's schedule. Centred, 16 points above the pane's bottom,
// in the window background colour of the current palette. Main thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/remote/MainLoopReconnectClock.h"

class QLabel;
class QPushButton;

namespace Ombry {

class ReconnectBanner final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int bottomInset = 16;
    static constexpr double tickSeconds = 1;
    static constexpr const char* nowTitle = "Reconnect Now";
    static constexpr const char* stopTitle = "Stop";

    // Laid over `pane` (its parent) and shown; the countdown starts at once.
    ReconnectBanner(const QString& host, std::int64_t attempt, double delay, QWidget* pane,
                    std::shared_ptr<TermMux::ReconnectClock> clock);
    ~ReconnectBanner() override;

    std::function<void()> onNow;
    std::function<void()> onCancel;

    std::int64_t remaining() const { return remaining_; }
    QString text() const;
    QLabel* label() const { return label_; }
    QPushButton* nowButton() const { return now_; }
    QPushButton* stopButton() const { return stop_; }
    bool isCounting() const { return tick_.has_value(); }
    // Stops the countdown; the banner stays until removed.
    void stopTimer();

    void nowTapped();
    void cancelTapped();

    // The sentence spoken when the banner appears.
    static QString announcement(const QString& host);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void scheduleTick();
    void refreshText();
    void applyPalette();
    void place();

    QString host_;
    std::int64_t attempt_;
    std::int64_t remaining_;
    std::shared_ptr<TermMux::ReconnectClock> clock_;
    std::optional<TermMux::ReconnectClock::Handle> tick_;
    QLabel* label_;
    QPushButton* now_;
    QPushButton* stop_;
};

}  // namespace Ombry
