// The capture road through the controller, with stand-in tools (small shell scripts)
// for the screen-capture helper and fakes for the rest of the machine.
#include "capture/CaptureRegion.h"
#include "capture/ContentSelectionWindow.h"
#include "core/CaptureRecords.h"
#include "core/ScreenCoordinates.h"
#include "platform/TempFolder.h"
#include "shell/ShellFixture.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

class CaptureRoad : public ShellFixture {
  protected:
    void SetUp() override {
        source = dir.filePath(QStringLiteral("grabbed.png"));
        QImage picture(264, 572, QImage::Format_RGB32);
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), QColor(20, 120, 220));
        painter.fillRect(QRect(30, 40, 100, 200), QColor(240, 200, 10));
        painter.end();
        ASSERT_TRUE(picture.save(source));
        ASSERT_TRUE(QFile::copy(source, nextGrab()));
    }
    // A stand-in tool: the script body runs with the tool's arguments; every call first
    // appends its arguments, one a line, to calls.txt.
    QString tool(const QByteArray& body) {
        const QString path = dir.filePath(QStringLiteral("tool-%1").arg(++tools));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + QFile::encodeName(calls()) + "'\n" +
                   "for last; do :; done\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // Writes the next grab (at first the test's picture) where the helper would.
    QString grabbingTool() { return tool("cp '" + QFile::encodeName(nextGrab()) + "' \"$last\""); }
    QString nextGrab() const { return dir.filePath(QStringLiteral("next-grab")); }
    void setNextGrab(const QByteArray& content) {
        QFile file(nextGrab());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QString calls() const { return dir.filePath(QStringLiteral("calls.txt")); }
    QStringList recordedCalls() const {
        QFile file(calls());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString tempFolder() const { return *privateTempFolder(); }
    QStringList tempFiles() const {
        return QDir(tempFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    static QStringList withPrefix(const QStringList& names, const QString& prefix) {
        return names.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)));
    }

    // Capture, then wait for the grab step to end.
    void captureAndWait(AppDelegate& app) {
        app.captureRoad().capture();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app.captureRoad().grabPending(); }, 15000));
    }
    void captureFrontWindowAndWait(AppDelegate& app) {
        app.captureRoad().captureFrontWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app.captureRoad().grabPending(); }, 15000));
    }

    // The region string the tool must get for the frame as it stands, in points.
    QString expectedRegion() const {
        const Rect r = delegate->frame().phoneView()->globalScreenRect();
        return regionString(captureRegion(QRectF(r.x, r.y, r.width, r.height), globalSpaceHeight()));
    }

    QString source;
    int tools = 0;
};

