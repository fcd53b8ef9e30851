/*
 * Runs the Tesseract recognizer on pictures drawn here and compares the text and boxes it returns
 * with what was drawn. The tests rely on two kinds of empty answer being kept apart: a value
 * without lines means that no text was found, while an empty optional means that the read failed
 * or was stopped. The later tests share one recognizer between threads, first through the pool and
 * then by stopping a read from outside it.
 */
#include "platform/TesseractTextRecognizer.h"

#include "platform/TextRecognitionPool.h"

#include "TestFonts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

namespace {

// What the picture is known to hold, to be compared with a recognized line at the same index.
struct TextLine {
    QString text;
    QRect drawnBox; // the ink's extent, in image pixels
};

// A light interface-like picture with lines of small dark text at known places.
QImage renderText(const std::vector<std::pair<QString, QPoint>>& lines, int pixelSize,
                  std::vector<TextLine>* drawn) {
    QImage image(420, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(246, 246, 248));
    QPainter painter(&image);
    const QFont font = testfonts::fromFile(testfonts::DEJAVU_SANS, pixelSize);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 24));
    const QFontMetrics metrics(font);
    for (const auto& [text, baseline] : lines) {
        painter.drawText(baseline, text);
        // The tight rectangle is relative to the start of the baseline, with its top above zero,
        // so it is moved to the baseline's place: ink reaching 8 px above a baseline at y 40 gets
        // a top of 32. Entries follow the order of the given lines, so these have to be listed
        // from top to bottom.
        drawn->push_back({text, metrics.tightBoundingRect(text).translated(baseline)});
    }
    return image;
}

TEST(TesseractTextRecognizer, ReadsSmallInterfaceTextWithBoxesInImagePixels) {
    std::vector<TextLine> drawn;
    const QImage image =
        renderText({{"Caselume 2026 Invoice", {24, 40}}, {"Total due: 1,250.00", {60, 110}}}, 10, &drawn);

    const TesseractTextRecognizer recognizer;
    const auto result = recognizer.recognizeText(image);
    ASSERT_TRUE(result.has_value()) << "the English language data is installed";
    // Fatal on purpose, as the loop below uses one index for both lists.
    ASSERT_EQ(result->lines.size(), drawn.size()) << result->joinedText().toStdString();
    for (size_t n = 0; n < drawn.size(); ++n) {
        const RecognizedLine& line = result->lines[n];
        EXPECT_EQ(line.text, drawn[n].text);
        // The box lies on the drawn text, within a few pixels of its ink.
        const QRect& ink = drawn[n].drawnBox;
        // The two checks bound the box from both sides. For ink whose left edge is at x 24, this
        // one allows a box edge up to 26 and the next one down to 20.
        EXPECT_TRUE(line.box.adjusted(-2, -2, 2, 2).contains(ink))
            << line.text.toStdString() << ": box does not hold the ink";
        EXPECT_TRUE(ink.adjusted(-4, -4, 4, 4).contains(line.box))
            << line.text.toStdString() << ": box reaches beyond the text";
    }
    EXPECT_EQ(result->joinedText(), "Caselume 2026 Invoice\nTotal due: 1,250.00");
}

TEST(TesseractTextRecognizer, PicturesWithoutTextAndUnreadableFilesGiveNoText) {
    const TesseractTextRecognizer recognizer;
    QImage blank(300, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QImage transparent(300, 200, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);

    QTemporaryDir dir;
    QFile notImage(dir.filePath("notes.png"));
    ASSERT_TRUE(notImage.open(QIODevice::WriteOnly));
    notImage.write("plain text, not an image");
    // Closed so that the bytes are on disk before the recognizer opens the file by name.
    notImage.close();

    struct Case {
        const char* name;
        std::optional<RecognizedText> result;
    };
    // All reads run while this table is built; the loop afterwards only judges the stored results.
    const std::vector<Case> cases = {
        {"blank", recognizer.recognizeText(blank)},
        {"transparent", recognizer.recognizeText(transparent)},
        {"null image", recognizer.recognizeText(QImage())},
        {"one pixel", recognizer.recognizeText(QImage(1, 1, QImage::Format_RGB32))},
        {"not an image", recognizer.recognizeText(notImage.fileName())},
        {"vanished file", recognizer.recognizeText(dir.filePath("gone.png"))},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.result.has_value()) << c.name;
        EXPECT_TRUE(c.result->lines.empty()) << c.name << ": " << c.result->joinedText().toStdString();
    }
}

TEST(TesseractTextRecognizer, ReadsOnSeveralPoolThreadsAtOnce) {
    std::vector<TextLine> drawn;
    const QImage image = renderText({{"Caselume 2026 Invoice", {24, 60}}}, 16, &drawn);
    const TesseractTextRecognizer recognizer;
    // Declared after the recognizer, and so destroyed before it; the pool works with that
    // recognizer and must not outlive it.
    TextRecognitionPool pool(recognizer, 4);
    QObject context;
    constexpr int JOBS = 8;
    QStringList texts;
    for (int n = 0; n < JOBS; ++n)
        pool.recognizeTextAsync(image, &context, [&](const std::optional<RecognizedText>& result) {
            // A failed read is recorded as well, so that the count still reaches JOBS and the
            // failure shows up as a wrong text and not as a timeout.
            texts.append(result ? result->joinedText() : QStringLiteral("<failed>"));
        });
    QElapsedTimer timer;
    timer.start();
    // Processing events here lets the results be delivered to this thread, where texts is filled
    // without a lock. The limit of 60 seconds turns a lost callback into a failed count instead of
    // an endless wait.
    while (texts.size() < JOBS && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(texts.size(), JOBS);
    for (const QString& text : texts)
        EXPECT_EQ(text, "Caselume 2026 Invoice");
}

// A quit stops reading: a long read under way gives up, and later ones do not start.
TEST(TesseractTextRecognizer, AStopGivesUpTheReadUnderWayAndEveryLaterOne) {
    QImage page(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14);
        painter.setFont(font);
        // Fills the page with 45 lines, at y 30 to 1174, to make the read long enough for the stop
        // to arrive while it is under way.
        for (int y = 30; y < page.height(); y += 26)
            painter.drawText(20, y,
                             QStringLiteral("Invoice %1 for Caselume, paid on delivery with thanks").arg(y));
    }
    TesseractTextRecognizer recognizer;
    // Shows that reading works before the stop, so the empty results below cannot be put down to
    // missing language data.
    ASSERT_TRUE(recognizer.recognizeText(QImage(page.copy(0, 0, 600, 60)))) << "the engine runs";

    // Starts with a value, so the check below passes only if the thread really stored an empty
    // result.
    std::optional<RecognizedText> underWay = RecognizedText{};
    QSemaphore reading;
    std::thread reader([&] {
        reading.release();
        underWay = recognizer.recognizeText(page, TEXT_INDEX_READING);
    });
    // Waits until the thread is about to read. The stop may still land just before the read
    // begins, which has to give the same empty result, as later reads are refused too.
    reading.acquire();
    recognizer.stopReading();
    // The join has to come before underWay is looked at, since the other thread writes it.
    reader.join();
    EXPECT_FALSE(underWay) << underWay->joinedText().left(80).toStdString();
    // The stop lasts: a fresh read on the same recognizer gives nothing either.
    EXPECT_FALSE(recognizer.recognizeText(page));
}

} // namespace
