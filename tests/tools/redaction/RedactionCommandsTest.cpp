// Auto-redaction and face blur as the menu runs them, with recognisers and detectors that
// answer as told, on the offscreen platform.
#include "tools/lastcapture/LastCaptureToolFixture.h"
#include "tools/redaction/AutoRedaction.h"
#include "tools/redaction/FaceBlur.h"
#include "tools/redaction/PixelatedCopy.h"

#include <QFile>
#include <QImageReader>
#include <gtest/gtest.h>

namespace {

class RedactionCommands : public LastCaptureToolFixture {
  protected:
    ScriptedRecognizer scripted;
};

const RecognizedLine ADDRESS{QStringLiteral("ann@example.org"), QRect(20, 20, 200, 20)};
const RecognizedLine CARD{QStringLiteral("4111 1111 1111 1111"), QRect(20, 100, 240, 20)};
const RecognizedLine PLAIN{QStringLiteral("Settings"), QRect(20, 200, 120, 20)};

TEST_F(RedactionCommands, RedactionWithoutAReadableLastCaptureSaysNothingToRedact) {
    AutoRedaction redaction(context(), scripted);
    QFile notImage(shots.filePath("notes.png"));
    ASSERT_TRUE(notImage.open(QIODevice::WriteOnly));
    notImage.write("not an image");
    notImage.close();
    for (const std::optional<QString>& last :
         {std::optional<QString>(), std::optional(shots.filePath("gone.png")), std::optional(notImage.fileName())}) {
        frame.flashes.clear();
        lastCapture.lastOutputURL = last;
        redaction.autoRedactLastCapture();
        EXPECT_EQ(frame.flashes, QStringList{redactionText::REDACT_NOTHING});
    }
    waitForJobs();
    EXPECT_EQ(scripted.calls, 0);
    EXPECT_EQ(files(), QStringList{"notes.png"});
}

TEST_F(RedactionCommands, RedactionFailuresEachGiveOneMessageAndWriteNothing) {
    struct Row {
        const char* name;
        std::vector<RecognizedLine> lines;
        bool broken;
        QString message;
    };
    const std::vector<Row> rows = {
        {"recognition fails", {ADDRESS}, true, redactionText::READ_FAILED},
        {"no text at all", {}, false, redactionText::NO_MATCHES},
        {"nothing sensitive", {PLAIN}, false, redactionText::NO_MATCHES},
        {"a match outside the picture", {{ADDRESS.text, QRect(900, 900, 50, 20)}}, false, redactionText::NO_MATCHES},
    };
    AutoRedaction redaction(context(), scripted);
    const QString shot = capture("shot.png");
    for (const Row& row : rows) {
        frame.flashes.clear();
        lastCapture.lastOutputURL = shot;
        scripted.lines = row.lines;
        scripted.broken = row.broken;
        redaction.autoRedactLastCapture();
        EXPECT_EQ(finish(), QStringList{row.message}) << row.name;
        EXPECT_EQ(lastCapture.lastOutputURL, shot) << row.name;
        EXPECT_TRUE(history().isEmpty()) << row.name;
        EXPECT_EQ(files(), QStringList{"shot.png"}) << row.name;
    }
}

TEST_F(RedactionCommands, RedactionWritesTheCopyBesideTheCaptureAndMakesItTheLastCapture) {
    AutoRedaction redaction(context(), scripted);
    const QString shot = capture("shot.jpg", {400, 300}, "JPEG");
    lastCapture.lastOutputURL = shot;
    scripted.lines = {ADDRESS};
    redaction.autoRedactLastCapture();
    EXPECT_EQ(finish(), QStringList{"Redacted 1 item ✓"});
    EXPECT_FALSE(scripted.lastCorrection) << "redaction reads without language correction";
    const QString copy = shots.filePath("shot-redacted.png");
    EXPECT_EQ(lastCapture.lastOutputURL, copy);
    EXPECT_EQ(history(), QStringList{copy});
    QImageReader reader(copy);
    EXPECT_EQ(reader.format(), "png");
    EXPECT_EQ(reader.size(), QSize(400, 300));

    // The copy is the last capture now: redacting again names it twice.
    frame.flashes.clear();
    scripted.lines = {ADDRESS, CARD, PLAIN};
    redaction.autoRedactLastCapture();
    EXPECT_EQ(finish(), QStringList{"Redacted 2 items ✓"});
    EXPECT_EQ(lastCapture.lastOutputURL, shots.filePath("shot-redacted-redacted.png"));
}

TEST_F(RedactionCommands, RedactionThatCannotWriteSaysRedactFailedAndKeepsTheLastCapture) {
    AutoRedaction redaction(context(), scripted);
    const QString shot = capture("shot.png");
    // A folder where the copy should go: the atomic rename cannot replace it.
    ASSERT_TRUE(shots.mkdir("shot-redacted.png"));
    lastCapture.lastOutputURL = shot;
    scripted.lines = {ADDRESS};
    redaction.autoRedactLastCapture();
    EXPECT_EQ(finish(), QStringList{redactionText::REDACT_FAILED});
    EXPECT_EQ(lastCapture.lastOutputURL, shot);
    EXPECT_TRUE(history().isEmpty());
}

TEST_F(RedactionCommands, AJobWhoseFeatureIsGoneSaysNothing) {
    auto redaction = std::make_unique<AutoRedaction>(context(), scripted);
    lastCapture.lastOutputURL = capture("shot.png");
    scripted.lines = {ADDRESS};
    redaction->autoRedactLastCapture();
    redaction.reset();
    waitForJobs();
    QTest::qWait(50);
    EXPECT_TRUE(frame.flashes.isEmpty());
    EXPECT_EQ(files(), QStringList{"shot.png"});
}

TEST_F(RedactionCommands, FaceBlur) {
    struct Row {
        const char* name;
        bool hasCapture;
        bool broken;
        std::vector<QRect> faces;
        QString message;
        QString written;
    };
    const std::vector<Row> rows = {
        {"no last capture", false, false, {}, redactionText::BLUR_NOTHING, {}},
        {"detection fails", true, true, {QRect(10, 10, 50, 50)}, redactionText::DETECT_FAILED, {}},
        {"no faces", true, false, {}, redactionText::NO_FACES, {}},
        {"one face", true, false, {QRect(100, 100, 60, 60)}, "Blurred 1 face ✓", "face-faces-blurred.png"},
        {"two faces", true, false, {QRect(10, 10, 60, 60), QRect(200, 100, 80, 80)}, "Blurred 2 faces ✓",
         "face-faces-blurred-faces-blurred.png"},
    };
    FaceBlur blur(context(), *faceDetector);
    lastCapture.lastOutputURL = capture("face.png");
    for (const Row& row : rows) {
        frame.flashes.clear();
        setCaptureHistory(settings, {});
        const std::optional<QString> before = lastCapture.lastOutputURL;
        if (!row.hasCapture) lastCapture.lastOutputURL.reset();
        faceDetector->setBroken(row.broken);
        faceDetector->setFaces(row.faces);
        blur.autoBlurFacesInLastCapture();
        EXPECT_EQ(finish(), QStringList{row.message}) << row.name;
        if (row.written.isEmpty()) {
            EXPECT_TRUE(history().isEmpty()) << row.name;
            lastCapture.lastOutputURL = before;
        } else {
            EXPECT_EQ(lastCapture.lastOutputURL, shots.filePath(row.written)) << row.name;
            EXPECT_EQ(history(), QStringList{shots.filePath(row.written)}) << row.name;
        }
    }
}

} // namespace
