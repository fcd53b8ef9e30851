/*
 * Checks how image files are read, reduced, refused and written, using fixtures that are mostly
 * built on the spot in a temporary folder. The helpers make a picture whose colours are known,
 * encode it, and in many cases patch header fields or pixel data so that one property is wrong and
 * the rest still parses. Good files go through readImageFile or through ImageFileReader's open,
 * size, read and readReduced, and their pixels are compared with the source. Files with impossible
 * sizes must already fail in open, with limits on time or memory to show that nothing large was
 * attempted. The last tests cover writePngFile, including what is left in the folder after success
 * and after failure.
 */
#include "platform/ImageFile.h"

#include "platform/Memory.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <libheif/heif.h>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

namespace {

// Four flat quadrants: easy to recognise after any turn and after lossy coding.
QImage quadrants(int w, int h) {
    // Integer halves: with an odd width or height the right or bottom quadrants get the extra
    // column or row.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           x < w / 2 ? (y < h / 2 ? qRgb(220, 30, 30) : qRgb(30, 200, 40))
                                     : (y < h / 2 ? qRgb(30, 40, 210) : qRgb(240, 240, 240)));
    return image;
}

// Compares channel by channel and ignores alpha. The tolerance is inclusive, so 0 asks for
// identical colours and 12 accepts 208 for 220.
bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper: the
// failure is recorded, but the calling test goes on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that can't be opened gives the same empty array as an empty file, so callers that patch
// the bytes first check that the box they look for was found.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG whose header claims another size, its checksum fixed so that only the size
// is wrong: a decoder that trusted it would allocate for the claimed size.
QByteArray pngClaimingSize(quint32 width, quint32 height) {
    QByteArray bytes = pngBytes(quadrants(8, 8));
    // Skips the 8-byte signature and the 4-byte chunk length, so ihdr points at the chunk type at
    // offset 12. The width is then at offset 16 and the height at 20.
    uchar* ihdr = reinterpret_cast<uchar*>(bytes.data()) + 8 + 4; // chunk type, then data
    qToBigEndian(width, ihdr + 4);
    qToBigEndian(height, ihdr + 8);
    // The checksum covers the 4 type bytes and 13 data bytes but not the length, and is stored
    // right behind them. It has to be computed after both sizes are in place.
    qToBigEndian(quint32(crc32(0, ihdr, 4 + 13)), ihdr + 4 + 13);
    return bytes;
}

// Encodes the picture as a single HEVC image and returns false as soon as a checked libheif call
// fails. The guards release what was made up to that point.
bool writeHeic(const QImage& source, const QString& path) {
    // Three bytes per pixel in R, G, B order, the same layout as libheif's interleaved RGB, so
    // rows can be copied without touching single pixels.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    // Declared before the encoder and image guards and so destroyed after them.
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code !=
        heif_error_Ok)
        return false;
    std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoderGuard(encoder, heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    if (heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image)
            .code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_image, void (*)(const heif_image*)> imageGuard(image, heif_image_release);
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    // The two row lengths may differ: QImage pads rows to a multiple of 4 bytes, and libheif
    // reports its own stride. Hence one copy per row, of the pixel bytes alone: 128 pixels make
    // 384 bytes.
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    if (heif_context_encode_image(context.get(), image, encoder, nullptr, nullptr).code != heif_error_Ok)
        return false;
    return heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()).code ==
           heif_error_Ok;
}

// A PNG made by hand, byte by byte, so that every filter and the way the data is split
// into chunks are known: 8-bit `colourType` (0 grey, 2 RGB, 4 grey and alpha, 6 RGBA),
// noisy samples, row y filtered with filter y % 5, the zlib stream in IDATs of at most
// `chunkBytes`, a text chunk before them. `damage` may change the filtered rows, the
// stream or the finished chunks before each chunk's CRC is computed.
struct HandMadePng {
    int colourType = 2;
    int width = 37;
    int height = 23;
    // Must be positive, since the loop that writes the IDATs advances by it.
    qsizetype chunkBytes = 100;
    // Runs before compression, so the zlib stream stays valid and only what it unpacks to is
    // wrong.
    std::function<void(QByteArray& filteredRows)> damageRows;
    // Runs after compression and before the split into chunks, so the chunk CRCs match the damaged
    // stream.
    std::function<void(QByteArray& stream)> damageStream;
    // Spoils the CRC of the IDATs after the first, so it has an effect only if the stream is
    // longer than chunkBytes.
    bool badDataCrc = false;

