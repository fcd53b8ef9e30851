/*
 * Draws patterned sources in different styles and samples the canvas at places worked out from the
 * geometry. The geometry has to come from the same source size and a style with the same layout as
 * the drawing, or the samples land on other parts. It counts y from the bottom and images count
 * rows from the top, so positions are flipped before a pixel is read. Source pixels and plain
 * black or white are compared exactly, backdrop colours within a small tolerance. The last test
 * compares drawings only with each other.
 */
#include "style/MockupRenderer.h"
#include "style/MockupGeometry.h"
#include "style/MockupInputs.h"

#include <QThreadPool>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Scales components from 0 to 1 up to 0 to 255 and rounds to the nearest: 0.2, 0.6, 0.4 and 1
// become 51, 153, 102 and 255. Nothing is clamped, so the components must be in range.
QRgb bytes(const RGBColor& color) {
    return qRgba(int(std::lround(color.red * 255)), int(std::lround(color.green * 255)),
                 int(std::lround(color.blue * 255)), int(std::lround(color.alpha * 255)));
}

// Each channel, alpha included, may differ by the tolerance on its own. The default of 1 absorbs a
// difference in rounding.
bool near(QRgb a, QRgb b, int tolerance = 1) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

// A point of the canvas (origin bottom left) as a Qt pixel position.
QPoint pixelAt(const MockupGeometry& g, double x, double y) {
    // The extra 1 is there because rows run from 0 to height - 1: on a canvas 100 high, y = 0.5
    // falls in the bottom row, 99.
    return {int(std::floor(x)), g.canvasHeight - 1 - int(std::floor(y))};
}

class MockupRendererTest : public ::testing::Test {};

TEST_F(MockupRendererTest, NoBackdropLeavesTheSurroundTransparent) {
    const QImage source = patterned(300, 600);
    const QImage canvas = renderPhoneMockup(source, StyleConfig());
    const MockupGeometry g = mockupGeometry(300, 600, StyleConfig());
    ASSERT_EQ(canvas.size(), QSize(g.canvasWidth, g.canvasHeight));
    // The whole value is zero, colour as well as alpha, so neither backdrop nor shadow reaches the
    // corner.
    EXPECT_EQ(canvas.pixel(0, 0), 0u);
    EXPECT_EQ(canvas.pixel(canvas.width() - 1, canvas.height() - 1), 0u);
    // The shadow is a translucent black halo under the body.
    const QRgb halo = canvas.pixel(pixelAt(g, g.body.midX(), g.body.y - 2));
    EXPECT_GT(qAlpha(halo), 0);
    EXPECT_LE(qAlpha(halo), 141);
    EXPECT_EQ(qRed(halo), 0);
    // Rounding a backdrop that is not there changes nothing.
    EXPECT_EQ(renderPhoneMockup(source, styleWith([](StyleConfig& s) { s.roundedBackdrop = true; })), canvas);
}

TEST_F(MockupRendererTest, Backdrops) {
    const QImage source = patterned(300, 600);
    const RGBColor custom{0.2, 0.6, 0.4, 0.3}; // its alpha is ignored
    const QImage flat = renderPhoneMockup(source, styleWith([&](StyleConfig& s) {
                                              s.backdrop = Backdrop::custom;
                                              s.customBackdropColor = custom;
                                          }))
                            .convertToFormat(QImage::Format_ARGB32);
    // The custom colour with an alpha of 1 in place of the 0.3 that was set.
    const QRgb opaqueCustom = bytes({0.2, 0.6, 0.4, 1});
    for (const QPoint corner : {QPoint(0, 0), QPoint(flat.width() - 1, 0), QPoint(0, flat.height() - 1),
                                QPoint(flat.width() / 2, 3)})
        EXPECT_TRUE(near(flat.pixel(corner), opaqueCustom)) << corner.x() << "," << corner.y();

    const QImage ocean =
        renderPhoneMockup(source, styleWith([](StyleConfig& s) { s.backdrop = Backdrop::ocean; }))
            .convertToFormat(QImage::Format_ARGB32);
    // Row 0 is the top of the picture, so it takes the top colour and the last row the bottom
    // colour. The tolerance is wider than for the flat colour because the two ends belong to a
    // blend.
    EXPECT_TRUE(near(ocean.pixel(0, 0), bytes(topColor(Backdrop::ocean)), 2));
    EXPECT_TRUE(near(ocean.pixel(0, ocean.height() - 1), bytes(bottomColor(Backdrop::ocean)), 2));

    const QImage rounded = renderPhoneMockup(source, styleWith([](StyleConfig& s) {
                                                 s.backdrop = Backdrop::ocean;
                                                 s.roundedBackdrop = true;
                                             }));
    EXPECT_EQ(qAlpha(rounded.pixel(0, 0)), 0);
    // Halfway down the left edge the backdrop is still solid, so only the corners are cut away.
    EXPECT_EQ(qAlpha(rounded.pixel(0, rounded.height() / 2)), 255);
}

