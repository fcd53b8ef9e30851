#include "capture/PreviewLayout.h"

#include <algorithm>

namespace {

constexpr double BUTTON_ROW_HEIGHT = 52;
constexpr double POPUP_ROW_HEIGHT = 40;
constexpr double SIDE_GAP = 16;
// However small the screen, the image area keeps this much, and a restylable preview
// keeps room for its pop-ups side by side.
constexpr double SMALLEST_IMAGE_SIDE = 120;
constexpr double SMALLEST_RESTYLABLE_WIDTH = 460;

} // namespace

PreviewLayout previewLayout(bool restylable, const QSizeF& imageSize, const QSizeF& room) {
    const double rows = BUTTON_ROW_HEIGHT + (restylable ? POPUP_ROW_HEIGHT : 0);
    QSizeF image(RESTYLABLE_IMAGE_WIDTH, RESTYLABLE_IMAGE_HEIGHT);
    if (!restylable) {
        image = imageSize;
        if (image.width() > RESTYLABLE_IMAGE_WIDTH || image.height() > RESTYLABLE_IMAGE_HEIGHT) {
            const double scale =
                std::min(RESTYLABLE_IMAGE_WIDTH / image.width(), RESTYLABLE_IMAGE_HEIGHT / image.height());
            image = QSizeF(image.width() * scale, image.height() * scale);
        }
    }
    if (!room.isEmpty()) {
        const double roomWidth = room.width();
        const double roomHeight = std::max(room.height() - rows, SMALLEST_IMAGE_SIDE);
        if (restylable) {
            // The image is drawn scaled into whatever area there is.
            image = QSizeF(std::clamp(roomWidth, SMALLEST_RESTYLABLE_WIDTH, image.width()),
                           std::min(roomHeight, image.height()));
        } else if (image.width() > roomWidth || image.height() > roomHeight) {
            const double scale = std::min(roomWidth / image.width(), roomHeight / image.height());
            image = QSizeF(image.width() * scale, image.height() * scale);
        }
    }
    const double w = image.width();
    const double h = image.height();

    PreviewLayout layout;
    layout.contentSize = QSizeF(w, h + rows);
    layout.imageRect = QRectF(0, BUTTON_ROW_HEIGHT, w, h);
    if (restylable) {
        layout.canvasPopupRect = QRectF(12, h + 60, 230, 26);
        layout.backdropPopupRect = QRectF(250, h + 60, w - 380, 26);
        layout.framePopupRect = QRectF(w - 122, h + 60, 110, 26);
    }
    layout.discardButtonRect = QRectF(12, 12, 96, 28);
    layout.saveButtonRect = QRectF(w - 108, 12, 96, 28);
    return layout;
}

std::optional<QPointF> previewOrigin(const QRectF& visibleFrame, const QRectF& frameWindow,
                                     const QSizeF& contentSize) {
    const double w = contentSize.width();
    const double t = contentSize.height();
    const double visibleMinY = visibleFrame.y();
    const double visibleMaxY = visibleFrame.y() + visibleFrame.height();
    // Centred on the frame window, below the top of the visible area, then above its
    // bottom: the bottom wins for a preview taller than the screen.
    const double frameMidY = frameWindow.y() + frameWindow.height() / 2;
    const double y = std::max(visibleMinY, std::min(frameMidY - t / 2, visibleMaxY - t));

    const double right = frameWindow.x() + frameWindow.width() + SIDE_GAP;
    if (visibleFrame.x() + visibleFrame.width() >= right + w) return QPointF(right, y);
    const double left = frameWindow.x() - SIDE_GAP - w;
    if (left >= visibleFrame.x()) return QPointF(left, y);
    return std::nullopt;
}

QRectF previewRoom(const QRectF& visibleFrame, const FrameExtents& frame) {
    // y is up: the bottom edge of the frame raises the room, its title bar lowers the top.
    return visibleFrame.adjusted(frame.left, frame.bottom, -frame.right, -frame.top);
}