    // A colour type other than 0, 2 or 4 counts as four channels.
    int channels() const { return colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4; }

    // The samples before filtering, row after row.
    QByteArray samples() const {
        // Here x counts bytes within the row, not pixels, so the channels of one pixel differ and
        // a mix-up of channels would show. Byte 2 of row 1 is 74 + 101 + 2 = 177.
        QByteArray raw;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * channels(); ++x)
                raw.append(char((x * 37 + y * 101 + (x * y) % 13) % 256));
        return raw;
    }

    // Filters the samples, compresses them, then wraps the stream in chunks. The damage hooks run
    // between these steps, so each one spoils a single layer and the later layers are built
    // correctly around it.
    QByteArray bytes() const {
        const int rowBytes = width * channels();
        const QByteArray raw = samples();
        // Neighbours outside the image count as 0, as PNG's filters define. They are read from the
        // unfiltered samples because a decoder has already restored them when it needs them. The
        // cast to uchar keeps bytes above 127 from turning negative.
        const auto sample = [&](int y, int i) { return y < 0 || i < 0 ? 0 : int(uchar(raw[y * rowBytes + i])); };
        QByteArray filtered;
        for (int y = 0; y < height; ++y) {
            // The 23 default rows use each of the five filters at least four times. Filter 0
            // leaves the row as it is.
            const int filter = y % 5;
            // Each row starts with its filter number, so a 37-pixel RGB row takes 1 + 111 = 112
            // bytes and 23 rows take 2576.
            filtered.append(char(filter));
            for (int i = 0; i < rowBytes; ++i) {
                // The left neighbour is the same channel of the previous pixel, so it lies
                // channels() bytes back, not one.
                const int left = sample(y, i - channels()), above = sample(y - 1, i);
                const int upperLeft = sample(y - 1, i - channels());
                int predicted = 0;
                if (filter == 1) predicted = left;
                if (filter == 2) predicted = above;
                if (filter == 3) predicted = (left + above) / 2;
                if (filter == 4) {
                    // The Paeth predictor: the neighbour closest to left + above - upperLeft wins,
                    // and ties go to left, then above. With left 10, above 20 and upperLeft 12, p
                    // is 18, the distances are 8, 2 and 6, and above is chosen. Another tie order
                    // would not match what decoders undo.
                    const int p = left + above - upperLeft;
                    const int pa = std::abs(p - left), pb = std::abs(p - above), pc = std::abs(p - upperLeft);
                    predicted = pa <= pb && pa <= pc ? left : pb <= pc ? above : upperLeft;
                }
                // The difference is kept modulo 256. Sample 5 with prediction 250 is stored as 11,
                // and the decoder gets 250 + 11 = 261, which is 5 again.
                filtered.append(char(sample(y, i) - predicted));
            }
        }
        if (damageRows) damageRows(filtered);
        // Room for the worst case. compress2 replaces length with the bytes really used, and the
        // stream is cut to that before it is damaged or split.
        uLongf length = compressBound(uLong(filtered.size()));
        QByteArray stream(qsizetype(length), '\0');
        compress2(reinterpret_cast<Bytef*>(stream.data()), &length,
                  reinterpret_cast<const Bytef*>(filtered.constData()), uLong(filtered.size()), 6);
        stream.truncate(qsizetype(length));
        if (damageStream) damageStream(stream);

        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        // Appends length, type, data and CRC. The length counts the data alone, while the CRC
        // covers type and data.
        const auto chunk = [&](const char* type, const QByteArray& data, bool badCrc) {
            uchar length[4];
            qToBigEndian(quint32(data.size()), length);
            png.append(reinterpret_cast<const char*>(length), 4);
            const QByteArray typed = QByteArray(type, 4) + data;
            png.append(typed);
            uchar crc[4];
            // Flipping the lowest bit makes the CRC wrong for certain, whatever the data.
            qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())) ^
                                 (badCrc ? 1u : 0u)),
                         crc);
            png.append(reinterpret_cast<const char*>(crc), 4);
        };
        // Width, height, bit depth and colour type are filled in below. The last three bytes stay
        // 0: deflate compression, the standard filter set, no interlacing.
        QByteArray header(13, '\0');
        qToBigEndian(quint32(width), reinterpret_cast<uchar*>(header.data()));
        qToBigEndian(quint32(height), reinterpret_cast<uchar*>(header.data()) + 4);
        header[8] = 8;
        header[9] = char(colourType);
        chunk("IHDR", header, false);
        // The explicit length carries the text past the NUL between keyword and comment: 7 + 1 +
        // 12 = 20 bytes. Without it the array would end at the NUL.
        chunk("tEXt", QByteArray("Comment\0made by hand", 20), false);
        // mid() returns just what is left at the end, so the last IDAT may be shorter. The first
        // keeps its good CRC, so the damage is met only after the data has begun.
        for (qsizetype at = 0; at < stream.size(); at += chunkBytes)
            chunk("IDAT", stream.mid(at, chunkBytes), badDataCrc && at > 0);
        chunk("IEND", QByteArray(), false);
        return png;
    }

    // The pixels the samples stand for, as Qt's own types hold them.
    QImage expected() const {
        const QByteArray raw = samples();
        // Two and four channels are the kinds with alpha, hence the even test.
        QImage image(width, height, channels() % 2 == 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uchar* s = reinterpret_cast<const uchar*>(raw.constData()) + (y * width + x) * channels();
                image.setPixel(x, y,
                               colourType == 0   ? qRgb(s[0], s[0], s[0])
                               : colourType == 2 ? qRgb(s[0], s[1], s[2])
                               : colourType == 4 ? qRgba(s[0], s[0], s[0], s[1])
                                                 : qRgba(s[0], s[1], s[2], s[3]));
            }
        return image;
    }
};