TEST_F(MockupRendererTest, FramedPhoneParts) {
    const QImage source = patterned(1302, 2000);
    const StyleConfig withIsland = styleWith([](StyleConfig& s) {
        s.finish = FrameFinish::silver;
        s.island = true;
    });
    const MockupGeometry g = mockupGeometry(1302, 2000, withIsland);
    const QImage canvas = renderPhoneMockup(source, withIsland);
    // Ends the test when there is no island, since the next line dereferences it.
    ASSERT_TRUE(g.island);
    const QPoint islandCentre = pixelAt(g, g.island->midX(), g.island->midY());
    EXPECT_EQ(canvas.pixel(islandCentre), qRgb(0, 0, 0));
    // The side buttons stand out of the body (x = 95 to 100) as solid metal, which
    // the body's shadow shades; beside them lies only the translucent shadow.
    const double buttonY = g.buttons[1].midY();
    // x = 97 is inside the button, while x = 92 below is 3 pixels to its left and meets only
    // shadow.
    const QRgb button = canvas.pixel(pixelAt(g, 97, buttonY));
    EXPECT_EQ(qAlpha(button), 255);
    EXPECT_GT(qRed(button), 60);
    EXPECT_LT(qAlpha(canvas.pixel(pixelAt(g, 92, buttonY))), 255);
    const QImage landscape = renderPhoneMockup(patterned(2000, 1302), withIsland);
    const MockupGeometry gl = mockupGeometry(2000, 1302, withIsland);
    EXPECT_LT(qAlpha(landscape.pixel(pixelAt(gl, gl.body.x - 3, gl.body.midY()))), 255); // no buttons

    const QImage noIsland =
        renderPhoneMockup(source, styleWith([](StyleConfig& s) { s.finish = FrameFinish::silver; }));
    // Taking the screen's top left corner from a canvas position gives the position in the source,
    // here 2000 rows high. The island style's geometry is used for a drawing without one, which
    // holds as long as the island does not move the screen.
    const QPoint inSource = islandCentre - QPoint(int(g.screen.x), g.canvasHeight - int(g.screen.y) - 2000);
    EXPECT_EQ(noIsland.pixel(islandCentre), source.pixel(inSource));
}

TEST_F(MockupRendererTest, NoPhoneShowsAWhiteBackingAndNoIsland) {
    // The pattern has no alpha channel, so it is converted before a transparent pixel can be set.
    QImage source = patterned(400, 800).convertToFormat(QImage::Format_ARGB32);
    source.setPixel(200, 400, qRgba(0, 0, 0, 0));
    const StyleConfig noPhone = styleWith([](StyleConfig& s) {
        s.finish = FrameFinish::none;
        s.island = true;
    });
    const MockupGeometry g = mockupGeometry(400, 800, noPhone);
    const QImage canvas = renderPhoneMockup(source, noPhone);
    const QPoint origin(int(g.screen.x), g.canvasHeight - int(g.screen.y) - 800);
    EXPECT_EQ(canvas.pixel(origin + QPoint(200, 400)), qRgb(255, 255, 255));
    // Where a framed phone would have its island, the source shows.
    const MockupGeometry framed =
        mockupGeometry(400, 800, styleWith([](StyleConfig& s) { s.island = true; }));
    const QPoint islandInSource(int(framed.island->midX() - framed.screen.x),
                                int(framed.screen.top() - framed.island->midY()));
    EXPECT_EQ(canvas.pixel(origin + islandInSource), source.pixel(islandInSource));
}

TEST_F(MockupRendererTest, RendersTheSameOnManyThreadsAtOnce) {
    const QImage source = patterned(500, 900);
    std::vector<StyleConfig> styles;
    for (const Backdrop backdrop : {Backdrop::none, Backdrop::sunset, Backdrop::custom, Backdrop::solidGray})
        for (const FrameFinish finish : {FrameFinish::black, FrameFinish::none})
            styles.push_back(styleWith([&](StyleConfig& s) {
                s.backdrop = backdrop;
                s.finish = finish;
                s.island = true;
            }));
    // The parallel results get their full size beforehand, so each task writes only its own
    // element and the vector never grows while threads use it.
    std::vector<QImage> sequential, parallel(styles.size());
    for (const StyleConfig& style : styles)
        sequential.push_back(renderPhoneMockup(source, style));
    QThreadPool pool;
    // Four backdrops times two finishes make eight styles, and the pool may run one thread for
    // each.
    pool.setMaxThreadCount(int(styles.size()));
    for (size_t i = 0; i < styles.size(); ++i)
        pool.start([&, i] { parallel[i] = renderPhoneMockup(source, styles[i]); });
    // The tasks hold references to local variables and fill the results read below, so all of them
    // must have finished here.
    pool.waitForDone();
    for (size_t i = 0; i < styles.size(); ++i)
        EXPECT_EQ(parallel[i], sequential[i]) << "style " << i;
}

} // namespace
