// The road from a source file to a mockup file: what it writes, and how it fails.
#include "style/MockupPipeline.h"

#include "platform/ImageFile.h"
#include "style/CaptureError.h"
#include "style/MockupGeometry.h"
#include "style/MockupInputs.h"
#include "style/MockupRenderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Gives the kind of the CaptureError that the call throws, or an empty optional when the call
// returns normally. An empty optional equals no kind, so a call that wrongly succeeds fails the
// comparison. An exception of another type passes through to the test framework.
std::optional<CaptureError::Kind> errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const CaptureError& error) {
        return error.kind();
    }
    return std::nullopt;
}

// A new fixture object is built for each test, so each test starts with an empty folder, which is
// removed with its contents afterwards.
class MockupPipelineTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

TEST_F(MockupPipelineTest, SourcePixelsLandUnchanged) {
    // 1179 x 2556 would sit on half pixels if the body were centred exactly.
    const QImage source = patterned(1179, 2556);
    // PNG is lossless, so the file holds exactly the pixels of the source and an exact comparison
    // is fair.
    ASSERT_TRUE(source.save(path("shot.png")));
    const QImage canvas = createPhoneMockup(path("shot.png"), path("mockup.png"), StyleConfig());

    // The canvas handed back is the one written.
    EXPECT_EQ(canvas, QImage(path("mockup.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // RGB32 is also the format of the source. Its unused fourth byte is 255 on both sides, so
    // whole pixels can be compared as raw bytes.
    const QImage mockup = QImage(path("mockup.png")).convertToFormat(QImage::Format_RGB32);
    const MockupGeometry g = mockupGeometry(1179, 2556, StyleConfig());
    ASSERT_EQ(mockup.size(), QSize(1440, 2817));
    const int left = int(g.screen.x);
    // The geometry measures y from the bottom edge but image rows count from the top. The screen's
    // first row is therefore the canvas height less the screen's lower edge and its 2556 rows.
    const int top = g.canvasHeight - int(g.screen.y) - 2556;
    // Rounded up, so that a column the rounded corner only partly covers is left out as well.
    const int corner = int(std::ceil(g.screenRadius));
    for (int y = 0; y < 2556; ++y) {
        // Rows that meet a rounded corner are compared between the corners.
        const int from = y < corner || y >= 2556 - corner ? corner : 0;
        const QRgb* expected = reinterpret_cast<const QRgb*>(source.constScanLine(y)) + from;
        const QRgb* actual = reinterpret_cast<const QRgb*>(mockup.constScanLine(top + y)) + left + from;
        // Four bytes a pixel: a row clear of the corners compares all 1179 pixels, or 4716 bytes.
        // The assertion stops at the first differing row, which keeps a shifted picture from
        // reporting thousands of failures.
        ASSERT_EQ(std::memcmp(expected, actual, size_t(1179 - 2 * from) * 4), 0) << "source row " << y;
    }
}

// The same picture is stored in four pixel layouts, and each must come out of the pipeline with
// the colours its own file holds.
TEST_F(MockupPipelineTest, EveryDecodedPixelFormatLandsTheSame) {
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
        // Read back from the file and not taken from the pattern, since the palette and grey
        // conversions have already changed the colours before saving.
        const QImage expected(path("source.png"));
        const MockupGeometry g = mockupGeometry(200, 400, StyleConfig());
        const QPoint origin(int(g.screen.x), g.canvasHeight - int(g.screen.y) - 400);
        // The points have to stay clear of the rounded corners, where the source does not show
        // unchanged.
        for (const QPoint p : {QPoint(100, 200), QPoint(20, 200), QPoint(150, 370)})
            EXPECT_EQ(mockup.pixel(origin + p), expected.convertToFormat(QImage::Format_RGB32).pixel(p));
    }
}

// The whole call draws the source band by band as it decodes and encodes the canvas in
// stripes meanwhile; what it writes is the very canvas drawn in one go.
TEST_F(MockupPipelineTest, TheFileHoldsTheCanvasDrawnInOneGo) {
    QImage withAlpha = patterned(600, 1300).convertToFormat(QImage::Format_ARGB32);
    // One translucent pixel inside the picture and one fully transparent pixel in its corner; the
    // pixels around them stay opaque.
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
        // A PNG stores colours that are not multiplied by alpha, while the canvas is
        // premultiplied. Images of different formats never compare equal, so the file is converted
        // first.
        EXPECT_EQ(QImage(path("out.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
    }
}

TEST_F(MockupPipelineTest, FailuresWriteNothing) {
    // The name ends in .png, so only the content can show that this is no image.
    QFile text(path("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    ASSERT_TRUE(patterned(120, 240).save(path("small.png")));
    // A valid source whose canvas would pass 16384 pixels across.
    QImage wide(16384, 60, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    ASSERT_TRUE(wide.save(path("wide.png")));

    // One row below aims a failing call at this file, to show that a failure leaves an existing
    // target as it was.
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
        // The kind tells the stages apart: a source that cannot be read, a canvas that cannot be
        // made, and a target that cannot be written.
        EXPECT_EQ(errorOf([&] { createPhoneMockup(path(row.from), path(row.at), StyleConfig()); }), row.kind);
        // Measured after the call has returned, so this catches a failure that is slow to be
        // reported, such as work carried on after the outcome is settled.
        EXPECT_LT(timer.elapsed(), 3000);
    }
    QFile kept(path("earlier.png"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
    // Hidden files and folders are listed too, so a leftover temporary file or a newly made
    // no-folder would show. The default order is by name, which the expected list follows.
    const QStringList left =
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, (QStringList{"earlier.png", "notes.png", "small.png", "wide.png"}));
}

TEST_F(MockupPipelineTest, ErrorMessages) {
    EXPECT_EQ(CaptureError::unreadableImage().errorDescription(), "The captured image could not be read.");
    EXPECT_EQ(CaptureError::cannotCreateImage().errorDescription(), "The framed image could not be created.");
    EXPECT_EQ(CaptureError::cannotSaveImage().errorDescription(), "The framed image could not be saved.");
    // Without a detail text the general sentence is used; a detail text is handed on word for
    // word, as the next line checks.
    EXPECT_EQ(CaptureError::screenCapture({}).errorDescription(), "The screen could not be captured.");
    EXPECT_EQ(CaptureError::screenCapture("tool said no").errorDescription(), "tool said no");
}

} // namespace