class ImageFileTest : public ::testing::Test {
  protected:
    // Each test gets its own fixture and so its own folder, removed with its contents afterwards.
    // Tests can reuse file names without meeting each other's files.
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

TEST_F(ImageFileTest, ReadsPngAndJpegByTheirContent) {
    const QImage source = quadrants(64, 48);
    // The names lie: the format comes from the bytes.
    ASSERT_TRUE(source.save(path("png-named.jpg"), "PNG"));
    ASSERT_TRUE(source.save(path("jpeg-named.png"), "JPEG", 95));
    // PNG is lossless and must match exactly; JPEG gets some slack. The two points compared below
    // lie in the red and white quadrants, away from the borders at x = 32 and y = 24, where lossy
    // coding blurs.
    const struct {
        const char* name;
        int tolerance;
    } rows[] = {{"png-named.jpg", 0}, {"jpeg-named.png", 12}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QImage> image = readImageFile(path(row.name));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(64, 48));
        EXPECT_EQ(image->devicePixelRatio(), 1);
        EXPECT_TRUE(near(image->pixel(5, 5), source.pixel(5, 5), row.tolerance));
        EXPECT_TRUE(near(image->pixel(60, 40), source.pixel(60, 40), row.tolerance));
    }
}

TEST_F(ImageFileTest, KeepsPngTransparency) {
    QImage source(10, 10, QImage::Format_ARGB32);
    source.fill(qRgba(10, 20, 30, 0));
    source.setPixel(3, 4, qRgba(200, 100, 50, 128));
    ASSERT_TRUE(source.save(path("alpha.png")));
    const std::optional<QImage> image = readImageFile(path("alpha.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(qAlpha(image->pixel(0, 0)), 0);
    // Compared as drawn: premultiplied, where 200 * 128 / 255 leaves no way back to 200.
    const QImage drawn = image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The stored colour is 100, 50, 25 with alpha 128. Undoing that turns 100 into 199, which is
    // why the comparison isn't made with the unpremultiplied source.
    EXPECT_EQ(reinterpret_cast<const QRgb*>(drawn.constScanLine(4))[3], qPremultiply(qRgba(200, 100, 50, 128)));
}

TEST_F(ImageFileTest, AppliesTheExifOrientation) {
    QImageWriter writer(path("turned.jpg"), "jpeg");
    writer.setQuality(95);
    // The JPEG writer records the turn as an orientation tag and leaves the stored pixels at 64 x
    // 32, so a reader that ignored the tag would report the wrong size.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(quadrants(64, 32)));
    const std::unique_ptr<ImageFileReader> reader = ImageFileReader::open(path("turned.jpg"));
    ASSERT_TRUE(reader);
    // The size known before decoding must already be the turned one, in agreement with the image
    // read afterwards.
    EXPECT_EQ(reader->size(), QSize(32, 64));
    const std::optional<QImage> image = reader->read();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(32, 64));
    // Turned clockwise: the red top-left quadrant is now top right.
    EXPECT_TRUE(near(image->pixel(28, 4), qRgb(220, 30, 30), 16));
}

TEST_F(ImageFileTest, ReadsHeic) {
    // Encoder support depends on how libheif was built, so it is asked for at run time. The skip
    // ends the test here.
    if (!heif_have_encoder_for_format(heif_compression_HEVC))
        GTEST_SKIP() << "this machine's libheif has no HEVC encoder to make the HEIC fixture";
    ASSERT_TRUE(writeHeic(quadrants(128, 96), path("photo.png"))); // named .png on purpose
    const std::optional<QImage> image = readImageFile(path("photo.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(128, 96));
    EXPECT_TRUE(near(image->pixel(10, 10), qRgb(220, 30, 30), 20));
    EXPECT_TRUE(near(image->pixel(120, 90), qRgb(240, 240, 240), 20));
}

TEST_F(ImageFileTest, RefusesWhatIsNotAWholeImageFileAtOnce) {
    writeBytes(path("notes.png"), "just some text, not an image\n");
    writeBytes(path("empty.png"), QByteArray());
    const QByteArray png = pngBytes(quadrants(300, 300));
    // The header is intact and promises 300 x 300 pixels, but the data stops early.
    writeBytes(path("truncated.png"), png.left(png.size() * 3 / 4));
    // The signature and the complete IHDR take 8 + 25 = 33 bytes, so 7 bytes of the next chunk
    // remain and no pixels.
    writeBytes(path("header-only.png"), png.left(40));
    // One side beyond the limit of 16384, though the total is just 2 million pixels.
    writeBytes(path("huge-header.png"), pngClaimingSize(20000, 100));
    // Both sides are allowed here, but 16384 x 15700 is 257,228,800 pixels, over the limit of 256
    // million.
    writeBytes(path("too-many-pixels.png"), pngClaimingSize(16384, 15700));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("x.png")).constData(), 0600), 0);

    for (const char* name : {"notes.png", "empty.png", "truncated.png", "header-only.png", "huge-header.png",
                             "too-many-pixels.png", "folder.png", "x.png", "missing.png"}) {
        SCOPED_TRACE(name);
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(readImageFile(path(name)));
        EXPECT_LT(timer.elapsed(), 2000); // a FIFO without a writer must not block
    }
    // Oversized images are refused from their header, before any pixel is decoded.
    EXPECT_FALSE(ImageFileReader::open(path("huge-header.png")));
    EXPECT_FALSE(ImageFileReader::open(path("too-many-pixels.png")));
}