QByteArray bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(CaptureRoad, GrabsThePhoneScreenAreaAndOpensARestylablePreview) {
    grabTool = grabbingTool();
    AppDelegate& app = start();
    const QString region = expectedRegion();
    const QString labelBefore = label();

    app.captureRoad().capture();
    EXPECT_TRUE(app.captureRoad().grabPending());
    EXPECT_FALSE(app.frame().window()->isVisible()) << "the frame is hidden before the grab";
    EXPECT_TRUE(recordedCalls().isEmpty()) << "the grab waits for the frame to go";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.captureRoad().grabPending(); }, 15000));

    const QStringList call = recordedCalls();
    ASSERT_EQ(call.size(), 4);
    EXPECT_EQ(call.mid(0, 3), (QStringList{"-x", "-R", region}));
    EXPECT_TRUE(call[3].startsWith(tempFolder() + QStringLiteral("/mockup-capture-")))
        << call[3].toStdString();

    ASSERT_TRUE(app.lastCapture().lastSourceURL);
    EXPECT_TRUE(
        app.lastCapture().lastSourceURL->startsWith(tempFolder() + QStringLiteral("/mockup-last-source-")));
    EXPECT_EQ(bytes(*app.lastCapture().lastSourceURL), bytes(source))
        << "the kept raw source is the grab itself";
    EXPECT_EQ(app.preview().previewSourceURL, app.lastCapture().lastSourceURL)
        << "the preview restyles from the kept grab";
    ASSERT_TRUE(app.preview().pendingMockupURL);
    EXPECT_TRUE(
        app.preview().pendingMockupURL->startsWith(tempFolder() + QStringLiteral("/mockup-pending-")));
    const QImage mockup(*app.preview().pendingMockupURL);
    EXPECT_GT(mockup.width(), 264);
    ASSERT_TRUE(app.preview().pendingFileName);
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^iPhone Mockup \\d{4}-\\d\\d-\\d\\d at \\d{1,2}\\.\\d\\d\\.\\d\\d [AP]M\\.png$"))
            .match(*app.preview().pendingFileName)
            .hasMatch())
        << app.preview().pendingFileName->toStdString();
    EXPECT_FALSE(app.lastCapture().lastOutputURL) << "only Save sets the last output";

    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), mockup.size());
    EXPECT_EQ(sound->played, QStringList{QStringLiteral("Glass")});
    EXPECT_TRUE(app.frame().window()->isVisible());
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(label(), labelBefore) << "the preview is the answer";
    // The raw grab and the composed file are gone; the kept source and the pending copy stay.
    EXPECT_TRUE(withPrefix(tempFiles(), "mockup-capture-").isEmpty());
    EXPECT_TRUE(withPrefix(tempFiles(), "mockup-final-").isEmpty());
    EXPECT_EQ(tempFiles().size(), 2) << tempFiles().join(' ').toStdString();
}

// One press of Return, one capture and one save, however long the key stays down: its
// repeats, and a press as if the focus had brought the key along, start nothing more on
// the preview or on the frame until it is let go.
TEST_F(CaptureRoad, AHeldReturnCapturesOnceAndSavesOnce) {
    grabTool = grabbingTool();
    settings.setBoolean(QStringLiteral("askWhereToSave"), false);
    const QString saved = dir.filePath(QStringLiteral("Saved"));
    settings.setText(QStringLiteral("lastSaveDirectory"), saved);
    AppDelegate& app = start();
    auto send = [](const QPointer<QWidget>& window, bool press, bool repeat) {
        if (!window) return;
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window || window->isActiveWindow(); }));
        // Gone meanwhile only when a press too many saved.
        if (window)
            QTest::simulateEvent(window, press, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
    };
    auto grabs = [&] { return recordedCalls().size() / 4; };
    auto savedFiles = [&] { return QDir(saved).entryList(QDir::Files).size(); };

    send(QPointer<QWidget>(app.frame().window()), true, false);
    EXPECT_TRUE(app.captureRoad().grabPending());
    for (int i = 0; i < 3; ++i)
        QTest::simulateEvent(app.frame().window(), true, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                             true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.captureRoad().grabPending(); }, 15000));
    QPointer<QWidget> preview = app.preview().previewWindow;
    ASSERT_TRUE(preview);

    for (const QPointer<QWidget>& window : {preview, QPointer<QWidget>(app.frame().window())}) {
        for (const bool repeat : {true, true, false})
            send(window, true, repeat);
        QTest::qWait(50);
        EXPECT_FALSE(app.captureRoad().grabPending());
    }
    EXPECT_EQ(grabs(), 1);
    EXPECT_EQ(savedFiles(), 0);
    EXPECT_EQ(app.preview().previewWindow, preview);

    // Let go, the next press saves, once.
    send(preview, false, false);
    send(preview, true, false);
    EXPECT_FALSE(app.preview().previewWindow);
    EXPECT_EQ(savedFiles(), 1);
    for (const bool repeat : {true, false})
        send(QPointer<QWidget>(app.frame().window()), true, repeat);
    QTest::qWait(50);
    EXPECT_EQ(savedFiles(), 1);
    EXPECT_EQ(grabs(), 1);
    EXPECT_FALSE(app.captureRoad().grabPending());
}

