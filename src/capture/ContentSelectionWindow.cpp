#include "capture/ContentSelectionWindow.h"

#include "capture/ContentSelection.h"
#include "capture/ContentSelectionView.h"
#include "core/ScreenCoordinates.h"
#include "platform/Compositor.h"
#include "platform/WindowPlacement.h"

#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

ContentSelectionWindow::ContentSelectionWindow(QScreen* screen, double ratio, Completion completion)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , screen_(screen)
    , screenFrame_(fromQtRect(QRectF(screen->geometry()), globalSpaceHeight())) {
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Select Content"));
    setGeometry(screen->geometry());

    view_ = new ContentSelectionView(
        ratio,
        [frame = screenFrame_, completion = std::move(completion)](std::optional<Rect> viewRect) {
            completion(viewRect ? std::optional<Rect>(selectionOnScreen(*viewRect, frame)) : std::nullopt);
        },
        this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

namespace {

// Without a compositor a window hidden just before (the frame window) stays in the
// screen's pixels until the windows under it have repainted: the grab waits as long as
// a capture waits for the frame to vanish.
constexpr int FROZEN_GRAB_DELAY_MS = 400;

} // namespace

void ContentSelectionWindow::open() {
    if (!screen_ || compositingManagerRunning()) return show();
    QTimer::singleShot(FROZEN_GRAB_DELAY_MS, this, [this] {
        if (screen_) view_->setFrozenBackdrop(screen_->grabWindow(0));
        show();
    });
}

void ContentSelectionWindow::show() {
    showFullScreen();
    setOnAllDesktops(this);
    raise();
    activateWindow();
    view_->setFocus(Qt::ActiveWindowFocusReason);
}

#include "moc_ContentSelectionWindow.cpp"