// Every box of one-pixel black and white columns averages to mid grey: a reduction that
// sampled or filtered instead would show the stripes or their edges.
TEST_F(ImageFileTest, ReadReducedAveragesWholeBoxes) {
    // At 40 x 30 each box is 10 x 10 pixels with five black and five white columns: the mean is
    // 127.5, expected as 128. Picking single pixels would give 0 or 255.
    QImage stripes(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // Left half transparent, right half opaque red.
    QImage halves(400, 300, QImage::Format_ARGB32);
    // One box over this whole image averages to alpha 128 and premultiplied red 128. Averaging the
    // plain colours and premultiplying afterwards would give a red of about 64 instead.
    halves.fill(qRgba(0, 0, 0, 0));
    for (int y = 0; y < halves.height(); ++y)
        for (int x = 200; x < halves.width(); ++x)
            halves.setPixel(x, y, qRgba(255, 0, 0, 255));
    struct Row {
        const char* name;
        QImage image;
        // May exceed the image. Asking for 100 x 1000 from 400 x 300 gives 100 x 300: the height
        // stays at its own 300, and each box is 4 x 1.
        QSize asked;
        QSize reduced;
        QRgb everywhere; // premultiplied
    };
    const Row rows[] = {
        {"rgb.png", stripes, {40, 30}, {40, 30}, qRgb(128, 128, 128)},
        {"grey.png", stripes.convertToFormat(QImage::Format_Grayscale8), {40, 30}, {40, 30}, qRgb(128, 128, 128)},
        {"rgba.png", stripes.convertToFormat(QImage::Format_ARGB32), {40, 30}, {40, 30}, qRgb(128, 128, 128)},
        {"translucent.png", halves, {1, 1}, {1, 1}, qRgba(128, 0, 0, 128)},
        {"larger than asked.png", stripes, {100, 1000}, {100, 300}, qRgb(128, 128, 128)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.image.save(path(row.name), "PNG"));
        const std::unique_ptr<ImageFileReader> reader = ImageFileReader::open(path(row.name));
        ASSERT_TRUE(reader);
        const std::optional<QImage> reduced = reader->readReduced(row.asked);
        ASSERT_TRUE(reduced);
        ASSERT_EQ(reduced->size(), row.reduced);
        // One common format lets opaque and translucent results be compared alike; opaque pixels
        // get alpha 255, as qRgb sets it.
        const QImage pixels = reduced->convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                ASSERT_EQ(pixels.pixel(x, y), row.everywhere) << x << "," << y;
    }

    // Decoded whole first, then reduced: each quadrant of a JPEG keeps its colour.
    ASSERT_TRUE(quadrants(400, 300).save(path("quadrants.jpg"), "JPEG", 95));
    // Each of the four result pixels covers one 200 x 150 quadrant. Averaging so many pixels evens
    // out the coding errors, so the tolerance can be tighter than for single pixels.
    const std::optional<QImage> jpeg = ImageFileReader::open(path("quadrants.jpg"))->readReduced({2, 2});
    ASSERT_TRUE(jpeg);
    EXPECT_TRUE(near(jpeg->pixel(0, 0), qRgb(220, 30, 30), 6));
    EXPECT_TRUE(near(jpeg->pixel(1, 1), qRgb(240, 240, 240), 6));

    // Damage found while reducing gives none, as read() does.
    const QByteArray png = pngBytes(quadrants(300, 300));
    writeBytes(path("truncated.png"), png.left(png.size() * 3 / 4));
    const std::unique_ptr<ImageFileReader> truncated = ImageFileReader::open(path("truncated.png"));
    // Either outcome of open is accepted for this file. If it does open, the missing data must be
    // noticed while reducing.
    if (truncated) {
        EXPECT_FALSE(truncated->readReduced({30, 30}));
    }
}

// A JPEG whose frame header claims another size; the scan data is the small image's.
QByteArray jpegClaimingSize(quint16 width, quint16 height) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    quadrants(16, 16).save(&buffer, "JPEG", 90);
    // The marker of a baseline frame header. JPEG has no checksum over it, so unlike in the PNG
    // helper nothing needs recomputing after the change.
    const qsizetype frame = bytes.indexOf("\xff\xc0");
    if (frame < 0) return {};
    // Two marker bytes, two length bytes and one precision byte come first. JPEG stores the height
    // before the width, each in 16 bits.
    uchar* sizes = reinterpret_cast<uchar*>(bytes.data()) + frame + 5; // after marker, length, precision
    qToBigEndian(height, sizes);
    qToBigEndian(width, sizes + 2);
    return bytes;
}

