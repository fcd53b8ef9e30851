// Grab text, auto-redaction and face blur as the menu runs them, with recognisers and
// detectors that answer as told, on the offscreen platform.
#include "fakes/FakeFaceDetector.h"
#include "tools/redaction/AutoRedaction.h"
#include "tools/redaction/FaceBlur.h"
#include "tools/redaction/GrabText.h"
#include "tools/redaction/PixelatedCopy.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

// Reads the lines it was given, each with its own box; remembers the settings asked for.
class ScriptedRecognizer : public TextRecognizer {
  public:
    // Tests set this and broken only while no job is running, since the recogniser reads them on a
    // pool thread without a lock.
    std::vector<RecognizedLine> lines;
    bool broken = false;
    // Mutable because recognizeText is const, and atomic because it is called on a pool thread
    // while the test reads the values on its own.
    mutable std::atomic<int> calls = 0;
    mutable std::atomic<bool> lastCorrection = true;

    // A failure is nullopt, while a picture without text is a RecognizedText with no lines; the
    // features answer the two with different messages. The call is counted before the failure is
    // decided, so a broken recogniser's calls count too.
    std::optional<RecognizedText> recognizeText(const QImage&, const RecognitionSettings& settings) const override {
        ++calls;
        lastCorrection = settings.languageCorrection;
        if (broken) return std::nullopt;
        return RecognizedText{lines};
    }
    using TextRecognizer::recognizeText;
};

// Stands in for the app around the tools: the services' callbacks write to the fixture's own
// fields, and jobs run on its own pool, so waiting for that pool waits for the test's jobs and no
// others.
class ImageTools : public ::testing::Test {
  protected:
    void SetUp() override {
        pool.setMaxThreadCount(2);
        services.flash = [this](const QString& message) { flashes << message; };
        services.lastCapture = [this] { return lastCapture; };
        services.setLastCapture = [this](const QString& path) { lastCapture = path; };
        services.recordHistory = [this](const QString& path) { history << path; };
        // With clipboardWorks off this reports failure before touching the clipboard, so the
        // earlier text must still be there afterwards.
        services.copyText = [this](const QString& text) {
            if (!clipboardWorks) return false;
            return copyTextToClipboard(text);
        };
        services.run = runOnPool(pool);
    }
    // The recogniser and detector are declared after the pool and so are destroyed before it.
    // Waiting here keeps a job that is still running from using them once they are gone.
    void TearDown() override { pool.waitForDone(); }

    // Uses EXPECT because ASSERT cannot return from a function with a result. The format is given
    // apart from the name, and the picture is one flat colour, so whatever is found in it comes
    // from the scripted answers.
    QString capture(const QString& name, QSize size = {400, 300}, const char* format = "PNG") {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(QColor(240, 240, 240));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }

    // Waits for the job's one message, then lets any second one arrive.
    QStringList finish() {
        // QTRY_VERIFY leaves its function with a bare return on timeout, which finish() with its
        // result could not compile; the lambda takes that return. After a timeout the list is
        // still empty and the caller's comparison fails.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!flashes.isEmpty(), 10000); }();
        // waitForDone handles no events, so a message posted by the job's last step is delivered
        // only by the qWait after it.
        pool.waitForDone();
        QTest::qWait(50);
        return flashes;
    }

    // Folders and hidden files are left out; the order is by name, so that lists can be compared
    // directly.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir;
    QThreadPool pool;
    ImageToolServices services;
    std::optional<QString> lastCapture;
    // finish() waits for this to be non-empty, so it must be cleared before a second job in the
    // same test, or the old message ends the wait at once.
    QStringList flashes;
    QStringList history;
    bool clipboardWorks = true;
    ScriptedRecognizer recognizer;
    FakeFaceDetector detector;
};

// The first two count as sensitive and PLAIN does not. Their boxes lie apart and inside the
// default 400 x 300 picture, so each match is one item.
const RecognizedLine ADDRESS{QStringLiteral("ann@example.org"), QRect(20, 20, 200, 20)};
const RecognizedLine CARD{QStringLiteral("4111 1111 1111 1111"), QRect(20, 100, 240, 20)};
const RecognizedLine PLAIN{QStringLiteral("Settings"), QRect(20, 200, 120, 20)};