TEST_F(CaptureRoad, AutoCopyOffLeavesTheClipboardAlone) {
    grabTool = grabbingTool();
    settings.setBoolean(QStringLiteral("autoCopyCaptures"), false);
    AppDelegate& app = start();
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own text"));
    captureAndWait(app);
    ASSERT_TRUE(app.preview().pendingMockupURL);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own text"));
}

TEST_F(CaptureRoad, FailedGrabsFlashAndAlertWithTheToolsWords) {
    struct Case {
        const char* name;
        QByteArray body; // empty: a tool that cannot be started
        std::chrono::milliseconds timeout;
        QString firstLine; // of the alert text, before the "Region: " line; empty for none
    };
    const std::vector<Case> cases = {
        {"fails with a message", "printf '  \\n cannot open display \\n' >&2\nexit 1", 10s,
         "cannot open display"},
        {"fails silently", "exit 1", 10s, ""},
        {"exits 0 without a file", "exit 0", 10s, ""},
        {"does not answer", "sleep 30", 300ms, "The screen capture tool did not answer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        grabTool = tool(c.body);
        grabTimeout = c.timeout;
        store = std::make_unique<Settings>(dir.filePath(QStringLiteral("%1.conf").arg(tools)));
        delegate.reset();
        AppDelegate& app = start();
        const QString region = expectedRegion();

        captureAndWait(app);
        const QString regionLine = QStringLiteral("Region: ") + region;
        const QString text =
            c.firstLine.isEmpty() ? regionLine : c.firstLine + QLatin1Char('\n') + regionLine;
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].first, QStringLiteral("Capture failed"));
        EXPECT_EQ(warnings[0].second, text);
        EXPECT_EQ(label(), QStringLiteral("Capture failed"));
        EXPECT_TRUE(app.frame().window()->isVisible()) << "the frame comes back";
        EXPECT_FALSE(app.lastCapture().lastSourceURL);
        EXPECT_FALSE(app.preview().pendingMockupURL);
        EXPECT_TRUE(sound->played.isEmpty());
        EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
    }
}

// The tool runs while the event loop goes on: the app answers, the frame stays hidden.
TEST_F(CaptureRoad, TheGrabRunsWhileTheAppAnswersAndTheFrameStaysHidden) {
    grabTool = tool("sleep 1\ncp '" + QFile::encodeName(nextGrab()) + "' \"$last\"");
    AppDelegate& app = start();
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(20);
    app.captureRoad().capture();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recordedCalls().isEmpty(); }, 5000)) << "the tool runs";
    const int turnsWhenStarted = turns;
    QTest::qWait(400);
    EXPECT_TRUE(app.captureRoad().grabPending());
    EXPECT_GT(turns, turnsWhenStarted + 5) << "the event loop turns during the grab";
    EXPECT_FALSE(app.frame().window()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.captureRoad().grabPending(); }, 15000));
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(app.preview().previewWindow);
    EXPECT_TRUE(app.frame().window()->isVisible());
}

TEST_F(CaptureRoad, AToolThatCannotStartIsAlertedWithTheSystemsReason) {
    grabTool = dir.filePath(QStringLiteral("no-such-tool"));
    AppDelegate& app = start();
    const GrabResult expected =
        ToolScreenGrabber(grabTool, 1s).grabRegion(QRect(0, 0, 1, 1), dir.filePath("x"));
    ASSERT_EQ(expected.outcome, GrabResult::Outcome::notStarted);

    captureAndWait(app);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], std::make_pair(QStringLiteral("Capture failed"), expected.message));
    EXPECT_EQ(label(), QStringLiteral("Capture failed"));
    EXPECT_TRUE(app.frame().window()->isVisible());
}

