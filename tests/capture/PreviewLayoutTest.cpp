#include "capture/PreviewLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(PreviewLayout, FixedPreviewsShowTheImageScaledDownOnly) {
    struct Case {
        const char* name;
        QSizeF image;
        QSizeF imageArea;
        QSizeF content;
    };
    const std::vector<Case> cases = {
        {"small image unscaled", {300, 200}, {300, 200}, {300, 252}},
        {"large image halved", {1120, 1200}, {560, 600}, {560, 652}},
        {"tall image scaled by 0.2", {1000, 3000}, {200, 600}, {200, 652}},
        {"exactly the area", {560, 600}, {560, 600}, {560, 652}},
        {"wide image, no rounding", {1700, 100}, {560, 100 * 560.0 / 1700}, {560, 100 * 560.0 / 1700 + 52}},
    };
    for (const Case& c : cases) {
        const PreviewLayout layout = previewLayout(false, c.image);
        EXPECT_EQ(layout.imageRect, QRectF(QPointF(0, 52), c.imageArea)) << c.name;
        EXPECT_EQ(layout.contentSize, c.content) << c.name;
        EXPECT_TRUE(layout.canvasPopupRect.isNull() && layout.backdropPopupRect.isNull() &&
                    layout.framePopupRect.isNull())
            << c.name << ": a fixed preview has no pop-ups";
        EXPECT_EQ(layout.saveButtonRect, QRectF(c.imageArea.width() - 108, 12, 96, 28)) << c.name;
    }
}

TEST(PreviewLayout, RestylablePreviewsKeepTheirSizeWithAPopUpRow) {
    for (const QSizeF image : {QSizeF(300, 200), QSizeF(2000, 4000)}) {
        const PreviewLayout layout = previewLayout(true, image);
        EXPECT_EQ(layout.contentSize, QSizeF(560, 692));
        EXPECT_EQ(layout.imageRect, QRectF(0, 52, 560, 600));
        EXPECT_EQ(layout.canvasPopupRect, QRectF(12, 660, 230, 26));
        EXPECT_EQ(layout.backdropPopupRect, QRectF(250, 660, 180, 26));
        EXPECT_EQ(layout.framePopupRect, QRectF(438, 660, 110, 26));
        EXPECT_EQ(layout.discardButtonRect, QRectF(12, 12, 96, 28));
        EXPECT_EQ(layout.saveButtonRect, QRectF(452, 12, 96, 28));
    }
}

