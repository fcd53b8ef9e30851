/*
 * Checks the drawing of a video frame: backdrop, body, grabbed picture and island. Small helpers
 * make a style, a test picture and a slow reference drawing, and the tests compare compositor
 * output with these or with single pixels worked out from the layout. A compositor is built from a
 * canvas and a style; compositeFrame then fills a whole frame, while recompositeFrame expects one
 * that already holds an earlier frame. The tests share no state, and the canvas sizes are ones
 * videoCanvas accepts, so its optional result is dereferenced directly.
 */
#include "motion/VideoFrameCompositor.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Colour parts run from 0 to 1 and alpha is kept, so {1, 1, 1, 0.5} becomes half-transparent
// white.
QColor qColor(const RGBColor& color) {
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

// A body together with the island gives a layout that has an island rectangle, which reference()
// dereferences without asking.
StyleConfig framedStyle() {
    StyleConfig style;
    style.finish = FrameFinish::silver;
    style.island = true;
    style.backdrop = Backdrop::sunset;
    return style;
}

// A picture with four coloured quarters, so a flip or a shift shows.
QImage quarters(int width, int height) {
    // The new image's memory is not initialised, so the four rectangles must cover it all. The
    // right and lower parts take the remainder: a width of 333 splits into 166 and 167, leaving no
    // stray column.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(220, 30, 30));
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(30, 200, 40));
    painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(40, 60, 230));
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(240, 240, 20));
    return image;
}

// The frame drawn the plain way: everything anew, the content under a rounded clip.
QImage reference(const VideoCanvas& canvas, const StyleConfig& style, const QImage& grabbed) {
    // Needs a style whose layout has an island, since the optional rectangle is dereferenced
    // below.
    const VideoFrameLayout layout = videoFrameLayout(canvas, style);
    QImage frame(canvas.width, canvas.height, QImage::Format_ARGB32_Premultiplied);
    // An opaque ground keeps the result opaque even under a colour with alpha below 1.
    frame.fill(Qt::black);
    QPainter painter(&frame);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QLinearGradient gradient(0, 0, 0, canvas.height);
    gradient.setColorAt(0, qColor(topColor(style.backdrop)));
    gradient.setColorAt(1, qColor(bottomColor(style.backdrop)));
    painter.fillRect(QRectF(0, 0, canvas.width, canvas.height), gradient);
    QPainterPath body;
    body.addRoundedRect(layout.body, layout.bodyRadius, layout.bodyRadius);
    painter.fillPath(body, qColor(bezelColor(style.finish)));
    QPainterPath screen;
    screen.addRoundedRect(layout.screen, layout.screenRadius, layout.screenRadius);
    // Save and restore confine the clip to the picture; the island is painted afterwards so that
    // it lies over the content.
    painter.save();
    painter.setClipPath(screen);
    painter.drawImage(layout.screen, grabbed, QRectF(grabbed.rect()));
    painter.restore();
    QPainterPath island;
    island.addRoundedRect(*layout.island, layout.islandRadius, layout.islandRadius);
    painter.fillPath(island, Qt::black);
    return frame;
}

// Gives the worst difference in a single channel, alpha included, rather than a sum, so one wrong
// pixel cannot hide among many good ones. The loops follow the size of a, so b must be at least as
// large.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

TEST(VideoFrameCompositorTest, MatchesTheFrameDrawnAnewWithAClip) {
    const VideoCanvas canvas = *videoCanvas({150, 325}, 2);
    const StyleConfig style = framedStyle();
    // The area of 150 x 325 points at scale 2 is 300 x 650 pixels, the size of this grab, so the
    // picture is not scaled.
    const QImage grabbed = quarters(300, 650);
    const VideoFrameCompositor compositor(canvas, style);
    QImage frame;
    ASSERT_TRUE(compositor.compositeFrame(grabbed, frame));
    EXPECT_EQ(frame.size(), QSize(canvas.width, canvas.height));
    EXPECT_EQ(frame.format(), QImage::Format_ARGB32_Premultiplied);
    // Edge pixels of the rounded corners may round differently by a step or two.
    EXPECT_LE(largestDifference(frame, reference(canvas, style, grabbed)), 3);
}

