/*
 * Moves the frame window over content, either an area the user drags out or one worked out from a
 * window or the screen's visible frame. selectContent() hides the frame and opens an overlay; its
 * answer, or its closing, comes back through a zero timer to endContentSelection(), which restores
 * the frame and passes a chosen area to applyContentSelection(). The other commands compute a
 * rectangle at once and hand it to placeFrame(). selectionWindow_ marks a selection in progress
 * and is mirrored in the shared activity state. None of these placements happens while the frame's
 * geometry is locked.
 */
#include "capture/ContentFitting.h"

#include "capture/ContentSelection.h"
#include "capture/ContentSelectionWindow.h"
#include "capture/ScreenAreas.h"
#include "core/BringToFront.h"
#include "core/FrameWindowControl.h"
#include "core/MenuKeys.h"
#include "core/ScreenActivity.h"
#include "core/ScreenCoordinates.h"
#include "platform/Platform.h"
#include "platform/WindowList.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <functional>

namespace {

// Ends a selection whose overlay is closed by other means than a release or Escape
// (the window manager's close), so the frame never stays hidden.
class OverlayCloseWatch : public QObject {
  public:
    // The overlay is the parent, so the watch is destroyed with it and needs no other owner.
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

ContentFitting::ContentFitting(FeatureContext& context, QObject* parent)
    : QObject(parent)
    , context_(context) {}

ContentFitting::~ContentFitting() {
    delete selectionWindow_;
}

void ContentFitting::selectContent() {
    FrameWindowControl& frame = context_.frameWindow;
    if (selectionWindow_ || context_.activity.grabPending() || !frame.frameWindow() || frame.geometryLocked()) return;
    QScreen* screen = frame.frameScreen();
    if (!screen) return;

    // Both pointers turn null when their object goes, as this object or the screen may disappear
    // while the user is still dragging; a lost screen then ends as a cancelled selection.
    QPointer<ContentFitting> self(this);
    QPointer<QScreen> chosen(screen);
    // The overlay converts the rectangle to global points while it is still open; the
    // frame comes back in a later turn, once the overlay's event handling is over.
    auto completion = [self, chosen](std::optional<Rect> selection) {
        QTimer::singleShot(0, self, [self, chosen, selection] {
            if (self) self->endContentSelection(selection, chosen);
        });
    };
    auto* overlay = new ContentSelectionWindow(screen, frame.screenRatio(), completion);
    new OverlayCloseWatch(overlay, [self, overlay] {
        QTimer::singleShot(0, self, [self, overlay] {
            // A release or Escape may have ended this selection by the time the timer fires; then
            // the pointer no longer matches and no second ending runs.
            if (self && self->selectionWindow_ == overlay)
                self->endContentSelection(std::nullopt, nullptr);
        });
    });
    context_.menuKeys.installMenuKeys(overlay);
    selectionWindow_ = overlay;
    // Set before the overlay opens, so that CaptureRoad::capture() turns a grab down for as long
    // as it is up.
    context_.activity.setSelectionWindow(overlay);
    frame.hideFrame();
    overlay->open();
}

void ContentFitting::endContentSelection(std::optional<Rect> selection, QScreen* screen) {
    if (ContentSelectionWindow* overlay = selectionWindow_) {
        // Cleared before the overlay is hidden, so code reached from hide() finds no selection
        // open. Deletion waits for the event loop, since an event of the overlay may still be in
        // progress.
        selectionWindow_ = nullptr;
        context_.activity.setSelectionWindow(nullptr);
        overlay->hide();
        overlay->deleteLater();
    }
    context_.frameWindow.bringFrameToFront();
    if (!selection || !screen) {
        context_.frameWindow.flash(SELECTION_CANCELLED_MESSAGE);
        return;
    }
    applyContentSelection(*selection, screen);
}

void ContentFitting::applyContentSelection(const Rect& selection, QScreen* screen) {
    // The lock can have been set since selectContent() checked it; the frame then stays put
    // without a message.
    if (context_.frameWindow.geometryLocked()) return;
    const std::optional<Rect> visible = ::visibleFrame(screen);
    const ContentPlacement placement =
        visible ? placeContentSelection(selection, *visible, context_.frameWindow.screenRatio())
                : ContentPlacement{ContentPlacement::Outcome::outsideScreen, {}, false};
    if (placement.outcome == ContentPlacement::Outcome::placed) {
        // The rectangle was computed for this bar side, so the side is set before the frame is
        // placed.
        context_.frameWindow.setBarAbovePhone(placement.controlsAbovePhone);
        context_.frameWindow.placeFrame(placement.frame, false);
    }
    context_.frameWindow.bringFrameToFront();
    context_.frameWindow.flash(contentPlacementMessage(placement.outcome));
}

std::optional<FitTarget> ContentFitting::bestWindowUnderPhone() const {
    const FrameWindowControl& frame = context_.frameWindow;
    const WindowList* windowList = context_.platform.windowList.get();
    if (!frame.frameWindow() || !windowList || QGuiApplication::screens().isEmpty()) return std::nullopt;
    const std::optional<std::vector<WindowInfo>> windows =
        windowList->onScreenWindows(/*excludeDesktopElements=*/true);
    if (!windows) return std::nullopt;
    // The leading :: is needed, as the member of the same name hides the free function that makes
    // the choice.
    return ::bestWindowUnderPhone(*windows, QCoreApplication::applicationPid(),
                                  globalFrame(frame.frameWindow()), globalSpaceHeight(), frame.screenRatio(),
                                  ownTopLevelWindowNumbers());
}

void ContentFitting::smartFit() {
    FrameWindowControl& frame = context_.frameWindow;
    if (!frame.frameWindow() || frame.geometryLocked()) return;
    const std::optional<FitTarget> target = bestWindowUnderPhone();
    if (!target) {
        context_.frameWindow.flash(NO_WINDOW_UNDERNEATH_MESSAGE);
        return;
    }
    // Set only once a target is found, so a failed search leaves the bar where it was.
    // smartFitFrame() is not told a bar side, unlike snapFrame() and balancedFrame().
    frame.setBarAbovePhone(false);
    // The frame glides there; the message follows once it stands, as the glide's layouts
    // would overwrite it.
    QPointer<ContentFitting> self(this);
    // The message is built now because the target is gone when the glide ends; the callback holds
    // a guarded pointer in case this object is gone too.
    frame.placeFrame(
        smartFitFrame(target->rect, currentScreenAreas(), frame.visibleFrame(), frame.screenRatio()), true,
        [self, message = fitMessage(target->ownerName)] {
            if (self) self->context_.frameWindow.flash(message);
        });
}

void ContentFitting::snapFrameToFrontWindow() {
    FrameWindowControl& frame = context_.frameWindow;
    if (!frame.frameWindow() || frame.geometryLocked()) return;
    const std::optional<FrontWindowInfo> front = queryFrontWindow(context_.platform.windowList.get());
    if (!front) {
        context_.frameWindow.flash(NO_WINDOW_TO_SNAP_MESSAGE);
        return;
    }
    // The bounds are copied number for number, without flipping y; snapFrame() gets the global
    // space height along with them.
    const Rect bounds{front->bounds.x(), front->bounds.y(), front->bounds.width(), front->bounds.height()};
    frame.placeFrame(snapFrame(bounds, globalSpaceHeight(), currentScreenAreas(), frame.visibleFrame(),
                               frame.screenRatio(), frame.barAbovePhone()),
                     false);
    context_.frameWindow.flash(SNAPPED_MESSAGE);
}

void ContentFitting::balanceFrame() {
    FrameWindowControl& frame = context_.frameWindow;
    const std::optional<Rect> visible = frame.visibleFrame();
    if (!frame.frameWindow() || !visible || frame.geometryLocked()) return;
    frame.placeFrame(balancedFrame(*visible, frame.screenRatio(), frame.barAbovePhone()), false);
    context_.frameWindow.flash(BALANCED_MESSAGE);
}

// The handlers keep a bare this, so this object must outlive any use of the table's rows.
void ContentFitting::registerCommands(CommandTable& table) {
    table.add(MenuRow::snapFrameToFrontWindow, {.title = QStringLiteral("Snap Frame to Front Window"),
                                                .handler = [this](QAction*) { snapFrameToFrontWindow(); }});
    table.add(MenuRow::balanceFrame,
              {.title = QStringLiteral("Balance Frame"), .handler = [this](QAction*) { balanceFrame(); }});
    table.add(MenuRow::selectContent, {.title = QStringLiteral("Select Content"),
                                       .key = QKeySequence(Qt::CTRL | Qt::Key_S),
                                       .handler = [this](QAction*) { selectContent(); }});
    table.add(MenuRow::fitToWindowUnderneath, {.title = QStringLiteral("Fit to Window Underneath"),
                                               .key = QKeySequence(Qt::CTRL | Qt::Key_F),
                                               .handler = [this](QAction*) { smartFit(); }});
}