// The screens the preview must fit, in points, with a window manager's frame of 2 points
// at the sides and bottom and a 30-point title bar. A fixed preview here shows a phone
// mockup of 1440 x 2817 points.
TEST(PreviewLayout, OnASmallScreenThePictureGivesWay) {
    const FrameExtents frame{2, 2, 30, 2};
    const QSizeF mockup(1440, 2817);
    const auto widthAt = [&](double imageHeight) { return mockup.width() * imageHeight / mockup.height(); };
    struct Case {
        const char* name;
        QRectF visible;
        QSizeF restylable;
        QSizeF fixed;
    };
    const std::vector<Case> cases = {
        {"1920 x 1080 keeps the sizes", {0, 0, 1920, 1080}, {560, 692}, {widthAt(600), 652}},
        {"1366 x 768 keeps the sizes", {0, 0, 1366, 768}, {560, 692}, {widthAt(600), 652}},
        {"1366 x 768 under a 48-point panel", {0, 0, 1366, 720}, {560, 688}, {widthAt(600), 652}},
        {"960 x 540: 1920 x 1080 at scale 2", {0, 0, 960, 540}, {560, 508}, {widthAt(456), 508}},
        {"800 x 600", {0, 0, 800, 600}, {560, 568}, {widthAt(516), 568}},
    };
    for (const Case& c : cases) {
        const QSizeF room = previewRoom(c.visible, frame).size();
        const PreviewLayout restylable = previewLayout(true, mockup, room);
        EXPECT_EQ(restylable.contentSize, c.restylable) << c.name;
        const double imageHeight = c.restylable.height() - 92;
        EXPECT_EQ(restylable.imageRect, QRectF(0, 52, 560, imageHeight)) << c.name;
        EXPECT_EQ(restylable.framePopupRect, QRectF(438, imageHeight + 60, 110, 26)) << c.name;
        EXPECT_EQ(restylable.saveButtonRect, QRectF(452, 12, 96, 28)) << c.name;

        const PreviewLayout fixed = previewLayout(false, mockup, room);
        EXPECT_DOUBLE_EQ(fixed.contentSize.width(), c.fixed.width()) << c.name;
        EXPECT_DOUBLE_EQ(fixed.contentSize.height(), c.fixed.height()) << c.name;
        EXPECT_EQ(fixed.saveButtonRect, QRectF(fixed.contentSize.width() - 108, 12, 96, 28)) << c.name;
    }

    // A narrow screen: a fixed preview keeps the picture's proportions; a restylable one
    // narrows its backdrop pop-up, down to a width that still holds the three pop-ups.
    EXPECT_EQ(previewLayout(false, QSizeF(1200, 300), QSizeF(400, 1000)).contentSize, QSizeF(400, 152));
    const PreviewLayout narrow = previewLayout(true, mockup, QSizeF(500, 1000));
    EXPECT_EQ(narrow.contentSize, QSizeF(500, 692));
    EXPECT_EQ(narrow.backdropPopupRect, QRectF(250, 660, 120, 26));
    EXPECT_EQ(narrow.framePopupRect, QRectF(378, 660, 110, 26));
    EXPECT_EQ(previewLayout(true, mockup, QSizeF(300, 1000)).contentSize, QSizeF(460, 692));
}

TEST(PreviewLayout, PlacedBesideTheFrameWindow) {
    const QRectF visible(0, 0, 1920, 1050); // a top panel takes the last 30 points
    const QSizeF restylable(560, 692);
    struct Case {
        const char* name;
        QRectF frameWindow;
        QSizeF content;
        std::optional<QPointF> expected;
    };
    const std::vector<Case> cases = {
        {"right side, centred vertically", {300, 100, 400, 800}, restylable, QPointF(716, 154)},
        {"right side exactly fits", {1920 - 576 - 400, 100, 400, 800}, restylable, QPointF(1360, 154)},
        {"near the right edge: left side", {1500, 100, 400, 800}, restylable, QPointF(924, 154)},
        {"left side exactly fits", {576, 100, 1000, 800}, restylable, QPointF(0, 154)},
        {"no room either side: centred", {500, 100, 1000, 800}, restylable, std::nullopt},
        {"pulled below the top", {300, 700, 400, 340}, restylable, QPointF(716, 358)},
        {"pulled above the bottom", {300, 0, 400, 200}, restylable, QPointF(716, 0)},
        {"taller than the screen: bottom wins", {300, 100, 400, 800}, QSizeF(560, 1200), QPointF(716, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(previewOrigin(visible, c.frameWindow, c.content), c.expected) << c.name;

    // Placed in the room inside the visible area, the title bar of a preview held at the
    // top stays below the area's top edge, and its bottom edge above the area's bottom.
    const QRectF room = previewRoom(visible, FrameExtents{2, 2, 30, 4});
    EXPECT_EQ(room, QRectF(2, 4, 1916, 1016));
    EXPECT_EQ(previewOrigin(room, QRectF(300, 700, 400, 340), restylable), QPointF(716, 1020 - 692));
    EXPECT_EQ(previewOrigin(room, QRectF(300, 0, 400, 200), restylable), QPointF(716, 4));

    // A visible area that does not start at 0 (a second screen, a bottom panel).
    EXPECT_EQ(previewOrigin(QRectF(1920, 40, 1280, 984), QRectF(2000, 0, 300, 300), restylable),
              QPointF(2316, 40));
}

} // namespace