TEST_F(CaptureRoad, AFailedComposeKeepsTheSourceThatTheOpenPreviewRestylesFrom) {
    grabTool = grabbingTool();
    AppDelegate& app = start();
    captureAndWait(app);
    ASSERT_TRUE(app.preview().previewWindow);
    const QString openSource = *app.preview().previewSourceURL;
    const QString openPending = *app.preview().pendingMockupURL;

    // The next grab is no picture: it is kept as the raw source, but cannot be composed.
    setNextGrab("not a picture");
    captureAndWait(app);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], std::make_pair(QStringLiteral("Capture failed"),
                                          QStringLiteral("The captured image could not be read.")));
    EXPECT_EQ(label(), QStringLiteral("Capture failed"));
    EXPECT_NE(app.lastCapture().lastSourceURL, openSource);
    EXPECT_TRUE(QFile::exists(openSource)) << "the open preview still restyles from it";
    EXPECT_TRUE(app.preview().previewWindow);
    EXPECT_EQ(app.preview().previewSourceURL, openSource);
    EXPECT_EQ(app.preview().pendingMockupURL, openPending);
    EXPECT_TRUE(QFile::exists(openPending));

    // A good capture replaces that preview, and with it the copy kept for it alone.
    setNextGrab(bytes(source));
    captureAndWait(app);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_FALSE(QFile::exists(openSource));
    EXPECT_FALSE(QFile::exists(openPending));
    EXPECT_EQ(app.preview().previewSourceURL, app.lastCapture().lastSourceURL);
    EXPECT_EQ(withPrefix(tempFiles(), "mockup-last-source-").size(), 1);
    EXPECT_EQ(tempFiles().size(), 2) << tempFiles().join(' ').toStdString();

    // Held for a preview that is then discarded: it goes with the next capture.
    const QString heldSource = *app.preview().previewSourceURL;
    setNextGrab("not a picture");
    captureAndWait(app);
    app.preview().discardPreview();
    EXPECT_TRUE(QFile::exists(heldSource));
    setNextGrab(bytes(source));
    captureAndWait(app);
    EXPECT_FALSE(QFile::exists(heldSource));
    EXPECT_EQ(tempFiles().size(), 2) << tempFiles().join(' ').toStdString();
}

TEST_F(CaptureRoad, NoScreenAccessFlashesAndLeavesTheFrameAlone) {
    grabTool = grabbingTool();
    AppDelegate& app = makeDelegate();
    screenAccess->granted = false;
    start();

    app.captureRoad().capture();
    EXPECT_EQ(label(), QStringLiteral("Screen capture needs an X11 session"));
    EXPECT_EQ(screenAccess->requests, 1);
    EXPECT_TRUE(app.frame().window()->isVisible());
    EXPECT_FALSE(app.captureRoad().grabPending());
    QTest::qWait(600);
    EXPECT_TRUE(recordedCalls().isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(CaptureRoad, CaptureIsIgnoredWhileAGrabIsPendingOrTheSelectionOverlayIsOpen) {
    // The failure alert is the one place where the user can press again inside the
    // grab step.
    grabTool = tool("exit 1");
    AppDelegate& app = start();
    whileWarning = [&] {
        app.captureRoad().capture();
        app.contentFitting().selectContent();
        EXPECT_TRUE(app.captureRoad().grabPending());
        EXPECT_FALSE(app.contentFitting().selectionWindow());
    };

    app.captureRoad().capture();
    QTest::qWait(100);
    app.captureRoad().capture(); // frame hidden, grab not yet run
    windowList->windows = {FakeWindowList::window(8, {10, 10, 300, 200})};
    app.captureRoad().captureFrontWindow(); // would run the tool and show the frame
    app.applicationShouldHandleReopen();
    app.contentFitting().selectContent(); // its dimmed overlay would land in the grab
    EXPECT_FALSE(app.contentFitting().selectionWindow());
    EXPECT_FALSE(app.frame().window()->isVisible()) << "the frame must stay out of the pending grab";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.captureRoad().grabPending(); }, 15000));
    QTest::qWait(600);
    EXPECT_EQ(recordedCalls().size(), 4) << "one grab: " << recordedCalls().join(' ').toStdString();
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(app.frame().window()->isVisible());

    ContentSelectionWindow overlay(QGuiApplication::primaryScreen(), 0.5, [](std::optional<Rect>) {});
    app.activity().setSelectionWindow(&overlay);
    app.captureRoad().capture();
    EXPECT_FALSE(app.captureRoad().grabPending());
    EXPECT_TRUE(app.frame().window()->isVisible());
    app.activity().setSelectionWindow(nullptr);
    QTest::qWait(600);
    EXPECT_EQ(recordedCalls().size(), 4);

    // Once the grab step is over, Capture works again.
    whileWarning = nullptr;
    captureAndWait(app);
    EXPECT_EQ(recordedCalls().size(), 8);
}

