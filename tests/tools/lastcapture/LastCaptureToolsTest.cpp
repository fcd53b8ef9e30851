// The last-capture tools as one feature: its menu rows reach the tools, which read with
// the platform's recogniser and detector, grab text on the text index's pool.
#include "tools/lastcapture/LastCaptureTools.h"

#include "platform/ImageFile.h"
#include "tools/lastcapture/LastCaptureToolFixture.h"
#include "tools/redaction/PixelatedCopy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// Runs the tools as the menu does. A test scripts the recogniser or detector, saves a capture,
// triggers a row through its registered handler, then polls for the result, because the work ends
// some time after the handler returns.
class LastCaptureToolsTest : public LastCaptureToolFixture {
  protected:
    LastCaptureTools tools{context()};
    // Declared after the tools because members are initialised in order and this lambda already
    // calls them. Destruction runs the other way, so the handlers go before the tools.
    CommandTable table = [this] {
        CommandTable filled;
        tools.registerCommands(filled);
        return filled;
    }();

    // A saved capture, made the last capture.
    QString saveCapture(const QString& name) {
        // The capture goes into the shots folder, where the tests later look for the copies
        // written from it. It becomes the last capture only once it is on disk.
        QImage image(300, 200, QImage::Format_ARGB32);
        image.fill(QColor(240, 240, 240));
        const QString path = shots.filePath(name);
        EXPECT_TRUE(image.save(path));
        lastCapture.lastOutputURL = path;
        return path;
    }

    // A row without a handler fails here before it could be called. ASSERT returns from this
    // helper only; the calling test goes on.
    void trigger(MenuRow row) {
        const MenuCommand* command = table.command(row);
        ASSERT_TRUE(command && command->handler);
        command->handler(nullptr);
    }
};

// Each row with no last capture: the tool it reaches answers with its own message.
TEST_F(LastCaptureToolsTest, EachRowReachesItsToolWhichSaysThereIsNoCapture) {
    struct Case {
        MenuRow row;
        QString message;
    };
    const std::vector<Case> cases = {
        {MenuRow::grabTextFromLastCapture, grabTextMessage::NOTHING},
        {MenuRow::autoRedactLastCapture, redactionText::REDACT_NOTHING},
        {MenuRow::autoBlurFacesInLastCapture, redactionText::BLUR_NOTHING},
    };
    // The label is read straight after the trigger, without waiting, so with no capture a tool has
    // to answer before its handler returns.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        trigger(c.row);
        EXPECT_EQ(label(), c.message);
    }
}

TEST_F(LastCaptureToolsTest, AutoRedactWritesTheRedactedCopyMakesItTheLastCaptureAndRecordsIt) {
    // The second line holds an e-mail address, which gives the tool something to redact; the first
    // is ordinary text.
    recognizer->setLines({QStringLiteral("Settings"), QStringLiteral("mail jane.doe@example.com today")});
    saveCapture(QStringLiteral("mail.png"));
    trigger(MenuRow::autoRedactLastCapture);
    // The suffix goes before the extension and the folder stays the same: mail.png becomes
    // mail-redacted.png beside it.
    const QString redacted = shots.filePath(QStringLiteral("mail-redacted.png"));
    // A changed last capture is the sign that the job is done. If it does not come within ten
    // seconds, the label printed here shows what the tool reported instead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastCapture.lastOutputURL == redacted; }, 10000))
        << label().toStdString();
    const std::optional<QImage> written = readImageFile(redacted);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->size(), QSize(300, 200));
    // Taking the front of an empty list is undefined, so this check must stop the test first.
    ASSERT_FALSE(history().isEmpty());
    EXPECT_EQ(history().front(), redacted);
    EXPECT_GE(recognizer->calls(), 1);
}

TEST_F(LastCaptureToolsTest, GrabTextReadsOnTheTextIndexsPoolAndFillsTheClipboard) {
    recognizer->setLines({QStringLiteral("first line"), QStringLiteral("second line")});
    saveCapture(QStringLiteral("text.png"));
    trigger(MenuRow::grabTextFromLastCapture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recognizer->calls() > 0 && label() != QString(); }, 10000));
    // The clipboard is polled separately, since a started read and a filled label do not prove
    // that the text has arrived. The lines are joined by a newline, with none at the end.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QGuiApplication::clipboard()->text() == QStringLiteral("first line\nsecond line"); },
        5000));
    // On the text index's pool, whose bound on the engines holds for both.
    ASSERT_EQ(recognizer->reads().size(), 1u);
    EXPECT_EQ(recognizer->reads().front().thread, TextRecognitionPool::THREAD_NAME);
}

TEST_F(LastCaptureToolsTest, FaceBlurRunsOnThePlatformsDetector) {
    // The face spans x 100 to 179 and y 50 to 129, wholly inside the 300 x 200 capture.
    faceDetector->setFaces({QRect(100, 50, 80, 80)});
    saveCapture(QStringLiteral("face.png"));
    trigger(MenuRow::autoBlurFacesInLastCapture);
    const QString blurred = shots.filePath(QStringLiteral("face-faces-blurred.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastCapture.lastOutputURL == blurred; }, 10000))
        << label().toStdString();
    EXPECT_EQ(faceDetector->calls(), 1);
}

} // namespace
