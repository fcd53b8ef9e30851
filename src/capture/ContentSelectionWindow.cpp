#include "capture/ContentSelectionWindow.h"

#include "capture/ContentSelection.h"
#include "capture/ContentSelectionView.h"
#include "platform/Compositor.h"
#include "platform/WindowPlacement.h"
#include "shell/ScreenCoordinates.h"

#include <QScreen>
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

void ContentSelectionWindow::open() {
    if (screen_ && !compositingManagerRunning()) view_->setFrozenBackdrop(screen_->grabWindow(0));
    showFullScreen();
    setOnAllDesktops(this);
    raise();
    activateWindow();
    view_->setFocus(Qt::ActiveWindowFocusReason);
}

#include "moc_ContentSelectionWindow.cpp"
