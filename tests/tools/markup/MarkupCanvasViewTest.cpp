// What the canvas shows: the picture fitted on the dark background, committed shapes,
// the shape being dragged, and nothing of a shape once it is undone.
#include "tools/markup/MarkupCanvasView.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QImage frameOf(MarkupCanvasView& canvas) {
    QImage frame(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.render(&frame);
    return frame;
}

TEST(MarkupCanvasView, ShowsCommittedAndDraggedShapesAndForgetsUndoneOnes) {
    MarkupCanvasView canvas;
    canvas.resize(900, 624);
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(qRgb(90, 90, 90));
    canvas.setImage(picture);

    QImage frame = frameOf(canvas);
    EXPECT_EQ(frame.pixel(10, 300), qRgb(33, 33, 33)) << "the dark margin";
    EXPECT_EQ(frame.pixel(450, 300), qRgb(90, 90, 90));

    // A yellow highlight from widget (300, 200) to (600, 400).
    canvas.tool = MarkupTool::highlight;
    canvas.color = MarkupColor::yellow;
    QTest::mousePress(&canvas, Qt::LeftButton, {}, {300, 200});
    QTest::mouseMove(&canvas, {600, 400});
    frame = frameOf(canvas);
    EXPECT_GT(qRed(frame.pixel(450, 300)), 120) << "the shape being dragged shows";
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, {600, 400});
    frame = frameOf(canvas);
    const QRgb tinted = frame.pixel(450, 300);
    EXPECT_GT(qRed(tinted), 120);
    EXPECT_LT(qBlue(tinted), 90);

    // A spotlight over it dims the margin's picture only outside its box.
    canvas.tool = MarkupTool::spotlight;
    QTest::mousePress(&canvas, Qt::LeftButton, {}, {400, 250});
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, {500, 350});
    frame = frameOf(canvas);
    EXPECT_EQ(frame.pixel(450, 300), tinted);
    EXPECT_LT(qRed(frame.pixel(100, 100)), 60);

    ASSERT_TRUE(canvas.removeLastShape());
    ASSERT_TRUE(canvas.removeLastShape());
    frame = frameOf(canvas);
    EXPECT_EQ(frame.pixel(450, 300), qRgb(90, 90, 90)) << "an undone shape still shows";
    EXPECT_EQ(frame.pixel(100, 100), qRgb(90, 90, 90));
}

} // namespace
