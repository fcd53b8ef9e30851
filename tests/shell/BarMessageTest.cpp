// The bar's messages as the user reads them: the system's real long messages, a long
// home folder in them, on the narrowest frame with the bar on either side, in portrait
// and landscape, in more than one face. Every word is drawn; only the middle of a path
// may give way.
#include "TestFonts.h"
#include "capture/CaptureMessages.h"
#include "core/CaptureRecords.h"
#include "core/ScreenCoordinates.h"
#include "fakes/FeatureFixture.h"
#include "platform/TempFolder.h"
#include "shell/BarStyle.h"
#include "shell/FrameWindowController.h"
#include "shell/OverlayWindow.h"
#include "tools/redaction/PixelatedCopy.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTest>

#include <optional>
#include <vector>

namespace {

QString withoutBlanks(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// A home folder of 120 characters.
QString longHome() {
    QString home = QStringLiteral("/home/ada.lovelace/Projects/client-work/2026/quarterly-reports/"
                                  "screenshots-and-mockups/phone-frames/archive");
    while (home.size() < 120)
        home += QStringLiteral("/more");
    return home.left(120);
}

// The messages the system flashes that run longest, with the long home folder where they
// name a file or folder.
std::vector<QString> longMessages() {
    const QString home = longHome();
    const QString index = home + QStringLiteral("/.local/share/Caselume/TextIndex.sqlite");
    std::vector<QString> messages = {
        // the capture road and the preview
        savedMessage(true),
        discardedMessage(true),
        CAPTURE_FAILED_MESSAGE,
        // the screenshot watch, when a folder cannot be watched
        QStringLiteral("Cannot watch %1/Pictures/Screenshots: Permission denied").arg(home),
        QStringLiteral("New screenshot skipped — finish the open preview first"),
        // redaction and face blur
        redactionText::NO_MATCHES,
        redactionText::NO_FACES,
        redactionText::REDACT_NOTHING,
        redactionText::redacted(12),
        // the exports
        QStringLiteral("App Store Set saved — 2 of 3 slides"),
        QStringLiteral("Re-capture or import first — no raw source"),
        // the recording
        QStringLiteral("Still stopping the last recording — try again in a moment"),
        QStringLiteral("Recording… click the red Stop button to finish"),
        QStringLiteral("Video saved ✓ — Export Last Video as GIF… for a GIF"),
        QStringLiteral("Video recording failed: The screen area can no longer be read."),
        QStringLiteral("Global hotkey unavailable — Ctrl+Alt+Super+M is in use"),
    };
    // the text index, in every trouble it tells
    for (const TextIndexTrouble::Kind kind :
         {TextIndexTrouble::setAside, TextIndexTrouble::notOurs, TextIndexTrouble::cannotOpen,
          TextIndexTrouble::readOnly, TextIndexTrouble::diskFull, TextIndexTrouble::cannotWrite}) {
        const QString file =
            kind == TextIndexTrouble::setAside ? index + QStringLiteral(".damaged-2026-12-18-083000") : index;
        messages.push_back(textIndexTroubleMessage({kind, file}));
    }
    return messages;
}

// Checks that `label` draws all of its text within its area: each line within its width,
// the lines within its height, and every character of the text but, where the text cannot
// be held otherwise, the middle of a path, cut at one place and marked with an ellipsis.
void expectDrawnWhole(const SizeLabel& label) {
    const QString message = label.text();
    SCOPED_TRACE(message.toStdString());
    const BarTextLayout shown = label.shownText();
    const QRectF area = label.contentsRect();
    ASSERT_FALSE(shown.lines.isEmpty());
    EXPECT_GE(shown.font.pixelSize(), BAR_TEXT_SMALLEST_PIXELS);
    const QFontMetricsF metrics(shown.font);
    for (const QString& line : shown.lines)
        EXPECT_LE(metrics.horizontalAdvance(line), area.width() + 0.5) << line.toStdString();
    EXPECT_LE(shown.lines.size() * metrics.height(), area.height() + 0.01) << shown.lines.size() << " lines";

    const QString drawn = withoutBlanks(shown.lines.join(QString()));
    const QString whole = withoutBlanks(message);
    if (drawn == whole) return;
    qsizetype same = 0;
    while (same < drawn.size() && same < whole.size() && drawn[same] == whole[same])
        ++same;
    ASSERT_LT(same, drawn.size()) << "the text is cut at its end: " << shown.lines.join('|').toStdString();
    ASSERT_EQ(drawn[same], QChar(0x2026)) << shown.lines.join('|').toStdString();
    const QString tail = drawn.mid(same + 1);
    EXPECT_TRUE(whole.endsWith(tail)) << shown.lines.join('|').toStdString();
    // What was left out lies inside a path, after its first folder and before its file
    // name: what happened and why, before or after the path, is all there.
    const qsizetype pathStart = whole.indexOf(QLatin1Char('/'));
    const qsizetype fileName = whole.lastIndexOf(QLatin1Char('/'));
    ASSERT_GE(pathStart, 0) << "only a path may give way";
    EXPECT_GT(same, whole.indexOf(QLatin1Char('/'), pathStart + 1)) << "the path's head is drawn";
    EXPECT_LE(whole.size() - tail.size(), fileName) << "the file name is drawn";
}

class BarMessages : public FeatureFixture {
  protected:
    FrameWindowController& built() {
        controller.buildWindow();
        controller.bringFrameToFront();
        return controller;
    }
    FrameWindowController controller{platform, keyLatch, activity, menuKeys};
};

TEST_F(BarMessages, EveryMessageIsDrawnWholeOnTheNarrowestFrame) {
    FrameWindowController& frame = built();
    SizeLabel& label = *frame.sizeLabel();
    const QFont ownFont = label.font();
    const std::optional<Rect> visible = visibleFrame(screenOf(frame.window()));
    ASSERT_TRUE(visible);

    struct Setting {
        const char* name;
        std::function<void()> apply;
        bool barAbove;
    };
    const std::vector<Setting> settings = {
        {"portrait, bar below", [] {}, false},
        {"portrait, bar above",
         [&] {
             // Dragged past the bottom of the screen: the bar goes on top.
             Rect placed = globalFrame(frame.window());
             placed.y = visible->minY() - 10;
             setGlobalFrame(frame.window(), placed);
             QTest::qWait(20);
         },
         true},
        {"landscape at its smallest, bar above",
         [&] {
             frame.rotatePhone();
             for (int i = 0; i < 30; ++i)
                 frame.makeSmaller();
         },
         true},
    };
    const std::vector<std::pair<const char*, QString>> faces = {
        {"the label's own face", QString()},
        {"DejaVu Sans", testfonts::DEJAVU_SANS},
        {"DejaVu Serif", testfonts::DEJAVU_SERIF},
        {"DejaVu Sans Mono", testfonts::DEJAVU_SANS_MONO},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        setting.apply();
        EXPECT_EQ(frame.barAbovePhone(), setting.barAbove);
        EXPECT_LE(frame.window()->width(), 288) << "the narrowest frame";
        for (const auto& [faceName, file] : faces) {
            SCOPED_TRACE(faceName);
            QFont face = ownFont;
            if (!file.isEmpty()) face.setFamilies({testfonts::familyOf(file)});
            label.setFont(face);
            for (const QString& message : longMessages()) {
                label.setText(message);
                expectDrawnWhole(label);
            }
            // The size text too, whatever the orientation and model.
            frame.makeSmaller();
            expectDrawnWhole(label);
        }
    }
}

// A message that fits keeps the one line of the size text, in its face and place; a long
// one takes two lines before it takes a smaller face.
TEST_F(BarMessages, AShortMessageKeepsItsLineAndALongOneWrapsBeforeItShrinks) {
    FrameWindowController& frame = built();
    SizeLabel& label = *frame.sizeLabel();
    label.setFont(testfonts::fromFile(testfonts::DEJAVU_SANS, 11));

    label.setText(QStringLiteral("Capture failed"));
    BarTextLayout shown = label.shownText();
    EXPECT_EQ(shown.lines, QStringList{QStringLiteral("Capture failed")});
    EXPECT_EQ(shown.font.pixelSize(), 11);

    label.setText(redactionText::NO_MATCHES);
    shown = label.shownText();
    EXPECT_EQ(shown.font.pixelSize(), 11);
    EXPECT_EQ(shown.lines.size(), 2);
    EXPECT_EQ(shown.lines.join(QLatin1Char(' ')), redactionText::NO_MATCHES);
}

} // namespace
