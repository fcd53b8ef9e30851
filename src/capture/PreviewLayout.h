#pragma once
// The preview window's geometry, in points. Content coordinates have their origin at the
// bottom left of the content area, y up; screen frames are global points with the origin
// at the bottom left of the first screen, y up. The preview window converts to Qt's
// top-left coordinates when it places its widgets.
#include "platform/WindowPlacement.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

inline constexpr double RESTYLABLE_IMAGE_WIDTH = 560;
inline constexpr double RESTYLABLE_IMAGE_HEIGHT = 600;

struct PreviewLayout {
    QSizeF contentSize;
    QRectF imageRect;
    // The style pop-ups: only in a restylable preview, else empty.
    QRectF canvasPopupRect;
    QRectF backdropPopupRect;
    QRectF framePopupRect;
    QRectF discardButtonRect;
    QRectF saveButtonRect;
};

// A restylable preview has an image area of 560 x 600 and a row of pop-ups; a fixed one
// shows the image at its own size (`imageSize`, points), scaled down to fit 560 x 600
// and never enlarged. `room` is the most content the screen can show (see
// previewRoom); where the preview would not fit in it, the image area gives way, a fixed
// one keeping the image's proportions, so that the buttons and pop-ups stay on the screen.
// An empty room holds anything.
PreviewLayout previewLayout(bool restylable, const QSizeF& imageSize, const QSizeF& room = QSizeF());

// What a screen's visible frame (global points, origin bottom left) leaves for a window's
// content once the window manager's frame is put around it.
QRectF previewRoom(const QRectF& visibleFrame, const FrameExtents& frame);

// Where the preview window's bottom-left corner goes: beside the frame window
// (`frameWindow`, its frame) on the right when there is room in `visibleFrame`, else on
// the left; none when neither side has room (the window is then centred on its screen).
std::optional<QPointF> previewOrigin(const QRectF& visibleFrame, const QRectF& frameWindow,
                                     const QSizeF& contentSize);
