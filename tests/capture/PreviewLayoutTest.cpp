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

    // A visible area that does not start at 0 (a second screen, a bottom panel).
    EXPECT_EQ(previewOrigin(QRectF(1920, 40, 1280, 984), QRectF(2000, 0, 300, 300), restylable),
              QPointF(2316, 40));
}

} // namespace