// The canvas is 696 x 1396 with the body at 36,36 and the screen at 48,48, 600 x 1300 large. The
// picture's quarters therefore meet at 348,698, which puts 100,1000 in the lower left one and
// 600,300 in the upper right one.
TEST(VideoFrameCompositorTest, PlacesEachPartWhereTheLayoutSays) {
    const VideoCanvas canvas = *videoCanvas({300, 650}, 2);
    const StyleConfig style = framedStyle();
    const VideoFrameCompositor compositor(canvas, style);
    QImage frame;
    ASSERT_TRUE(compositor.compositeFrame(quarters(600, 1300), frame));
    const QColor bezel = qColor(bezelColor(style.finish));
    EXPECT_EQ(frame.pixelColor(100, 1000), QColor(40, 60, 230)) << "lower left quarter, upright";
    EXPECT_EQ(frame.pixelColor(600, 300), QColor(30, 200, 40)) << "upper right quarter";
    EXPECT_EQ(frame.pixelColor(348, 90), Qt::black) << "island";
    // Column 42 lies between the body's edge at 36 and the screen's at 48. Colours made by
    // fromRgbF are finer than a pixel's 8 bits a channel, so both sides are compared through
    // rgb().
    EXPECT_EQ(frame.pixelColor(42, 700).rgb(), bezel.rgb()) << "bezel ring";
    // Both corners are rounded about 96,96. This pixel's centre is about 53 from there: outside
    // the screen's radius of 48, but inside the body's of 60.
    EXPECT_EQ(frame.pixelColor(58, 58).rgb(), bezel.rgb()) << "between the rounded corners of screen and body";
    EXPECT_EQ(frame.pixelColor(348, 1).rgb(), qColor(topColor(style.backdrop)).rgb()) << "backdrop top";
    // A coarse grid samples backdrop, body and content alike; no part may leave a transparent
    // pixel in the frame.
    for (int y = 0; y < frame.height(); y += 97)
        for (int x = 0; x < frame.width(); x += 89)
            ASSERT_EQ(qAlpha(frame.pixel(x, y)), 255) << x << "," << y;
}

TEST(VideoFrameCompositorTest, MissingContentLeavesBodyAndIsland) {
    const VideoCanvas canvas = *videoCanvas({100, 50}, 1);
    StyleConfig style = framedStyle();
    const VideoFrameCompositor compositor(canvas, style);
    QImage frame;
    ASSERT_TRUE(compositor.compositeFrame(QImage(), frame));
    // The screen spans 16 to 116 across and 16 to 66 down, so 66,50 would show content if there
    // were some. Without it the bezel colour of the body shows through.
    EXPECT_EQ(frame.pixelColor(66, 50).rgb(), qColor(bezelColor(style.finish)).rgb());
    // The island reaches from 20 to 29.57 here, so row 24 is inside it.
    EXPECT_EQ(frame.pixelColor(66, 24), Qt::black);
}

TEST(VideoFrameCompositorTest, BackdropCases) {
    const VideoCanvas canvas = *videoCanvas({100, 50}, 1);
    StyleConfig style;
    // Without a body the content area starts at the margin, 6 pixels in, so pixel 1,1 shows
    // nothing but the backdrop.
    style.finish = FrameFinish::none;
    QImage frame;

    style.backdrop = Backdrop::none;
    ASSERT_TRUE(VideoFrameCompositor(canvas, style).compositeFrame(QImage(), frame));
    EXPECT_EQ(frame.pixelColor(1, 1), Qt::black);

    style.backdrop = Backdrop::custom;
    style.customBackdropColor = styleRGB(10, 200, 100);
    ASSERT_TRUE(VideoFrameCompositor(canvas, style).compositeFrame(QImage(), frame));
    EXPECT_EQ(frame.pixelColor(1, 1), QColor(10, 200, 100));

    // A half-transparent custom colour lies over opaque black.
    style.customBackdropColor = {1, 1, 1, 0.5};
    ASSERT_TRUE(VideoFrameCompositor(canvas, style).compositeFrame(QImage(), frame));
    EXPECT_EQ(qAlpha(frame.pixel(1, 1)), 255);
    // White at alpha 0.5 over black gives 127.5, which may be rounded either way.
    EXPECT_NEAR(qRed(frame.pixel(1, 1)), 128, 1);

    // A solid colour is a gradient with equal ends.
    style.backdrop = Backdrop::solidRed;
    ASSERT_TRUE(VideoFrameCompositor(canvas, style).compositeFrame(QImage(), frame));
    EXPECT_EQ(frame.pixelColor(1, 1).rgb(), qColor(topColor(Backdrop::solidRed)).rgb());
    // Rows 1 and 80 of the 82 are not the gradient's very ends; they can equal the end colours
    // exactly because both ends are the same.
    EXPECT_EQ(frame.pixelColor(1, frame.height() - 2).rgb(), qColor(bottomColor(Backdrop::solidRed)).rgb());
}

