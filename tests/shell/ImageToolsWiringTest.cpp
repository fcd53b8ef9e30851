// The image tools as the controller wires them: the index rebuild shares grab text's
// pool, the bar's swatch opens the colour sampler, and a picked backdrop lands in the
// live style, its store and the bar. Offscreen, with a recogniser that reads what it is
// told.
#include "core/CaptureRecords.h"
#include "shell/ShellFixture.h"
#include "tools/backdrop/AutoBackdrop.h"

#include <QPushButton>
#include <QTest>

namespace {

class ImageToolsWiring : public ShellFixture {
  protected:
    // A saved capture in the output folder, made the last capture.
    QString saveCapture(const QString& name, const QColor& fill = QColor(240, 240, 240)) {
        QImage image(300, 200, QImage::Format_ARGB32);
        image.fill(fill);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        delegate->lastCapture().lastOutputURL = path;
        return path;
    }
};

TEST_F(ImageToolsWiring, TheIndexRebuildReadsOnTheSamePoolAsGrabText) {
    AppDelegate& app = start();
    recognizer->setLines({QStringLiteral("rebuilt")});
    const QString capture = saveCapture(QStringLiteral("history.png"));
    app.captureRecords().recordHistory(capture);
    menuItem(QStringLiteral("Rebuild Text Index…"))->trigger();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return app.captureRecords().ocrTextIndex().value(capture) == "rebuilt"; }, 10000));
    ASSERT_EQ(recognizer->reads().size(), 1u);
    EXPECT_EQ(recognizer->reads().front().thread, TextRecognitionPool::THREAD_NAME);
    EXPECT_EQ(recognizer->reads().front().settings, TEXT_INDEX_READING);
}

TEST_F(ImageToolsWiring, AutoBackdropMakesTheContrastColourTheCustomBackdrop) {
    AppDelegate& app = start();
    saveCapture(QStringLiteral("dark.png"), QColor(0x20, 0x20, 0x20));
    menuItem(QStringLiteral("Auto Backdrop from Last Capture"))->trigger();
    EXPECT_EQ(app.frame().style().backdrop, Backdrop::custom);
    EXPECT_TRUE(label().startsWith(QStringLiteral("Auto backdrop #")));
    // The style is stored and the bar's swatch shows it.
    EXPECT_EQ(StyleConfig::load(app.settings()).backdrop, Backdrop::custom);
    EXPECT_TRUE(app.frame().backdropSwatch()->isVisibleTo(app.frame().window()));
}

TEST_F(ImageToolsWiring, TheBarsSwatchAndTheMenuRowOpenTheColourSampler) {
    AppDelegate& app = start();
    ASSERT_TRUE(app.frame().backdropSwatch()->isEnabled());
    app.frame().backdropSwatch()->click();
    EXPECT_TRUE(app.backdropColorTools().colorSampler());
    // A second request while it is up changes nothing; a cancel closes it.
    menuItem(QStringLiteral("Pick Color from Screen…"))->trigger();
    app.backdropColorTools().colorSamplerFinished(std::nullopt);
    EXPECT_FALSE(app.backdropColorTools().colorSampler());
    EXPECT_EQ(label(), COLOR_PICK_CANCELLED_MESSAGE);
    menuItem(QStringLiteral("Pick Color from Screen…"))->trigger();
    EXPECT_TRUE(app.backdropColorTools().colorSampler());
}

} // namespace