TEST_F(ImageTools, RedactionWithoutAReadableLastCaptureSaysNothingToRedact) {
    AutoRedaction redaction(services, recognizer);
    QFile notImage(dir.filePath("notes.png"));
    ASSERT_TRUE(notImage.open(QIODevice::WriteOnly));
    notImage.write("not an image");
    notImage.close();
    // No last capture, a path with no file, and a file whose name says PNG but whose content does
    // not. The message is checked without finish(), so it has to come before the call returns.
    for (const std::optional<QString>& last :
         {std::optional<QString>(), std::optional(dir.filePath("gone.png")), std::optional(notImage.fileName())}) {
        flashes.clear();
        lastCapture = last;
        redaction.autoRedactLastCapture();
        EXPECT_EQ(flashes, QStringList{redactionText::REDACT_NOTHING});
    }
    // A job started by mistake would have reached the recogniser by now, so the count of 0 below
    // means that none was started.
    pool.waitForDone();
    EXPECT_EQ(recognizer.calls, 0);
    EXPECT_EQ(files(), QStringList{"notes.png"});
}

TEST_F(ImageTools, RedactionFailuresEachGiveOneMessageAndWriteNothing) {
    struct Row {
        const char* name;
        std::vector<RecognizedLine> lines;
        bool broken;
        QString message;
    };
    // The first row has a matching line, so only the failure can explain its message. In the last,
    // the text matches but its box starts at x = 900 in a picture 400 wide, which leaves nothing
    // to cover.
    const std::vector<Row> rows = {
        {"recognition fails", {ADDRESS}, true, redactionText::READ_FAILED},
        {"no text at all", {}, false, redactionText::NO_MATCHES},
        {"nothing sensitive", {PLAIN}, false, redactionText::NO_MATCHES},
        {"a match outside the picture", {{ADDRESS.text, QRect(900, 900, 50, 20)}}, false, redactionText::NO_MATCHES},
    };
    AutoRedaction redaction(services, recognizer);
    const QString shot = capture("shot.png");
    for (const Row& row : rows) {
        flashes.clear();
        lastCapture = shot;
        recognizer.lines = row.lines;
        recognizer.broken = row.broken;
        redaction.autoRedactLastCapture();
        EXPECT_EQ(finish(), QStringList{row.message}) << row.name;
        EXPECT_EQ(lastCapture, shot) << row.name;
        EXPECT_TRUE(history.isEmpty()) << row.name;
        EXPECT_EQ(files(), QStringList{"shot.png"}) << row.name;
    }
}

TEST_F(ImageTools, RedactionWritesTheCopyBesideTheCaptureAndMakesItTheLastCapture) {
    AutoRedaction redaction(services, recognizer);
    const QString shot = capture("shot.jpg", {400, 300}, "JPEG");
    lastCapture = shot;
    recognizer.lines = {ADDRESS};
    redaction.autoRedactLastCapture();
    EXPECT_EQ(finish(), QStringList{"Redacted 1 item ✓"});
    EXPECT_FALSE(recognizer.lastCorrection) << "redaction reads without language correction";
    // The copy drops the .jpg and is a PNG whatever the capture was.
    const QString copy = dir.filePath("shot-redacted.png");
    EXPECT_EQ(lastCapture, copy);
    EXPECT_EQ(history, QStringList{copy});
    QImageReader reader(copy);
    EXPECT_EQ(reader.format(), "png");
    EXPECT_EQ(reader.size(), QSize(400, 300));

    // The copy is the last capture now: redacting again names it twice.
    flashes.clear();
    // Three lines are read but two match, so the message counts 2.
    recognizer.lines = {ADDRESS, CARD, PLAIN};
    redaction.autoRedactLastCapture();
    EXPECT_EQ(finish(), QStringList{"Redacted 2 items ✓"});
    EXPECT_EQ(lastCapture, dir.filePath("shot-redacted-redacted.png"));
}

TEST_F(ImageTools, RedactionThatCannotWriteSaysRedactFailedAndKeepsTheLastCapture) {
    AutoRedaction redaction(services, recognizer);
    const QString shot = capture("shot.png");
    // A folder where the copy should go: the atomic rename cannot replace it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("shot-redacted.png"));
    lastCapture = shot;
    // A matching line takes the job as far as the write, which is the step that has to fail.
    recognizer.lines = {ADDRESS};
    redaction.autoRedactLastCapture();
    EXPECT_EQ(finish(), QStringList{redactionText::REDACT_FAILED});
    EXPECT_EQ(lastCapture, shot);
    EXPECT_TRUE(history.isEmpty());
}

TEST_F(ImageTools, AJobWhoseFeatureIsGoneSaysNothing) {
    auto redaction = std::make_unique<AutoRedaction>(services, recognizer);
    lastCapture = capture("shot.png");
    // With this line a surviving feature would write a copy and flash a message, so the silence
    // below is due to the reset.
    recognizer.lines = {ADDRESS};
    redaction->autoRedactLastCapture();
    // The job may be waiting, running or finished here, but no events have been handled since it
    // started. The recogniser belongs to the fixture and outlives it.
    redaction.reset();
    pool.waitForDone();
    QTest::qWait(50);
    EXPECT_TRUE(flashes.isEmpty());
    EXPECT_EQ(files(), QStringList{"shot.png"});
}