TEST_F(ImageFileTest, RefusesDamageAndSizesTheFileCannotHold) {
    // Noise compresses badly, so scan data makes up most of the file and the cuts below fall
    // inside it.
    QImage noisy(300, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (y * 53) % 256));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(noisy.save(&buffer, "JPEG", 90));
    }
    writeBytes(path("truncated.jpg"), jpeg.left(jpeg.size() * 6 / 10));
    // The end marker kept, the middle of the scan gone.
    writeBytes(path("hollow.jpg"), jpeg.left(jpeg.size() / 2) + jpeg.right(2));
    // 13000 x 13000 is 169 million pixels with both sides under 16384, so the general limits allow
    // it. The refusal has to come from weighing the claim against the little data in the file.
    writeBytes(path("claims-13000.png"), pngClaimingSize(13000, 13000));
    writeBytes(path("claims-13000.jpg"), jpegClaimingSize(13000, 13000));
    for (const char* name : {"truncated.jpg", "hollow.jpg", "claims-13000.png", "claims-13000.jpg"}) {
        SCOPED_TRACE(name);
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(readImageFile(path(name)));
        EXPECT_LT(timer.elapsed(), 1000);
    }
    // The claimed sizes are refused from the header, before anything is allocated for them.
    EXPECT_FALSE(ImageFileReader::open(path("claims-13000.png")));
    EXPECT_FALSE(ImageFileReader::open(path("claims-13000.jpg")));
    // The whole file reads.
    writeBytes(path("whole.jpg"), jpeg);
    // The control: the same JPEG uncut is accepted, so the refusals above are due to the cuts.
    EXPECT_TRUE(readImageFile(path("whole.jpg")));

    // A plain return rather than a skip, as the PNG and JPEG checks have already run.
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) return;
    ASSERT_TRUE(writeHeic(quadrants(128, 96), path("photo.heic")));
    QByteArray heic = readBytes(path("photo.heic"));
    const qsizetype spatialExtent = heic.indexOf("ispe"); // then version and flags, width, height
    ASSERT_GT(spatialExtent, 0);
    // The box type and the version and flags take 4 bytes each, so the width is at +8 and the
    // height at +12, both 32-bit big-endian.
    qToBigEndian(quint32(13000), reinterpret_cast<uchar*>(heic.data()) + spatialExtent + 8);
    qToBigEndian(quint32(13000), reinterpret_cast<uchar*>(heic.data()) + spatialExtent + 12);
    writeBytes(path("claims-13000.heic"), heic);
    EXPECT_FALSE(ImageFileReader::open(path("claims-13000.heic")));
}