TEST_F(CaptureRoad, CaptureFrontWindowTakesTheFirstQualifyingWindowOfAnotherProgram) {
    const qint64 ownPid = QCoreApplication::applicationPid();
    struct Case {
        const char* name;
        std::vector<WindowInfo> windows; // front to back
        std::optional<std::uint32_t> grabbed;
    };
    auto own = FakeWindowList::window(5, {0, 0, 800, 600}, "caselume", std::int32_t(ownPid));
    auto onLayer3 = FakeWindowList::window(6, {0, 0, 800, 600}, "Panel", 4242, WindowInfo::LAYER_ABOVE);
    const std::vector<Case> cases = {
        {"no windows", {}, std::nullopt},
        {"40 x 40 does not qualify", {FakeWindowList::window(7, {10, 10, 40, 40})}, std::nullopt},
        {"41 x 41 qualifies", {FakeWindowList::window(8, {10, 10, 41, 41})}, 8},
        {"own and other layers skipped", {own, onLayer3, FakeWindowList::window(9, {0, 0, 300, 200})}, 9},
        {"only own windows", {own}, std::nullopt},
    };
    grabTool = grabbingTool();
    AppDelegate& app = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(calls());
        windowList->windows = c.windows;
        app.preview().pendingMockupURL.reset();
        captureFrontWindowAndWait(app);
        const QStringList call = recordedCalls();
        if (!c.grabbed) {
            EXPECT_EQ(label(), QStringLiteral("No window to capture"));
            EXPECT_TRUE(call.isEmpty());
            continue;
        }
        ASSERT_EQ(call.size(), 4);
        EXPECT_EQ(call.mid(0, 3), (QStringList{"-x", "-l", QString::number(*c.grabbed)}));
        EXPECT_TRUE(call[3].startsWith(tempFolder() + QStringLiteral("/mockup-window-")));
        EXPECT_FALSE(QFile::exists(call[3])) << "the raw window grab is gone";
        ASSERT_TRUE(app.preview().pendingMockupURL);
        EXPECT_EQ(app.preview().previewSourceURL, app.lastCapture().lastSourceURL);
        EXPECT_EQ(bytes(*app.lastCapture().lastSourceURL), bytes(source));
        EXPECT_TRUE(app.preview().pendingFileName->startsWith(QStringLiteral("iPhone Mockup ")));
    }
    EXPECT_TRUE(warnings.empty());
}

TEST_F(CaptureRoad, AFailedWindowCaptureOnlyFlashes) {
    grabTool = tool("echo 'no such window' >&2\nexit 1");
    AppDelegate& app = makeDelegate();
    windowList->windows = {FakeWindowList::window(8, {10, 10, 300, 300})};
    start();
    captureFrontWindowAndWait(app);
    EXPECT_EQ(label(), QStringLiteral("Window capture failed"));
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(app.lastCapture().lastSourceURL);
    EXPECT_TRUE(tempFiles().isEmpty());

    // A grab that is no picture: kept as the raw source, but the compose fails.
    QFile::remove(grabTool);
    QFile::copy(tool("printf 'not a picture' > \"$last\""), grabTool);
    QFile::remove(calls());
    captureFrontWindowAndWait(app);
    EXPECT_EQ(recordedCalls().size(), 4);
    EXPECT_EQ(label(), QStringLiteral("Window capture failed"));
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(app.lastCapture().lastSourceURL);
    EXPECT_FALSE(app.preview().pendingMockupURL);
    EXPECT_EQ(withPrefix(tempFiles(), "mockup-last-source-").size(), 1);
    EXPECT_EQ(tempFiles().size(), 1) << tempFiles().join(' ').toStdString();
}

