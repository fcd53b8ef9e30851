/*
 * Streams rows of noise through the PNG writer into a sink and decodes the result with Qt. The
 * order is begin(), one writeRow() per row from the top, then finish(), and each reports success
 * as a bool. The sink gets the file in pieces and answers whether it took them; the second test
 * lets it refuse, and also ends a file with rows still to come.
 */
#include "platform/PngWriter.h"

#include <QImage>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Noise barely deflates, so a picture this size spans several data chunks.
std::vector<unsigned char> noiseRows(int width, int height, png::Channels channels) {
    // The channel value doubles as the bytes per pixel, and rows are packed without padding: 700 x
    // 500 in rgb takes 1,050,000 bytes.
    std::vector<unsigned char> bytes(size_t(width) * size_t(height) * size_t(channels));
    std::mt19937 random(7);
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(random());
    return bytes;
}

TEST(PngWriterTest, StreamedRowsDecodeToTheSamePixels) {
    for (const png::Channels channels : {png::Channels::rgb, png::Channels::rgba}) {
        SCOPED_TRACE(int(channels));
        const int width = 700, height = 500;
        const std::vector<unsigned char> rows = noiseRows(width, height, channels);
        QByteArray file;
        // The sink keeps a reference to the file, and append() copies each piece, so the piece
        // need not outlive the call.
        png::StreamWriter writer(width, height, channels, [&](png::Bytes bytes) {
            file.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
            return true;
        });
        ASSERT_TRUE(writer.begin());
        for (int y = 0; y < height; ++y)
            ASSERT_TRUE(writer.writeRow(rows.data() + size_t(y) * size_t(writer.rowBytes())));
        // The surplus row is refused, yet the file is still whole: finish() must succeed after it.
        EXPECT_FALSE(writer.writeRow(rows.data())) << "a row past the last";
        ASSERT_TRUE(writer.finish());
        EXPECT_GT(file.count("IDAT"), 1) << "the data did not span chunks";

        const QImage decoded = QImage::fromData(file, "PNG");
        ASSERT_EQ(decoded.size(), QSize(width, height));
        // These images only wrap the noise bytes, so the rows must outlive them. The line length
        // is passed because the rows are packed, 2100 bytes each in rgb and 2800 in rgba.
        const QImage expected = channels == png::Channels::rgb
                                    ? QImage(rows.data(), width, height, width * 3, QImage::Format_RGB888)
                                    : QImage(rows.data(), width, height, width * 4, QImage::Format_RGBA8888);
        EXPECT_TRUE(decoded.convertToFormat(expected.format()) == expected);
    }
}

TEST(PngWriterTest, ARefusingSinkOrMissingRowsFailTheFile) {
    const std::vector<unsigned char> rows = noiseRows(300, 300, png::Channels::rgb);
    // The sink stops taking bytes after the start of the file.
    size_t taken = 0;
    // The piece that brings the total to 100 bytes or more is refused, and so is each one after
    // it; begin() has to stay below that.
    png::StreamWriter refused(300, 300, png::Channels::rgb, [&](png::Bytes bytes) {
        taken += bytes.size();
        return taken < 100;
    });
    ASSERT_TRUE(refused.begin());
    // Buffered data may delay the refusal, so it can show in any row or only in finish(). The loop
    // stops at the first failed row, and finish() is then not called.
    bool written = true;
    for (int y = 0; written && y < 300; ++y)
        written = refused.writeRow(rows.data() + size_t(y) * 900);
    EXPECT_FALSE(written && refused.finish());

    // This sink takes everything, so the failure can come only from the 299 rows that were not
    // written.
    png::StreamWriter shortOfRows(300, 300, png::Channels::rgb, [](png::Bytes) { return true; });
    ASSERT_TRUE(shortOfRows.begin());
    ASSERT_TRUE(shortOfRows.writeRow(rows.data()));
    EXPECT_FALSE(shortOfRows.finish());
}

} // namespace