// A HEIC costs about what an image of its declared size costs, however its boxes are
// damaged: here a 37 x 23 grid whose description asks for a canvas thousands of pixels
// wide, once by a moved item location (see data/README.md) and once by its own bytes.
TEST_F(ImageFileTest, RefusesAHeicWhoseDecodeWouldMakeFarMoreThanItsSize) {
    const QString data = QStringLiteral(CASELUME_SOURCE_DIR "/tests/platform/data/");
    // The undamaged file must read at its declared size. Otherwise the refusals below could come
    // from a missing fixture or decoder.
    const std::optional<QImage> valid = readImageFile(data + QStringLiteral("grid-37x23.heic"));
    ASSERT_TRUE(valid);
    EXPECT_EQ(valid->size(), QSize(37, 23));

    QByteArray wide = readBytes(data + QStringLiteral("grid-37x23.heic"));
    const qsizetype gridData = wide.indexOf("idat") + 4; // version, flags, rows, columns, width, height
    // indexOf gives -1 when the box is absent, which makes gridData 3, so this stops the test
    // before any write at a wrong offset.
    ASSERT_GT(gridData, 4);
    // Version, flags, rows and columns take one byte each, so the 16-bit width is at +4 and the
    // height at +6. The canvas of 9472 x 5888 is about 55.8 million pixels, within the general
    // image limits.
    qToBigEndian(quint16(9472), reinterpret_cast<uchar*>(wide.data()) + gridData + 4);
    qToBigEndian(quint16(5888), reinterpret_cast<uchar*>(wide.data()) + gridData + 6);
    writeBytes(path("wide-canvas.heic"), wide);

    for (const QString& damaged :
         {data + QStringLiteral("grid-37x23-moved-grid-data.heic"), path("wide-canvas.heic")}) {
        SCOPED_TRACE(damaged.toStdString());
        const qint64 peakBefore = residentMemory().peak;
        // Refused from its boxes, before any pixel is decoded.
        EXPECT_FALSE(ImageFileReader::open(damaged));
        EXPECT_FALSE(readImageFile(damaged));
        // At four bytes a pixel the patched canvas would need some 213 MiB, well above the 64 MiB
        // allowed here.
        EXPECT_LT(residentMemory().peak - peakBefore, qint64(64) << 20);
    }
}