TEST(VideoFrameCompositorTest, ReusedFrameHoldsNothingOfThePreviousOne) {
    const VideoCanvas canvas = *videoCanvas({100, 50}, 1);
    const VideoFrameCompositor compositor(canvas, framedStyle());
    QImage frame;
    ASSERT_TRUE(compositor.compositeFrame(quarters(100, 50), frame));
    // The null image draws nothing over the screen, so remains of the coloured quarters would show
    // up in the comparison with a fresh frame.
    ASSERT_TRUE(compositor.compositeFrame(QImage(), frame));
    QImage fresh;
    ASSERT_TRUE(compositor.compositeFrame(QImage(), fresh));
    EXPECT_EQ(frame, fresh);
}

// Only the changing area is drawn again on a frame that holds an earlier one, whether the
// content is copied (a screen on whole pixels, a grab of its size) or drawn (scaled, or a
// screen between pixels); the result is the frame drawn anew.
TEST(VideoFrameCompositorTest, RedrawingTheChangingAreaMatchesAFrameDrawnAnew) {
    struct Case {
        const char* name;
        QSizeF points;
        double scale;
        bool framed;
        QSize grab; // empty: no content
    };
    // The third case has a margin of 19.98 and a bezel of 10, so its screen starts at 29.98,
    // between two pixels. The first has 18 and 10, which add up to a whole 28.
    const Case cases[] = {
        {"whole pixels, grab of the screen's size", {150, 325}, 2, true, {300, 650}},
        {"whole pixels, smaller grab", {150, 325}, 2, true, {150, 325}},
        {"screen between pixels", {333, 250}, 1, true, {333, 250}},
        {"no body", {120, 90}, 1, false, {120, 90}},
        {"no content", {100, 50}, 1, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VideoCanvas canvas = *videoCanvas(c.points, c.scale);
        StyleConfig style = framedStyle();
        if (!c.framed) style.finish = FrameFinish::none;
        const VideoFrameCompositor compositor(canvas, style);

        const QRect area = compositor.changingArea();
        const QRectF screen = compositor.layout().screen;
        // Even edges and sizes make the area consist of whole 2 x 2 pixel blocks. It may be larger
        // than the screen, but must not cut off a partly covered edge pixel.
        EXPECT_EQ(area.left() % 2, 0);
        EXPECT_EQ(area.top() % 2, 0);
        EXPECT_EQ(area.width() % 2, 0);
        EXPECT_EQ(area.height() % 2, 0);
        EXPECT_TRUE(QRectF(area).contains(screen));

        // A default QSize is -1 x -1, so the case without content still gets a 2 x 2 picture
        // first. The redraw then has something to erase.
        const QImage first = quarters(std::max(2, c.grab.width()), std::max(2, c.grab.height()));
        // Mirrored both ways, the quarters swap diagonally: red with yellow and green with blue.
        // Every quarter thus changes colour, and an area left undrawn shows.
        QImage second = c.grab.isEmpty() ? QImage() : quarters(c.grab.width(), c.grab.height()).mirrored(true, true);
        QImage frame;
        ASSERT_TRUE(compositor.compositeFrame(first, frame));
        // Works on the frame filled just above; what lies outside the changing area is taken over
        // from that earlier drawing.
        ASSERT_TRUE(compositor.recompositeFrame(second, frame));
        QImage fresh;
        ASSERT_TRUE(compositor.compositeFrame(second, fresh));
        EXPECT_EQ(frame, fresh);
    }
}

} // namespace
