// A pane: the terminal surface of one session with what the tab lays over it (the dim overlay of
// unfocused panes, the exit banner, short toasts). The tab's split tree holds pane views. The
// pane owns its surface and shares its session.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/pane/ExitBanner.h"
#include "app/pane/PaneSession.h"

class QLabel;
class QTimer;

namespace Ombry {

class PaneView final : public QWidget {
    Q_OBJECT
  public:
    PaneView(std::shared_ptr<PaneSession> session, QWidget* surface);
    ~PaneView() override;

    PaneSession& session() const { return *session_; }
    const std::shared_ptr<PaneSession>& sharedSession() const { return session_; }
    QWidget* surface() const { return surface_; }

    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    bool isActivePane() const { return active_; }
    // The focused pane (or the only one) is not dimmed.
    void setActivePane(bool active);
    bool isDimmed() const;
    bool atPrompt = false;
    // Said to the user once the pane is shown (e.g. the fallback shell runs).
    QString launchWarning;

    // Called when the surface gains keyboard focus, and with each new title.
    std::function<void(PaneView*)> onFocus;
    std::function<void(const QString&)> onTitleChange;

    void focusSurface();
    bool surfaceHasFocus() const;
    void showToast(const QString& text);
    QString toastText() const;

    // The banner shown after the program ended (centred, 16 points above the bottom).
    void attachExitBanner(ExitBanner* banner);
    ExitBanner* exitBanner() const { return banner_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void placeOverlays();

    std::shared_ptr<PaneSession> session_;
    QWidget* surface_;
    QWidget* dim_;
    QLabel* toast_;
    QTimer* toastTimer_;
    QPointer<ExitBanner> banner_;
    QString title_;
    bool active_ = true;
};

}  // namespace Ombry