TEST_F(ImageFileTest, FlatImagesAsSmallAsTheyCompressStillRead) {
    // The counterpart to refusing sizes a file cannot hold: 16 million equal pixels shrink to very
    // little data, and a plausibility check that is too strict would reject them.
    QImage flat(4000, 4000, QImage::Format_RGB32);
    flat.fill(qRgb(250, 250, 250));
    QImage mono(4000, 4000, QImage::Format_Mono);
    mono.fill(0);
    const struct {
        const char* name;
        QImage image;
        const char* format;
        int quality; // 0: PNG's strongest compression
    } rows[] = {{"flat.png", flat, "PNG", 0}, {"one-bit.png", mono, "PNG", 0}, {"flat.jpg", flat, "JPEG", 10}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.image.save(path(row.name), row.format, row.quality));
        const std::optional<QImage> image = readImageFile(path(row.name));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(4000, 4000));
        // The last pixel shows that the picture was filled to its end. It is compared with the
        // source's own pixel, so the one-bit image's colour table needs no assumption.
        EXPECT_TRUE(near(image->pixel(3999, 3999), row.image.pixel(3999, 3999), 2));
    }
}

TEST_F(ImageFileTest, ReadsEveryFilterOfEveryEightBitKind) {
    // A chunk size of 1 << 20 exceeds the whole stream and gives a single IDAT. A size of 1 splits
    // even the zlib header, so the decoder must carry its state across chunk borders.
    const struct {
        const char* name;
        int colourType;
        qsizetype chunkBytes;
    } rows[] = {{"grey", 0, 100},
                {"RGB", 2, 100},
                {"grey and alpha", 4, 100},
                {"RGBA", 6, 100},
                {"RGB in one chunk", 2, 1 << 20},
                {"RGBA a byte a chunk", 6, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HandMadePng made;
        made.colourType = row.colourType;
        made.chunkBytes = row.chunkBytes;
        writeBytes(path("made.png"), made.bytes());
        const std::optional<QImage> image = readImageFile(path("made.png"));
        ASSERT_TRUE(image);
        const QImage expected = made.expected();
        EXPECT_EQ(image->format(),
                  expected.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        // Exact equality: PNG loses nothing, and the expected picture goes through the same
        // conversion to premultiplied colours.
        EXPECT_EQ(*image, expected.convertToFormat(image->format()));
        // Qt's own reader sees the same picture in the same bytes.
        EXPECT_EQ(QImage(path("made.png")).convertToFormat(image->format()), *image);
    }
}

TEST_F(ImageFileTest, RefusesDamagedPixelData) {
    // Each entry spoils one thing. Filter 5 lies just past the defined 0 to 4, dropping 20 bytes
    // from the stream takes its checksum and some data, and dropping the first two takes the zlib
    // header.
    const struct {
        const char* name;
        std::function<void(HandMadePng&)> damage;
    } rows[] = {
        {"a chunk's CRC wrong", [](HandMadePng& made) { made.badDataCrc = true; }},
        {"an unknown filter", [](HandMadePng& made) { made.damageRows = [](QByteArray& rows) { rows[0] = 5; }; }},
        {"a row short", [](HandMadePng& made) { made.damageRows = [](QByteArray& rows) { rows.chop(1); }; }},
        {"a byte too many", [](HandMadePng& made) { made.damageRows = [](QByteArray& rows) { rows.append('x'); }; }},
        {"the stream cut short", [](HandMadePng& made) { made.damageStream = [](QByteArray& s) { s.chop(20); }; }},
        {"no zlib header", [](HandMadePng& made) { made.damageStream = [](QByteArray& s) { s.remove(0, 2); }; }},
    };
    // Both kinds are run because their results differ in format: with alpha the pixels are
    // premultiplied, without it they are plain RGB32.
    for (const bool alpha : {false, true})
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (alpha ? ", RGBA" : ", RGB"));
            HandMadePng made;
            made.colourType = alpha ? 6 : 2;
            row.damage(made);
            writeBytes(path("damaged.png"), made.bytes());
            EXPECT_FALSE(readImageFile(path("damaged.png")));
        }
}

