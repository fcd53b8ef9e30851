#include "style/MockupRenderer.h"
#include "platform/ImageFile.h"
#include "style/CaptureError.h"
#include "style/MockupGeometry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Every pixel differs from its neighbours, so a shift or a blur shows.
QImage patterned(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 7 + y * 3) % 256, (x * 13) % 256, (y * 5 + x) % 256);
    }
    return image;
}

StyleConfig styleWith(const std::function<void(StyleConfig&)>& change) {
    StyleConfig style;
    change(style);
    return style;
}

QRgb bytes(const RGBColor& color) {
    return qRgba(int(std::lround(color.red * 255)), int(std::lround(color.green * 255)),
                 int(std::lround(color.blue * 255)), int(std::lround(color.alpha * 255)));
}

bool near(QRgb a, QRgb b, int tolerance = 1) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

// A point of the canvas (origin bottom left) as a Qt pixel position.
QPoint pixelAt(const MockupGeometry& g, double x, double y) {
    return {int(std::floor(x)), g.canvasHeight - 1 - int(std::floor(y))};
}

std::optional<CaptureError::Kind> errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const CaptureError& error) {
        return error.kind();
    }
    return std::nullopt;
}

class MockupRendererTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

TEST_F(MockupRendererTest, SourcePixelsLandUnchanged) {
    // 1179 x 2556 would sit on half pixels if the body were centred exactly.
    const QImage source = patterned(1179, 2556);
    ASSERT_TRUE(source.save(path("shot.png")));
    const QImage canvas = createPhoneMockup(path("shot.png"), path("mockup.png"), StyleConfig());

    // The canvas handed back is the one written.
    EXPECT_EQ(canvas, QImage(path("mockup.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    const QImage mockup = QImage(path("mockup.png")).convertToFormat(QImage::Format_RGB32);
    const MockupGeometry g = mockupGeometry(1179, 2556, StyleConfig());
    ASSERT_EQ(mockup.size(), QSize(1440, 2817));
    const int left = int(g.screen.x);
    const int top = g.canvasHeight - int(g.screen.y) - 2556;
    const int corner = int(std::ceil(g.screenRadius));
    for (int y = 0; y < 2556; ++y) {
        // Rows that meet a rounded corner are compared between the corners.
        const int from = y < corner || y >= 2556 - corner ? corner : 0;
        const QRgb* expected = reinterpret_cast<const QRgb*>(source.constScanLine(y)) + from;
        const QRgb* actual = reinterpret_cast<const QRgb*>(mockup.constScanLine(top + y)) + left + from;
        ASSERT_EQ(std::memcmp(expected, actual, size_t(1179 - 2 * from) * 4), 0) << "source row " << y;
    }
}

TEST_F(MockupRendererTest, EveryDecodedPixelFormatLandsTheSame) {
    const QImage source = patterned(200, 400);
    const struct {
        const char* name;
        QImage image;
    } rows[] = {
        {"palette", source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)},
        {"grey", source.convertToFormat(QImage::Format_Grayscale8)},
        {"16 bits", source.convertToFormat(QImage::Format_RGBA64)},
        {"with alpha", source.convertToFormat(QImage::Format_ARGB32)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.image.save(path("source.png")));
        createPhoneMockup(path("source.png"), path("out.png"), StyleConfig());
        const QImage mockup(path("out.png"));
        const QImage expected(path("source.png"));
        const MockupGeometry g = mockupGeometry(200, 400, StyleConfig());
        const QPoint origin(int(g.screen.x), g.canvasHeight - int(g.screen.y) - 400);
        for (const QPoint p : {QPoint(100, 200), QPoint(20, 200), QPoint(150, 370)})
            EXPECT_EQ(mockup.pixel(origin + p), expected.convertToFormat(QImage::Format_RGB32).pixel(p));
    }
}

TEST_F(MockupRendererTest, NoBackdropLeavesTheSurroundTransparent) {
    const QImage source = patterned(300, 600);
    const QImage canvas = renderPhoneMockup(source, StyleConfig());
    const MockupGeometry g = mockupGeometry(300, 600, StyleConfig());
    ASSERT_EQ(canvas.size(), QSize(g.canvasWidth, g.canvasHeight));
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
    const QRgb opaqueCustom = bytes({0.2, 0.6, 0.4, 1});
    for (const QPoint corner : {QPoint(0, 0), QPoint(flat.width() - 1, 0), QPoint(0, flat.height() - 1),
                                QPoint(flat.width() / 2, 3)})
        EXPECT_TRUE(near(flat.pixel(corner), opaqueCustom)) << corner.x() << "," << corner.y();

    const QImage ocean =
        renderPhoneMockup(source, styleWith([](StyleConfig& s) { s.backdrop = Backdrop::ocean; }))
            .convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(near(ocean.pixel(0, 0), bytes(topColor(Backdrop::ocean)), 2));
    EXPECT_TRUE(near(ocean.pixel(0, ocean.height() - 1), bytes(bottomColor(Backdrop::ocean)), 2));

    const QImage rounded = renderPhoneMockup(source, styleWith([](StyleConfig& s) {
                                                 s.backdrop = Backdrop::ocean;
                                                 s.roundedBackdrop = true;
                                             }));
    EXPECT_EQ(qAlpha(rounded.pixel(0, 0)), 0);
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
    ASSERT_TRUE(g.island);
    const QPoint islandCentre = pixelAt(g, g.island->midX(), g.island->midY());
    EXPECT_EQ(canvas.pixel(islandCentre), qRgb(0, 0, 0));
    // The side buttons stand out of the body (x = 95 to 100) as solid metal, which
    // the body's shadow shades; beside them lies only the translucent shadow.
    const double buttonY = g.buttons[1].midY();
    const QRgb button = canvas.pixel(pixelAt(g, 97, buttonY));
    EXPECT_EQ(qAlpha(button), 255);
    EXPECT_GT(qRed(button), 60);
    EXPECT_LT(qAlpha(canvas.pixel(pixelAt(g, 92, buttonY))), 255);
    const QImage landscape = renderPhoneMockup(patterned(2000, 1302), withIsland);
    const MockupGeometry gl = mockupGeometry(2000, 1302, withIsland);
    EXPECT_LT(qAlpha(landscape.pixel(pixelAt(gl, gl.body.x - 3, gl.body.midY()))), 255); // no buttons

    const QImage noIsland =
        renderPhoneMockup(source, styleWith([](StyleConfig& s) { s.finish = FrameFinish::silver; }));
    const QPoint inSource = islandCentre - QPoint(int(g.screen.x), g.canvasHeight - int(g.screen.y) - 2000);
    EXPECT_EQ(noIsland.pixel(islandCentre), source.pixel(inSource));
}

TEST_F(MockupRendererTest, NoPhoneShowsAWhiteBackingAndNoIsland) {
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
    std::vector<QImage> sequential, parallel(styles.size());
    for (const StyleConfig& style : styles)
        sequential.push_back(renderPhoneMockup(source, style));
    QThreadPool pool;
    pool.setMaxThreadCount(int(styles.size()));
    for (size_t i = 0; i < styles.size(); ++i)
        pool.start([&, i] { parallel[i] = renderPhoneMockup(source, styles[i]); });
    pool.waitForDone();
    for (size_t i = 0; i < styles.size(); ++i)
        EXPECT_EQ(parallel[i], sequential[i]) << "style " << i;
}

// The whole call draws the source band by band as it decodes and encodes the canvas in
// stripes meanwhile; what it writes is the very canvas drawn in one go.
TEST_F(MockupRendererTest, TheFileHoldsTheCanvasDrawnInOneGo) {
    QImage withAlpha = patterned(600, 1300).convertToFormat(QImage::Format_ARGB32);
    withAlpha.setPixel(300, 600, qRgba(10, 200, 30, 100));
    withAlpha.setPixel(0, 0, qRgba(0, 0, 0, 0));
    ASSERT_TRUE(patterned(600, 1300).save(path("opaque.png")));
    ASSERT_TRUE(withAlpha.save(path("alpha.png")));
    const struct {
        const char* name;
        const char* source;
        StyleConfig style;
    } rows[] = {
        {"transparent surround", "opaque.png", StyleConfig()},
        {"backdrop and island", "opaque.png", styleWith([](StyleConfig& s) {
             s.backdrop = Backdrop::sunset;
             s.canvas = CanvasSize::portrait45;
             s.island = true;
         })},
        {"rounded backdrop, no phone", "alpha.png", styleWith([](StyleConfig& s) {
             s.backdrop = Backdrop::ocean;
             s.roundedBackdrop = true;
             s.finish = FrameFinish::none;
         })},
        {"translucent source on a backdrop", "alpha.png", styleWith([](StyleConfig& s) {
             s.backdrop = Backdrop::custom;
             s.finish = FrameFinish::silver;
             s.island = true;
         })},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage returned = createPhoneMockup(path(row.source), path("out.png"), row.style);
        const QImage expected = renderPhoneMockup(*readImageFile(path(row.source)), row.style);
        EXPECT_EQ(returned, expected);
        EXPECT_EQ(QImage(path("out.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
    }
}

TEST_F(MockupRendererTest, FailuresWriteNothing) {
    QFile text(path("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    ASSERT_TRUE(patterned(120, 240).save(path("small.png")));
    // A valid source whose canvas would pass 16384 pixels across.
    QImage wide(16384, 60, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    ASSERT_TRUE(wide.save(path("wide.png")));

    QFile earlier(path("earlier.png"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();

    const struct {
        const char* name;
        const char* from;
        const char* at;
        CaptureError::Kind kind;
    } rows[] = {
        {"text file", "notes.png", "out-text.png", CaptureError::Kind::unreadableImage},
        {"text file over an earlier file", "notes.png", "earlier.png", CaptureError::Kind::unreadableImage},
        {"missing source", "none.png", "out-missing.png", CaptureError::Kind::unreadableImage},
        {"canvas too wide", "wide.png", "out-wide.png", CaptureError::Kind::cannotCreateImage},
        {"missing folder", "small.png", "no-folder/out.png", CaptureError::Kind::cannotSaveImage},
        {"folder is a file", "small.png", "notes.png/out.png", CaptureError::Kind::cannotSaveImage},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(errorOf([&] { createPhoneMockup(path(row.from), path(row.at), StyleConfig()); }), row.kind);
        EXPECT_LT(timer.elapsed(), 3000);
    }
    QFile kept(path("earlier.png"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
    const QStringList left =
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, (QStringList{"earlier.png", "notes.png", "small.png", "wide.png"}));
}

TEST_F(MockupRendererTest, ErrorMessages) {
    EXPECT_EQ(CaptureError::unreadableImage().errorDescription(), "The captured image could not be read.");
    EXPECT_EQ(CaptureError::cannotCreateImage().errorDescription(), "The framed image could not be created.");
    EXPECT_EQ(CaptureError::cannotSaveImage().errorDescription(), "The framed image could not be saved.");
    EXPECT_EQ(CaptureError::screenCapture({}).errorDescription(), "The screen could not be captured.");
    EXPECT_EQ(CaptureError::screenCapture("tool said no").errorDescription(), "tool said no");
}

} // namespace
