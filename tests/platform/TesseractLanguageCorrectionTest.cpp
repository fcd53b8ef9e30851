// Language correction on and off are really two different readings of the same picture.
#include "platform/TesseractTextRecognizer.h"

#include "TestFonts.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Draws each line on its own baseline, two pixel sizes apart, and grows the height to fit. Four
// lines at 10 px give a height of 40 + 4 * 10 * 2 = 120, with baselines at 35, 55, 75 and 95.
QImage renderLines(const QStringList& lines, int pixelSize) {
    QImage image(900, 40 + int(lines.size()) * pixelSize * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(250, 250, 250));
    QPainter painter(&image);
    painter.setFont(testfonts::fromFile(testfonts::DEJAVU_SANS, pixelSize));
    painter.setPen(QColor(30, 30, 30));
    for (int n = 0; n < lines.size(); ++n)
        painter.drawText(20, 20 + pixelSize * 2 * (n + 1) - pixelSize / 2, lines[n]);
    return image;
}

TEST(TesseractLanguageCorrection, TheWordListsChangeWhatIsRead) {
    // Letters that look alike in small type ("rn" and "m", "l", "I" and "1", "O" and "0"),
    // where only the language's words can decide.
    const QStringList lines = {"rnodern cornrnand Il1O0 tbe qnick", "l0gin passw0rd c0rrect hte",
                               "Clirnb teh rnountain", "wwvv.exarnple.corn"};
    const TesseractTextRecognizer recognizer;
    // Counts the sizes at which the two readings differ. One is enough, since a given size may be
    // read alike both ways; the collected readings are printed if none differs.
    int differing = 0;
    QString readings;
    for (int size : {9, 10, 11, 12, 14}) {
        const QImage image = renderLines(lines, size);
        const auto corrected = recognizer.recognizeText(image, {.languageCorrection = true});
        const auto literal = recognizer.recognizeText(image, {.languageCorrection = false});
        ASSERT_TRUE(corrected && literal);
        // The setting may change the letters read but not which lines are found, so a difference
        // in text cannot come from a lost line.
        EXPECT_EQ(corrected->lines.size(), literal->lines.size()) << "the same lines are found";
        if (corrected->joinedText() != literal->joinedText()) ++differing;
        readings += QStringLiteral("%1 px on:\n%2\noff:\n%3\n")
                        .arg(size)
                        .arg(corrected->joinedText(), literal->joinedText());
    }
    EXPECT_GE(differing, 1) << readings.toStdString();
    // The default is the shared setting: correction on.
    const QImage image = renderLines(lines, 14);
    EXPECT_EQ(recognizer.recognizeText(image)->joinedText(),
              recognizer.recognizeText(image, {.languageCorrection = true})->joinedText());
}

TEST(TesseractLanguageCorrection, SparseLayoutAndOneByOneImages) {
    const TesseractTextRecognizer sparse(3.0);
    const QImage image = renderLines({"Total due 1,250.00"}, 14);
    const auto text = sparse.recognizeText(image, {.languageCorrection = false, .layout = PageLayout::sparse});
    ASSERT_TRUE(text.has_value());
    // Looks for the amount alone, so a slip in the words before it does not fail the test, while a
    // lost comma or point does.
    EXPECT_TRUE(text->joinedText().contains(QStringLiteral("1,250.00"))) << text->joinedText().toStdString();

    // Far too small to hold a letter. The result must still have a value with no lines in it,
    // because an empty optional stands for a failed read.
    QImage dot(1, 1, QImage::Format_ARGB32);
    dot.fill(Qt::black);
    const auto none = TesseractTextRecognizer().recognizeText(dot, {.languageCorrection = false});
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->lines.empty());
}

} // namespace