TEST_F(ImageFileTest, ImageLimits) {
    EXPECT_TRUE(withinImageLimits(16384, 15625)); // exactly 256 million pixels
    EXPECT_FALSE(withinImageLimits(16384, 15626));
    // This and the next case have few pixels, so each side is shown to be limited on its own.
    EXPECT_FALSE(withinImageLimits(16385, 10));
    EXPECT_FALSE(withinImageLimits(10, 16385));
    EXPECT_FALSE(withinImageLimits(0, 10));
}

TEST_F(ImageFileTest, WritesPngAtomically) {
    const QImage canvas = quadrants(40, 30).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QString target = path("out.png");
    // The target already exists, so this covers replacing a file, not just creating one.
    writeBytes(target, "earlier");
    ASSERT_EQ(writePngFile(canvas, target), PngWriteResult::written);
    QImage written(target);
    EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32_Premultiplied), canvas);
    // Hidden files are listed too, so a temporary file with a leading dot would be caught.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.png")});
}

TEST_F(ImageFileTest, FailedWritesLeaveTheEarlierFile) {
    const QImage canvas = quadrants(400, 300).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    writeBytes(path("plain-file"), "x");
    EXPECT_EQ(writePngFile(canvas, path("missing-folder/out.png")), PngWriteResult::writeFailed);
    // The parent here is a regular file, so no file can be created under it.
    EXPECT_EQ(writePngFile(canvas, path("plain-file/out.png")), PngWriteResult::writeFailed);
    EXPECT_EQ(writePngFile(QImage(), path("null.png")), PngWriteResult::encodingFailed);
    EXPECT_FALSE(QFile::exists(path("null.png")));

    // A full disk, even for root: files may not grow past 100 bytes.
    const QString target = path("earlier.png");
    writeBytes(target, "earlier");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, and that is what the code under test has to
    // handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    // Only the soft limit is lowered; the hard one stays, so the process may raise it again
    // afterwards.
    tight.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const PngWriteResult result = writePngFile(canvas, target);
    // Limit and handler are restored before the result is checked, so that whatever the test
    // program writes next isn't held to 100 bytes.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(result, PngWriteResult::writeFailed);
    EXPECT_EQ(readBytes(target), QByteArray("earlier"));
    // The two are plain-file and earlier.png.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no leftover beside it
}

} // namespace