TEST_F(ImageTools, GrabTextPutsTheLinesOnTheClipboard) {
    GrabText grab(services, recognizer);
    lastCapture = capture("shot.png");
    // The boxes are empty because only the text matters here. The blank line is kept and counted:
    // three lines give "Inbox", an empty line and "3 unread".
    recognizer.lines = {{"Inbox", {}}, {"", {}}, {"3 unread", {}}};
    grab.grabTextFromLastCapture();
    EXPECT_EQ(finish(), QStringList{"Grabbed 3 lines — on your clipboard ✓"});
    EXPECT_TRUE(recognizer.lastCorrection) << "grab text reads with language correction";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Inbox\n\n3 unread");

    flashes.clear();
    recognizer.lines = {{"Total due", {}}};
    grab.grabTextFromLastCapture();
    EXPECT_EQ(finish(), QStringList{"Grabbed 1 lines — on your clipboard ✓"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Total due");
}

TEST_F(ImageTools, GrabTextFailuresEachGiveOneMessageAndLeaveTheClipboard) {
    struct Row {
        const char* name;
        bool hasCapture;
        bool broken;
        bool clipboard;
        std::vector<RecognizedLine> lines;
        QString message;
    };
    // The recognition and clipboard rows do have text, so each fails only at the step it names.
    const std::vector<Row> rows = {
        {"no last capture", false, false, true, {}, redactionText::READ_NOTHING},
        {"recognition fails", true, true, true, {{"x", {}}}, redactionText::READ_FAILED},
        {"no text", true, false, true, {}, redactionText::NO_TEXT},
        {"the clipboard does not take it", true, false, false, {{"x", {}}}, redactionText::GRAB_FAILED},
    };
    GrabText grab(services, recognizer);
    const QString shot = capture("shot.png");
    for (const Row& row : rows) {
        // Set anew for each row, so that a changed clipboard is pinned to the row that changed it.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        flashes.clear();
        lastCapture = row.hasCapture ? std::optional(shot) : std::nullopt;
        recognizer.broken = row.broken;
        recognizer.lines = row.lines;
        clipboardWorks = row.clipboard;
        grab.grabTextFromLastCapture();
        EXPECT_EQ(finish(), QStringList{row.message}) << row.name;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "before") << row.name;
    }
}

TEST_F(ImageTools, FaceBlur) {
    struct Row {
        const char* name;
        bool hasCapture;
        bool broken;
        std::vector<QRect> faces;
        QString message;
        // Empty when the row must write nothing; otherwise the file name expected in the test's
        // folder.
        QString written;
    };
    // The order matters: a written copy becomes the last capture for the next row. The last row
    // therefore blurs face-faces-blurred.png, and its copy carries the suffix twice.
    const std::vector<Row> rows = {
        {"no last capture", false, false, {}, redactionText::BLUR_NOTHING, {}},
        {"detection fails", true, true, {QRect(10, 10, 50, 50)}, redactionText::DETECT_FAILED, {}},
        {"no faces", true, false, {}, redactionText::NO_FACES, {}},
        {"one face", true, false, {QRect(100, 100, 60, 60)}, "Blurred 1 face ✓", "face-faces-blurred.png"},
        {"two faces", true, false, {QRect(10, 10, 60, 60), QRect(200, 100, 80, 80)}, "Blurred 2 faces ✓",
         "face-faces-blurred-faces-blurred.png"},
    };
    FaceBlur blur(services, detector);
    lastCapture = capture("face.png");
    for (const Row& row : rows) {
        flashes.clear();
        history.clear();
        // Kept so that a row that writes nothing, the one without a capture included, hands the
        // same picture on to the next.
        const std::optional<QString> before = lastCapture;
        if (!row.hasCapture) lastCapture.reset();
        detector.setBroken(row.broken);
        detector.setFaces(row.faces);
        blur.autoBlurFacesInLastCapture();
        EXPECT_EQ(finish(), QStringList{row.message}) << row.name;
        if (row.written.isEmpty()) {
            EXPECT_TRUE(history.isEmpty()) << row.name;
            lastCapture = before;
        } else {
            EXPECT_EQ(lastCapture, dir.filePath(row.written)) << row.name;
            EXPECT_EQ(history, QStringList{dir.filePath(row.written)}) << row.name;
        }
    }
}

} // namespace