TEST_F(CaptureRoad, RetainRawSourceReplacesOnlyItsOwnCopies) {
    AppDelegate& app = start();
    EXPECT_FALSE(app.lastCapture().retainRawSource(dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_FALSE(app.lastCapture().lastSourceURL);

    // A user's file set by an import stays where it is.
    app.lastCapture().lastSourceURL = source;
    ASSERT_TRUE(app.lastCapture().retainRawSource(source));
    const QString first = *app.lastCapture().lastSourceURL;
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_TRUE(first.startsWith(tempFolder() + QStringLiteral("/mockup-last-source-")));

    // The next kept copy replaces the first; a failed one leaves it in place.
    ASSERT_TRUE(app.lastCapture().retainRawSource(source));
    EXPECT_FALSE(QFile::exists(first));
    const QString second = *app.lastCapture().lastSourceURL;
    EXPECT_FALSE(app.lastCapture().retainRawSource(dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_EQ(app.lastCapture().lastSourceURL, second);
    EXPECT_TRUE(QFile::exists(second));
}

TEST_F(CaptureRoad, RecordHistoryKeepsTheNewestFiftyUniqueByPath) {
    AppDelegate& app = start();
    for (int i = 1; i <= 51; ++i)
        app.captureRecords().recordHistory(QStringLiteral("/pictures/shot %1.png").arg(i));
    std::vector<CaptureRecord> history = captureHistory(app.settings());
    ASSERT_EQ(history.size(), 50u);
    EXPECT_EQ(history.front().path, QStringLiteral("/pictures/shot 51.png"));
    EXPECT_EQ(history.back().path, QStringLiteral("/pictures/shot 2.png")) << "the oldest went";
    const double before = history[10].date;

    app.captureRecords().recordHistory(QStringLiteral("/pictures/shot 41.png"));
    history = captureHistory(app.settings());
    EXPECT_EQ(history.size(), 50u);
    EXPECT_EQ(history.front().path, QStringLiteral("/pictures/shot 41.png"));
    EXPECT_GE(history.front().date, before);
    EXPECT_EQ(history[1].path, QStringLiteral("/pictures/shot 51.png"));
    EXPECT_EQ(
        std::count_if(history.begin(), history.end(),
                      [](const CaptureRecord& r) { return r.path.endsWith(QLatin1String("shot 41.png")); }),
        1);
}

TEST_F(CaptureRoad, IndexCaptureTextStoresTheJoinedLinesInTheBackground) {
    AppDelegate& app = makeDelegate();
    recognizer->setLines({QStringLiteral("Hello"), QStringLiteral("Caselume world")});
    start();

    std::optional<bool> found;
    app.captureRecords().indexCaptureText(source, [&](bool result) { found = result; });
    EXPECT_FALSE(found) << "recognition runs in the background";
    ASSERT_TRUE(QTest::qWaitFor([&] { return found.has_value(); }, 10000));
    EXPECT_TRUE(*found);
    EXPECT_EQ(app.captureRecords().ocrTextIndex().value(source), QStringLiteral("Hello\nCaselume world"));

    // An unreadable file answers at once and leaves the index alone.
    std::optional<bool> unreadable;
    app.captureRecords().indexCaptureText(dir.filePath(QStringLiteral("missing.png")),
                                          [&](bool result) { unreadable = result; });
    EXPECT_EQ(unreadable, false);

    // No text: the entry goes.
    recognizer->setLines({});
    found.reset();
    app.captureRecords().indexCaptureText(source, [&](bool result) { found = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return found.has_value(); }, 10000));
    EXPECT_FALSE(*found);
    EXPECT_FALSE(app.captureRecords().ocrTextIndex().contains(source));
}

} // namespace
