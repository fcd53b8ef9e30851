/*
 * Checks that historyThumbnail shrinks a picture to fit 144 pixels, honours its stored
 * orientation, and returns a null image for what cannot be read as one. Test pictures are red on
 * one side and blue on the other, so a few pixels reveal a wrong crop, flip or turn.
 */
#include "library/HistoryThumbnail.h"

#include "TestSupport.h"

#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Left half red, right half blue.
QImage halves(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Subtracting covers odd widths: 1179 gives 589 red columns and 590 blue.
    QPainter(&image).fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

TEST(HistoryThumbnail, LargestSideAtMost144) {
    QTemporaryDir dir;
    struct Row {
        const char* name;
        QSize size;
        const char* format;
        QSize expected;
    };
    // The longer side becomes 144 and the other follows: 1179 * 144 / 2556 is 66.4, hence 66. The
    // last row shows that nothing is enlarged.
    const Row rows[] = {
        {"tall PNG", {1179, 2556}, "png", {66, 144}},
        {"wide JPEG, reduced by the decoder", {2000, 1000}, "jpeg", {144, 72}},
        {"small image stays its size", {100, 60}, "png", {100, 60}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row's name serves as the file name and has no extension, so the format is passed to
        // save and has to be recognised from the content when read.
        const QString path = dir.filePath(QString::fromLatin1(row.name));
        ASSERT_TRUE(halves(row.size.width(), row.size.height()).save(path, row.format));
        const QImage thumbnail = historyThumbnail(path);
        EXPECT_EQ(thumbnail.size(), row.expected);
        // Sampled near the outer edges with a loose threshold, because scaling and JPEG
        // compression blur the colours, most of all at the middle.
        EXPECT_GT(qRed(thumbnail.pixel(2, thumbnail.height() / 2)), 200);
        EXPECT_GT(qBlue(thumbnail.pixel(thumbnail.width() - 3, thumbnail.height() / 2)), 200);
    }
}

TEST(HistoryThumbnail, OrientationApplied) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("turned.jpg"));
    QImageWriter writer(path, "jpeg");
    // Stored as orientation data in the JPEG, so a reader that ignores it would return 144 x 72.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(halves(1000, 500)));
    const QImage thumbnail = historyThumbnail(path);
    // Turned a quarter clockwise: tall, the red half on top.
    EXPECT_EQ(thumbnail.size(), QSize(72, 144));
    EXPECT_GT(qRed(thumbnail.pixel(36, 5)), 200);
    EXPECT_GT(qBlue(thumbnail.pixel(36, 138)), 200);
}

TEST(HistoryThumbnail, NoneForWhatIsNoImage) {
    QTemporaryDir dir;
    QFile movie(dir.filePath(QStringLiteral("Framed Video.mp4")));
    ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
    // The literal is split because "f" is a hexadecimal digit and would be read as part of \x18.
    // The length is given because the bytes begin with zeros.
    movie.write(QByteArray("\0\0\0\x18"
                           "ftypmp42",
                           12) +
                QByteArray(4096, '\0'));
    // Flushes the buffered bytes, so the file is complete when it is read.
    movie.close();
    EXPECT_TRUE(historyThumbnail(movie.fileName()).isNull());
    EXPECT_TRUE(historyThumbnail(dir.filePath(QStringLiteral("missing.png"))).isNull());
    EXPECT_TRUE(historyThumbnail(dir.path()).isNull());
    const testsupport::Fifo fifo(dir.filePath(QStringLiteral("pipe.jpg")));
    ASSERT_TRUE(fifo.made());
    QImage thumbnail;
    // Finishing in time and returning nothing are separate demands, so the result is kept outside
    // the lambda and checked afterwards.
    EXPECT_TRUE(testsupport::endsPromptly(fifo, [&] { thumbnail = historyThumbnail(fifo.path()); }));
    EXPECT_TRUE(thumbnail.isNull());
}

} // namespace
