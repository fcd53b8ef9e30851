// "Select Content": the overlay in which the user drags out the content to frame, and
// placing the frame over it.
#include "capture/ContentSelection.h"
#include "capture/ContentSelectionWindow.h"
#include "core/ScreenCoordinates.h"
#include "shell/AppDelegate.h"
#include "shell/OverlayWindow.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <functional>

namespace {

void bringToFront(QWidget* window) {
    if (!window) return;
    window->show();
    window->raise();
    window->activateWindow();
}

// Ends a selection whose overlay is closed by other means than a release or Escape
// (the window manager's close), so the frame never stays hidden.
class OverlayCloseWatch : public QObject {
  public:
    OverlayCloseWatch(QWidget* overlay, std::function<void()> onClose)
        : QObject(overlay)
        , onClose_(std::move(onClose)) {
        overlay->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close && onClose_) onClose_();
        return false;
    }

  private:
    std::function<void()> onClose_;
};

} // namespace

void AppDelegate::selectContent() {
    if (contentSelectionWindow || !window) return;
    QScreen* screen = screenOf(window);
    if (!screen) return;

    QPointer<AppDelegate> self(this);
    QPointer<QScreen> chosen(screen);
    // The overlay converts the rectangle to global points while it is still open; the
    // frame comes back in a later turn, once the overlay's event handling is over.
    auto completion = [self, chosen](std::optional<Rect> selection) {
        QTimer::singleShot(0, self, [self, chosen, selection] {
            if (self) self->endContentSelection(selection, chosen);
        });
    };
    auto* overlay = new ContentSelectionWindow(screen, screenRatio(), completion);
    new OverlayCloseWatch(overlay, [self, overlay] {
        QTimer::singleShot(0, self, [self, overlay] {
            if (self && self->contentSelectionWindow == overlay)
                self->endContentSelection(std::nullopt, nullptr);
        });
    });
    installMenuKeys(overlay);
    contentSelectionWindow = overlay;
    window->hide();
    overlay->open();
}

void AppDelegate::endContentSelection(std::optional<Rect> selection, QScreen* screen) {
    if (ContentSelectionWindow* overlay = contentSelectionWindow) {
        contentSelectionWindow = nullptr;
        overlay->hide();
        overlay->deleteLater();
    }
    bringToFront(window);
    if (!selection || !screen) {
        flash(SELECTION_CANCELLED_MESSAGE);
        return;
    }
    applyContentSelection(*selection, screen);
}

void AppDelegate::applyContentSelection(const Rect& selection, QScreen* screen) {
    const std::optional<Rect> visible = ::visibleFrame(screen);
    const ContentPlacement placement =
        visible ? placeContentSelection(selection, *visible, screenRatio())
                : ContentPlacement{ContentPlacement::Outcome::outsideScreen, {}, false};
    if (placement.outcome == ContentPlacement::Outcome::placed) {
        controlsAbovePhone = placement.controlsAbovePhone;
        setWindowFrame(placement.frame, false);
    }
    bringToFront(window);
    flash(contentPlacementMessage(placement.outcome));
}
