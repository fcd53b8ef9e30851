/*
 * Checks that an animated GIF comes out byte for byte the same however many threads write it, and
 * that its frames read back close to what was drawn. Generated frames go through writeAnimatedGif
 * without a pool, with four threads and from inside a full pool, and the files are then compared.
 * A path that cannot be written must give false and an error text.
 */
#include "platform/GifWriter.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// A gradient with a box that moves and changes colour: dithering, a palette of many
// colours and a changed rectangle in every frame.
std::vector<QImage> movingFrames(int count) {
    // The box moves 9 pixels a frame, so in the seventh it spans 59 to 75 and still fits the width
    // of 80. The hue wraps at 360 for longer runs.
    std::vector<QImage> frames;
    for (int i = 0; i < count; ++i) {
        QImage frame(80, 60, QImage::Format_RGBA8888);
        QPainter painter(&frame);
        QLinearGradient gradient(0, 0, 80, 60);
        gradient.setColorAt(0, QColor(20, 40, 120));
        gradient.setColorAt(1, QColor(240, 200, 160));
        painter.fillRect(frame.rect(), gradient);
        painter.fillRect(5 + i * 9, 20, 16, 16, QColor::fromHsv(i * 50 % 360, 220, 220));
        painter.end();
        frames.push_back(frame);
    }
    return frames;
}

// An unreadable file gives an empty array, as an empty one does, so callers must rule that out
// before comparing two results.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(GifWriterTest, SameFileWhateverTheNumberOfThreads) {
    QTemporaryDir folder;
    const auto frames = movingFrames(7);
    const QString one = folder.filePath(QStringLiteral("one.gif"));
    const QString many = folder.filePath(QStringLiteral("many.gif"));
    const QString busy = folder.filePath(QStringLiteral("busy.gif"));
    ASSERT_TRUE(writeAnimatedGif(one, frames, 10));
    QThreadPool four;
    four.setMaxThreadCount(4);
    ASSERT_TRUE(writeAnimatedGif(many, frames, 10, nullptr, &four));
    // Written by a job on a pool of one thread, which has none to spare for it.
    QThreadPool single;
    single.setMaxThreadCount(1);
    bool written = false;
    // The job occupies the pool's only thread while handing that pool to the writer. A writer that
    // merely waited for a free thread would never finish.
    single.start([&] { written = writeAnimatedGif(busy, frames, 10, nullptr, &single); });
    // The flag is set on the pool's thread, so it may be read only once the job is done.
    ASSERT_TRUE(single.waitForDone(30000));
    ASSERT_TRUE(written);
    EXPECT_FALSE(contents(one).isEmpty());
    EXPECT_EQ(contents(one), contents(many));
    EXPECT_EQ(contents(one), contents(busy));

    // Each frame as written, the box where it was drawn.
    QImageReader reader(many);
    ASSERT_EQ(reader.imageCount(), 7);
    for (int i = 0; i < 7; ++i) {
        const QImage frame = reader.read();
        ASSERT_FALSE(frame.isNull()) << i;
        // The centre of the box: 5 + 8 across and 20 + 8 down, moved along by 9 a frame. The
        // tolerance allows for the limited palette and dithering.
        const QColor box = frame.pixelColor(13 + i * 9, 28);
        const QColor drawn = frames[size_t(i)].pixelColor(13 + i * 9, 28);
        EXPECT_LE(std::max({std::abs(box.red() - drawn.red()), std::abs(box.green() - drawn.green()),
                            std::abs(box.blue() - drawn.blue())}),
                  40)
            << "frame " << i;
    }
}

TEST(GifWriterTest, UnwritablePathFails) {
    QTemporaryDir folder;
    QString error;
    EXPECT_FALSE(
        writeAnimatedGif(folder.filePath(QStringLiteral("missing/out.gif")), movingFrames(5), 10, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
