// The capture road on the feature context, with stand-in tools (small shell scripts)
// for the screen-capture helper, a frame window that records what it was asked and
// fakes for the rest of the machine.
#include "capture/CaptureFixture.h"
#include "capture/CaptureRegion.h"
#include "capture/ContentSelectionWindow.h"
#include "core/CaptureRecords.h"
#include "core/ScreenCoordinates.h"
#include "fakes/StandInGrabTool.h"
#include "platform/TempFolder.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Inside this namespace the fixture's name hides the feature class of the same name. The inherited
// captureRoad() still returns the feature, so tests reach it through that accessor.
class CaptureRoad : public CaptureFixture {
  protected:
    void SetUp() override {
        // The window has to exist before a capture, as the tests judge hiding and showing by its
        // visibility.
        frame.makeWindow();
        // At one pixel a point, the tool reads the same numbers the user is told.
        frame.screenAreaPixels = captureRegion(screenArea(), globalSpaceHeight());
        source = dir.filePath(QStringLiteral("grabbed.png"));
        QImage picture(264, 572, QImage::Format_RGB32);
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), QColor(20, 120, 220));
        painter.fillRect(QRect(30, 40, 100, 200), QColor(240, 200, 10));
        painter.end();
        ASSERT_TRUE(picture.save(source));
        // The tool copies from a file of its own, so setNextGrab can change the next grab while
        // source stays the reference for byte comparisons.
        ASSERT_TRUE(QFile::copy(source, nextGrab()));
    }
    // Writes the next grab (at first the test's picture) where the helper would.
    QString grabbingTool() { return standIn.copying(nextGrab()); }
    QString nextGrab() const { return dir.filePath(QStringLiteral("next-grab")); }
    // Replaces the whole content; the file is flushed and closed when it goes out of scope, before
    // the tool can read it. A failed open ends only this helper, not the test that called it.
    void setNextGrab(const QByteArray& content) {
        QFile file(nextGrab());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Dereferences the result, so it is for tests where the private folder can be had. The test of
    // refused folders does without it.
    QString tempFolder() const { return *privateTempFolder(); }
    // Hidden files are listed too, so a leftover under a dot name would also upset the counts.
    QStringList tempFiles() const {
        return QDir(tempFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Anchored at the start and escaped, because a plain filter would match the text anywhere in a
    // name.
    static QStringList withPrefix(const QStringList& names, const QString& prefix) {
        return names.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)));
    }

    // A window that was not made counts as not shown.
    bool frameShown() const { return frame.window && frame.window->isVisible(); }

    // Capture, then wait for the grab step to end.
    void captureAndWait() {
        // The grab ends in the event loop, which qWaitFor keeps turning. A capture that is refused
        // leaves nothing pending, so the wait then returns at once. The 15 seconds leave room for
        // the 10-second tool limit used in the failure cases.
        captureRoad().capture();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !captureRoad().grabPending(); }, 15000));
    }
    void captureFrontWindowAndWait() {
        captureRoad().captureFrontWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !captureRoad().grabPending(); }, 15000));
    }

    QRectF screenArea() const {
        const Rect& r = frame.screenArea;
        return QRectF(r.x, r.y, r.width, r.height);
    }
    // The region string the user is told for the phone's screen area, in points.
    QString expectedRegion() const { return regionString(captureRegion(screenArea(), globalSpaceHeight())); }

    QString source;
    StandInGrabTool standIn{dir.path()};
};

// A file that cannot be opened reads as empty, which can't pass for the test's picture.
QByteArray bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Follows one capture from end to end: the frame is hidden, the tool writes a raw grab, that grab
// is kept as the source, a mockup is composed from it and a pending copy goes to the preview. The
// checks straight after capture() must stay ahead of the wait, since they look at the moment
// before the tool has run.
TEST_F(CaptureRoad, GrabsThePhoneScreenAreaAndOpensARestylablePreview) {
    grabTool = grabbingTool();
    const QString region = expectedRegion();

    captureRoad().capture();
    EXPECT_TRUE(captureRoad().grabPending());
    EXPECT_FALSE(frameShown()) << "the frame is hidden before the grab";
    EXPECT_TRUE(standIn.recordedCalls().isEmpty()) << "the grab waits for the frame to go";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !captureRoad().grabPending(); }, 15000));

    // The record holds one entry for each argument, so a single call makes four: two switches, the
    // region and the output path.
    const QStringList call = standIn.recordedCalls();
    ASSERT_EQ(call.size(), 4);
    EXPECT_EQ(call.mid(0, 3), (QStringList{"-x", "-R", region}));
    EXPECT_TRUE(call[3].startsWith(tempFolder() + QStringLiteral("/mockup-capture-")))
        << call[3].toStdString();

    // The raw grab is a temporary file that goes away, so restyling needs this separate kept copy.
    // It must hold the same bytes, not a picture saved anew.
    ASSERT_TRUE(lastCapture.lastSourceURL);
    EXPECT_TRUE(lastCapture.lastSourceURL->startsWith(tempFolder() + QStringLiteral("/mockup-last-source-")));
    EXPECT_EQ(bytes(*lastCapture.lastSourceURL), bytes(source)) << "the kept raw source is the grab itself";
    EXPECT_EQ(preview().previewSourceURL(), lastCapture.lastSourceURL)
        << "the preview restyles from the kept grab";
    ASSERT_TRUE(preview().pendingMockupURL());
    EXPECT_TRUE(preview().pendingMockupURL()->startsWith(tempFolder() + QStringLiteral("/mockup-pending-")));
    // The test's picture is 264 pixels wide, so a wider mockup shows that something was drawn
    // around it.
    const QImage mockup(*preview().pendingMockupURL());
    EXPECT_GT(mockup.width(), 264);
    ASSERT_TRUE(preview().pendingFileName());
    // The time is on a 12-hour clock with dots between its parts. The hour may have one digit,
    // while minutes and seconds have two.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^iPhone Mockup \\d{4}-\\d\\d-\\d\\d at \\d{1,2}\\.\\d\\d\\.\\d\\d [AP]M\\.png$"))
            .match(*preview().pendingFileName())
            .hasMatch())
        << preview().pendingFileName()->toStdString();
    EXPECT_FALSE(lastCapture.lastOutputURL) << "only Save sets the last output";

    // No setting is made in this test, so the copy also shows that auto-copy is on by default.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), mockup.size());
    EXPECT_EQ(sound->played, QStringList{QStringLiteral("Glass")});
    EXPECT_TRUE(frameShown());
    // The whole list is compared, so a second hide or an extra showing of the frame would fail
    // here as well.
    EXPECT_EQ(frame.events, (QStringList{"hide", "front"}));
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(frame.flashes.isEmpty()) << "the preview is the answer";
    // The raw grab and the composed file are gone; the kept source and the pending copy stay.
    EXPECT_TRUE(withPrefix(tempFiles(), "mockup-capture-").isEmpty());
    EXPECT_TRUE(withPrefix(tempFiles(), "mockup-final-").isEmpty());
    EXPECT_EQ(tempFiles().size(), 2) << tempFiles().join(' ').toStdString();
}

TEST_F(CaptureRoad, AutoCopyOffLeavesTheClipboardAlone) {
    grabTool = grabbingTool();
    settings.setBoolean(QStringLiteral("autoCopyCaptures"), false);
    // The text is put there first, so that a capture that wrote to the clipboard anyway would be
    // noticed.
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own text"));
    captureAndWait();
    ASSERT_TRUE(preview().pendingMockupURL());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own text"));
}

// Runs the ways in which a started tool can give no picture. In each, the alert ends in the region
// line, the frame returns, and no source, preview, sound or temporary file is left. An exit code
// of 0 is not enough: without a file the grab still counts as failed.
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
    const QString region = expectedRegion();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Warnings pile up over the passes, and each pass expects exactly one.
        warnings.clear();
        frame.flashes.clear();
        // The time limit belongs to the grabber, so each case gets a grabber of its own. The last
        // one gives up after 300 ms on a tool that sleeps for 30 seconds.
        platform.screenGrabber = std::make_unique<ToolScreenGrabber>(standIn.tool(c.body), c.timeout);

        captureAndWait();
        const QString regionLine = QStringLiteral("Region: ") + region;
        // In the first case the tool's blanks and line breaks are trimmed, leaving "cannot open
        // display", a line break and the region line. The silent cases leave the region line
        // alone.
        const QString text =
            c.firstLine.isEmpty() ? regionLine : c.firstLine + QLatin1Char('\n') + regionLine;
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].first, QStringLiteral("Capture failed"));
        EXPECT_EQ(warnings[0].second, text);
        EXPECT_EQ(label(), QStringLiteral("Capture failed"));
        EXPECT_TRUE(frameShown()) << "the frame comes back";
        EXPECT_FALSE(lastCapture.lastSourceURL);
        EXPECT_FALSE(preview().pendingMockupURL());
        EXPECT_TRUE(sound->played.isEmpty());
        EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
    }
}

// The tool runs while the event loop goes on: the app answers, the frame stays hidden.
TEST_F(CaptureRoad, TheGrabRunsWhileTheAppAnswersAndTheFrameStaysHidden) {
    // The tool goes on only when the test lets it.
    const QByteArray goOn = QFile::encodeName(dir.filePath(QStringLiteral("go-on")));
    // The script looks for the go-on file about 50 times a second and only then copies the picture
    // to the path in the call's last argument. Until the test makes that file, the grab can't end
    // by itself with a picture.
    grabTool = standIn.tool("while [ ! -e '" + goOn + "' ]; do sleep 0.02; done\ncp '" +
                            QFile::encodeName(nextGrab()) + "' \"$last\"");
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(20);
    captureRoad().capture();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !standIn.recordedCalls().isEmpty(); }, 5000)) << "the tool runs";
    // Counted from the moment the tool is known to run, so that turns made while the frame was
    // going away don't help. If 12 ticks had passed by then, the wait below needs the 18th.
    const int turnsWhenStarted = turns;
    // A grab that blocked the event loop would hold up the test here, because the file that
    // releases the tool is made only further down.
    EXPECT_TRUE(QTest::qWaitFor([&] { return turns > turnsWhenStarted + 5; }, 5000))
        << "the event loop turns during the grab";
    EXPECT_TRUE(captureRoad().grabPending());
    EXPECT_FALSE(frameShown());
    // Its mere existence ends the script's loop, so nothing is written to it.
    QFile released(QFile::decodeName(goOn));
    ASSERT_TRUE(released.open(QIODevice::WriteOnly));
    released.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !captureRoad().grabPending(); }, 15000));
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(preview().previewWindow());
    EXPECT_TRUE(frameShown());
}

TEST_F(CaptureRoad, AToolThatCannotStartIsAlertedWithTheSystemsReason) {
    grabTool = dir.filePath(QStringLiteral("no-such-tool"));
    // Asking a grabber directly for the same missing tool gives the system's own words, so the
    // test holds no error text that differs between machines. Region and path don't matter here,
    // since the tool never starts.
    const GrabResult expected =
        ToolScreenGrabber(grabTool, 1s).grabRegion(QRect(0, 0, 1, 1), dir.filePath("x"));
    ASSERT_EQ(expected.outcome, GrabResult::Outcome::notStarted);

    captureAndWait();
    ASSERT_EQ(warnings.size(), 1u);
    // The alert is the grabber's message as it stands. No region line follows, unlike after a tool
    // that ran and failed.
    EXPECT_EQ(warnings[0], std::make_pair(QStringLiteral("Capture failed"), expected.message));
    EXPECT_EQ(label(), QStringLiteral("Capture failed"));
    EXPECT_TRUE(frameShown());
}

// A private temporary folder that cannot be used is told with what is wrong and where,
// so the user can mend it; nothing is written through what stands in its place.
TEST_F(CaptureRoad, ARefusedTemporaryFolderIsAlertedWithItsReasonAndTheFolder) {
    grabTool = grabbingTool();
    const QString usual = runtimeDir + QStringLiteral("/caselume");
    // The target of the symbolic link. It has to stay empty, or a capture has written through the
    // link.
    QTemporaryDir elsewhere;
    struct Case {
        const char* name;
        std::function<bool()> plant;
        QString runtime; // XDG_RUNTIME_DIR for the case
        QString why;     // what the alert says after "could not be used: "
        QString folder;  // the folder it names last
    };
    // This folder is never made. The alert names the runtime folder itself here, not the caselume
    // folder that would lie in it.
    const QString missing = dir.filePath(QStringLiteral("no-such-runtime"));
    // Root may make folders anywhere but where the file system refuses.
    const bool root = geteuid() == 0;
    // Taking away write permission does not stop root, so root is pointed at a system folder that
    // refuses new folders, and any other user at one made read-only below.
    const QString unwritable = root ? QStringLiteral("/sys") : dir.filePath(QStringLiteral("read-only"));
    const std::vector<Case> cases = {
        {"a symbolic link in its place", [&] { return QFile::link(elsewhere.path(), usual); }, runtimeDir,
         QStringLiteral("it is a symbolic link"), usual},
        {"a file in its place",
         [&] {
             QFile file(usual);
             return file.open(QIODevice::WriteOnly);
         },
         runtimeDir, QStringLiteral("it is not a folder"), usual},
        {"another user's folder",
         [&] {
             return QDir().mkdir(usual) && chown(QFile::encodeName(usual).constData(), 65534, 65534) == 0;
         },
         runtimeDir, QStringLiteral("it is not yours"), usual},
        {"a runtime folder that is missing", [] { return true; }, missing,
         QStringLiteral("a folder on its way is missing"), missing},
        {"a runtime folder where nothing can be made",
         [&] {
             // Root has nothing to plant, as its folder is already there. Otherwise the folder
             // gets mode 0500: its owner may list and enter it, but make nothing inside.
             return root ||
                    (QDir().mkdir(unwritable) && chmod(QFile::encodeName(unwritable).constData(), 0500) == 0);
         },
         unwritable, QStringLiteral("it can't be created ("), unwritable + QStringLiteral("/caselume")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only root may give a folder to another user, so without root the case is passed over
        // before anything is planted.
        if (std::string(c.name) == "another user's folder" && !root) continue;
        // The first call takes away a link or a file, the link itself and not its target; the
        // second takes a real folder. Each plant needs the place to be free, since making a link
        // or a folder there fails when something exists.
        QFile::remove(usual);
        QDir(usual).removeRecursively();
        ASSERT_TRUE(c.plant());
        // Set after planting and before the capture, so that the capture looks for its private
        // folder under the case's path.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.runtime));
        warnings.clear();

        captureAndWait();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].first, QStringLiteral("Capture failed"));
        const QString text = warnings[0].second;
        // Start and end are checked apart, because the case of a folder that can't be created has
        // the system's reason in brackets between them. A file in the way reads "it is not a
        // folder", then a dash and the folder's path.
        const QString head = QStringLiteral("The private temporary folder could not be used: ") + c.why;
        EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(" — ") + c.folder)) << text.toStdString();
        EXPECT_EQ(label(), QStringLiteral("Capture failed"));
        EXPECT_TRUE(frameShown());
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << "nothing written through the link";
        // Put back so that whatever runs after this pass finds the fixture's own runtime folder
        // again.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));
    }
}

// Five captures, good and bad in turn, show who keeps a raw source alive. The newest grab is kept
// even if it can't be composed, and the one the open preview came from is held beside it. A good
// capture then clears away both.
TEST_F(CaptureRoad, AFailedComposeKeepsTheSourceThatTheOpenPreviewRestylesFrom) {
    grabTool = grabbingTool();
    captureAndWait();
    ASSERT_TRUE(preview().previewWindow());
    const QString openSource = *preview().previewSourceURL();
    const QString openPending = *preview().pendingMockupURL();

    // The next grab is no picture: it is kept as the raw source, but cannot be composed.
    setNextGrab("not a picture");
    // Now two sources are kept: the unreadable newest one, and the older one that the open preview
    // still needs. The preview must not move to the new source, as it could not restyle from it.
    captureAndWait();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], std::make_pair(QStringLiteral("Capture failed"),
                                          QStringLiteral("The captured image could not be read.")));
    EXPECT_EQ(label(), QStringLiteral("Capture failed"));
    EXPECT_NE(lastCapture.lastSourceURL, openSource);
    EXPECT_TRUE(QFile::exists(openSource)) << "the open preview still restyles from it";
    EXPECT_TRUE(preview().previewWindow());
    EXPECT_EQ(preview().previewSourceURL(), openSource);
    EXPECT_EQ(preview().pendingMockupURL(), openPending);
    EXPECT_TRUE(QFile::exists(openPending));

    // A good capture replaces that preview, and with it the copy kept for it alone.
    setNextGrab(bytes(source));
    captureAndWait();
    // Still the one warning of the failed compose, since the list was not cleared: the good
    // capture added none.
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_FALSE(QFile::exists(openSource));
    EXPECT_FALSE(QFile::exists(openPending));
    EXPECT_EQ(preview().previewSourceURL(), lastCapture.lastSourceURL);
    // Three grabs were kept so far and one is left, so the unreadable source has gone together
    // with the first preview's.
    EXPECT_EQ(withPrefix(tempFiles(), "mockup-last-source-").size(), 1);
    EXPECT_EQ(tempFiles().size(), 2) << tempFiles().join(' ').toStdString();

    // Held for a preview that is then discarded: it goes with the next capture.
    const QString heldSource = *preview().previewSourceURL();
    setNextGrab("not a picture");
    captureAndWait();
    // Closing the preview ends the need for the held source but does not delete it. The capture
    // that follows does that.
    preview().discardPreview();
    EXPECT_TRUE(QFile::exists(heldSource));
    setNextGrab(bytes(source));
    captureAndWait();
    EXPECT_FALSE(QFile::exists(heldSource));
    EXPECT_EQ(tempFiles().size(), 2) << tempFiles().join(' ').toStdString();
}

// Access is asked for before anything else happens, so a refusal must not hide the frame, start a
// grab or leave a file.
TEST_F(CaptureRoad, NoScreenAccessFlashesAndLeavesTheFrameAlone) {
    grabTool = grabbingTool();
    screenAccess->granted = false;

    captureRoad().capture();
    EXPECT_EQ(label(), QStringLiteral("Screen capture needs an X11 session"));
    EXPECT_EQ(screenAccess->requests, 1);
    EXPECT_TRUE(frameShown());
    EXPECT_FALSE(frame.events.contains(QStringLiteral("hide")));
    EXPECT_FALSE(captureRoad().grabPending());
    // Gives a grab that was wrongly put off until later the time to reach the tool before the
    // record is read.
    QTest::qWait(600);
    EXPECT_TRUE(standIn.recordedCalls().isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(CaptureRoad, CaptureIsIgnoredWhileAGrabIsPendingOrTheSelectionOverlayIsOpen) {
    // The failure alert is the one place where the user can press again inside the
    // grab step.
    grabTool = standIn.tool("exit 1");
    // Runs while the failure alert is open. The grab step counts as pending until the alert
    // closes, so both a new capture and the selection overlay must be refused from in here.
    whileWarning = [&] {
        captureRoad().capture();
        contentFitting().selectContent();
        EXPECT_TRUE(captureRoad().grabPending());
        EXPECT_FALSE(contentFitting().selectionWindow());
    };

    captureRoad().capture();
    QTest::qWait(100);
    captureRoad().capture(); // frame hidden, grab not yet run
    // At 300 x 200 this window qualifies for a window capture, so when nothing is grabbed it is
    // because a grab is pending and not for want of a window.
    windowList->windows = {FakeWindowList::window(8, {10, 10, 300, 200})};
    captureRoad().captureFrontWindow(); // would run the tool and show the frame
    contentFitting().selectContent();   // its dimmed overlay would land in the grab
    EXPECT_FALSE(contentFitting().selectionWindow());
    EXPECT_FALSE(frameShown()) << "the frame must stay out of the pending grab";
    // One hide and nothing else: the repeated calls neither hid the frame again nor brought it
    // back early.
    EXPECT_EQ(frame.events, QStringList{"hide"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !captureRoad().grabPending(); }, 15000));
    // Time for a refused call to show itself, had it been queued instead of dropped.
    QTest::qWait(600);
    EXPECT_EQ(standIn.recordedCalls().size(), 4)
        << "one grab: " << standIn.recordedCalls().join(' ').toStdString();
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(frameShown());

    // The overlay is never shown. Being registered with the activity is what makes Capture refuse.
    ContentSelectionWindow overlay(QGuiApplication::primaryScreen(), 0.5, [](std::optional<Rect>) {});
    activity.setSelectionWindow(&overlay);
    captureRoad().capture();
    EXPECT_FALSE(captureRoad().grabPending());
    EXPECT_TRUE(frameShown());
    // The overlay is a local object, so the activity has to let go of it before the test ends. The
    // wait that follows also shows that the refused capture does not start once the overlay is
    // gone.
    activity.setSelectionWindow(nullptr);
    QTest::qWait(600);
    EXPECT_EQ(standIn.recordedCalls().size(), 4);

    // Once the grab step is over, Capture works again.
    whileWarning = nullptr;
    captureAndWait();
    // Two calls of four arguments each: the first grab and this one. The tool still fails, so this
    // too ends in an alert, now with nothing pressed during it.
    EXPECT_EQ(standIn.recordedCalls().size(), 8);
}

TEST_F(CaptureRoad, CaptureFrontWindowTakesTheFirstQualifyingWindowOfAnotherProgram) {
    const qint64 ownPid = QCoreApplication::applicationPid();
    struct Case {
        const char* name;
        std::vector<WindowInfo> windows; // front to back
        std::optional<std::uint32_t> grabbed;
    };
    // This window and the next are 800 x 600, well over the size limit, so they can be skipped
    // only for their program or their layer.
    auto own = FakeWindowList::window(5, {0, 0, 800, 600}, "caselume", std::int32_t(ownPid));
    auto onLayer3 = FakeWindowList::window(6, {0, 0, 800, 600}, "Panel", 4242, WindowInfo::LAYER_ABOVE);
    // The first window from the front that passes wins. Sides of 40 fail and sides of 41 pass, so
    // a window needs more than 40. In the mixed case windows 5 and 6 are passed over and 9 is
    // taken.
    const std::vector<Case> cases = {
        {"no windows", {}, std::nullopt},
        {"40 x 40 does not qualify", {FakeWindowList::window(7, {10, 10, 40, 40})}, std::nullopt},
        {"41 x 41 qualifies", {FakeWindowList::window(8, {10, 10, 41, 41})}, 8},
        {"own and other layers skipped", {own, onLayer3, FakeWindowList::window(9, {0, 0, 300, 200})}, 9},
        {"only own windows", {own}, std::nullopt},
    };
    grabTool = grabbingTool();
    // The command is the feature's row of the application menu.
    CommandTable table;
    // Registered in a table of the test's own, then run through the row, so the check covers the
    // path from menu to capture and not just the method.
    captureRoad().registerCommands(table);
    const MenuCommand* row = table.command(MenuRow::captureFrontWindow);
    ASSERT_TRUE(row && row->handler);
    EXPECT_EQ(row->title, QStringLiteral("Capture Front Window…"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the earlier passes' calls, so that four entries below mean one call in this
        // pass.
        QFile::remove(standIn.calls());
        windowList->windows = c.windows;
        // Without this, the mockup of an earlier pass could satisfy the check for a pending one.
        preview().discardPreview();
        frame.flashes.clear();
        row->handler(nullptr);
        // With no window to take, nothing is pending and the wait ends at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !captureRoad().grabPending(); }, 15000));
        const QStringList call = standIn.recordedCalls();
        if (!c.grabbed) {
            EXPECT_EQ(label(), QStringLiteral("No window to capture"));
            EXPECT_TRUE(call.isEmpty());
            continue;
        }
        ASSERT_EQ(call.size(), 4);
        // A window is named by its number in place of a region: for window 8 the call starts with
        // -x -l 8.
        EXPECT_EQ(call.mid(0, 3), (QStringList{"-x", "-l", QString::number(*c.grabbed)}));
        EXPECT_TRUE(call[3].startsWith(tempFolder() + QStringLiteral("/mockup-window-")));
        EXPECT_FALSE(QFile::exists(call[3])) << "the raw window grab is gone";
        ASSERT_TRUE(preview().pendingMockupURL());
        EXPECT_EQ(preview().previewSourceURL(), lastCapture.lastSourceURL);
        EXPECT_EQ(bytes(*lastCapture.lastSourceURL), bytes(source));
        EXPECT_TRUE(preview().pendingFileName()->startsWith(QStringLiteral("iPhone Mockup ")));
    }
    // Finding no window is told in the status line only, never by an alert.
    EXPECT_TRUE(warnings.empty());
}

// The helper as it works on a display with or without Composite, telling whether the
// frame was on the screen when each window grab began.
class WindowGrabberOnDisplay : public ToolScreenGrabber {
  public:
    WindowGrabberOnDisplay(const QString& tool, bool readsWindowContents, const QWidget* frame)
        : ToolScreenGrabber(tool, DEFAULT_TIMEOUT)
        , readsContents_(readsWindowContents)
        , frame_(frame) {}
    bool readsWindowContents() const override { return readsContents_; }
    void grabWindowAsync(quint32 window, const QString& path, QObject* context, GrabDone done) override {
        // Noted before the call is passed on, because the base class starts the tool there and the
        // frame may be back by the time it ends.
        frameShownAtGrab.push_back(frame_->isVisible());
        ToolScreenGrabber::grabWindowAsync(window, path, context, std::move(done));
    }
    std::vector<bool> frameShownAtGrab;

  private:
    bool readsContents_;
    // Not owned. The frame has to outlive the grabber's last window grab.
    const QWidget* frame_;
};

// Without Composite the helper reads the window off the screen, where the frame would
// cover it: the frame goes first and comes back with the picture.
TEST_F(CaptureRoad, WithoutCompositeTheFrameLeavesTheScreenWhileTheWindowIsRead) {
    auto grabber = std::make_unique<WindowGrabberOnDisplay>(grabbingTool(), false, frame.window.get());
    // Taken before the grabber is handed over, to read its notes afterwards. It stays valid as
    // long as the platform keeps this grabber.
    WindowGrabberOnDisplay& tool = *grabber;
    platform.screenGrabber = std::move(grabber);
    windowList->windows = {FakeWindowList::window(8, {10, 10, 300, 300})};
    captureRoad().captureFrontWindow();
    EXPECT_FALSE(frameShown()) << "the frame is off the screen before the grab";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !captureRoad().grabPending(); }, 15000));
    // Exactly one entry, and it is false: one grab began, with the frame off the screen.
    EXPECT_EQ(tool.frameShownAtGrab, std::vector<bool>{false});
    EXPECT_EQ(standIn.recordedCalls().mid(0, 3), (QStringList{"-x", "-l", "8"}));
    EXPECT_TRUE(frameShown()) << "and back with the picture";
    ASSERT_TRUE(preview().pendingMockupURL());
    EXPECT_EQ(bytes(*lastCapture.lastSourceURL), bytes(source));
    // Only hiding and showing are compared, so other calls the frame records don't matter here.
    EXPECT_EQ(frame.events.filter(QRegularExpression("^(hide|front)$")), (QStringList{"hide", "front"}));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(CaptureRoad, AFailedWindowCaptureOnlyFlashes) {
    // The tool's own words go nowhere: a failed window capture shows a fixed text in the status
    // line, where a failed screen capture opens an alert with them.
    grabTool = standIn.tool("echo 'no such window' >&2\nexit 1");
    windowList->windows = {FakeWindowList::window(8, {10, 10, 300, 300})};
    captureFrontWindowAndWait();
    EXPECT_EQ(label(), QStringLiteral("Window capture failed"));
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(lastCapture.lastSourceURL);
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_TRUE(frameShown());

    // A grab that is no picture: kept as the raw source, but the compose fails.
    QFile::remove(grabTool);
    // QFile::copy does not overwrite, hence the removal just before. The new script takes over the
    // old path, so grabTool itself need not change.
    QFile::copy(standIn.tool("printf 'not a picture' > \"$last\""), grabTool);
    QFile::remove(standIn.calls());
    captureFrontWindowAndWait();
    EXPECT_EQ(standIn.recordedCalls().size(), 4);
    EXPECT_EQ(label(), QStringLiteral("Window capture failed"));
    EXPECT_TRUE(warnings.empty());
    // The source is kept before composing begins, so it is there although no mockup came of it.
    EXPECT_TRUE(lastCapture.lastSourceURL);
    EXPECT_FALSE(preview().pendingMockupURL());
    EXPECT_EQ(withPrefix(tempFiles(), "mockup-last-source-").size(), 1);
    // The kept source is the only file left; the raw window grab has gone after the failure too.
    EXPECT_EQ(tempFiles().size(), 1) << tempFiles().join(' ').toStdString();
    EXPECT_TRUE(frameShown());
}

TEST_F(CaptureRoad, RetainRawSourceReplacesOnlyItsOwnCopies) {
    // With nothing to copy the call reports failure and sets no source.
    EXPECT_FALSE(lastCapture.retainRawSource(dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_FALSE(lastCapture.lastSourceURL);

    // A user's file set by an import stays where it is.
    lastCapture.lastSourceURL = source;
    // The old source lies outside the temporary folder and is not a copy made here, so replacing
    // it must leave the user's file alone. From now on the record points at a copy.
    ASSERT_TRUE(lastCapture.retainRawSource(source));
    const QString first = *lastCapture.lastSourceURL;
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_TRUE(first.startsWith(tempFolder() + QStringLiteral("/mockup-last-source-")));

    // The next kept copy replaces the first; a failed one leaves it in place.
    ASSERT_TRUE(lastCapture.retainRawSource(source));
    EXPECT_FALSE(QFile::exists(first));
    const QString second = *lastCapture.lastSourceURL;
    // The old copy may go only once the new one exists. A failure therefore keeps both the record
    // and the file it names.
    EXPECT_FALSE(lastCapture.retainRawSource(dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_EQ(lastCapture.lastSourceURL, second);
    EXPECT_TRUE(QFile::exists(second));
}

TEST_F(CaptureRoad, RecordHistoryKeepsTheNewestFiftyUniqueByPath) {
    // One more than the history holds. New entries go to the front, so the 51st pushes shot 1 off
    // the end.
    for (int i = 1; i <= 51; ++i)
        captureRecords.recordHistory(QStringLiteral("/pictures/shot %1.png").arg(i));
    std::vector<CaptureRecord> history = captureHistory(settings);
    ASSERT_EQ(history.size(), 50u);
    EXPECT_EQ(history.front().path, QStringLiteral("/pictures/shot 51.png"));
    EXPECT_EQ(history.back().path, QStringLiteral("/pictures/shot 2.png")) << "the oldest went";
    // Entry i holds shot 51 - i at this point, so entry 10 is shot 41, the one recorded again
    // below.
    const double before = history[10].date.value_or(0);

    captureRecords.recordHistory(QStringLiteral("/pictures/shot 41.png"));
    // The history was read as a copy, so it has to be read again to show the change.
    history = captureHistory(settings);
    EXPECT_EQ(history.size(), 50u);
    EXPECT_EQ(history.front().path, QStringLiteral("/pictures/shot 41.png"));
    // Recording a known path moves its entry to the front with a date no older than before. An
    // entry without a date would fail this comparison.
    EXPECT_GE(history.front().date, before);
    EXPECT_EQ(history[1].path, QStringLiteral("/pictures/shot 51.png"));
    // The length alone would not show a duplicate, since the limit of 50 would hide it by dropping
    // the oldest entry.
    EXPECT_EQ(
        std::count_if(history.begin(), history.end(),
                      [](const CaptureRecord& r) { return r.path.endsWith(QLatin1String("shot 41.png")); }),
        1);
}

TEST_F(CaptureRoad, IndexCaptureTextStoresTheJoinedLinesInTheBackground) {
    recognizer->setLines({QStringLiteral("Hello"), QStringLiteral("Caselume world")});

    std::optional<bool> found;
    // The callback writes to a local variable, so the test must not end before the answer has
    // come.
    captureRecords.indexCaptureText(source, [&](bool result) { found = result; });
    EXPECT_FALSE(found) << "recognition runs in the background";
    ASSERT_TRUE(QTest::qWaitFor([&] { return found.has_value(); }, 10000));
    EXPECT_TRUE(*found);
    // The index is keyed by the capture's path, and the recognized lines are joined by line
    // breaks.
    EXPECT_EQ(captureRecords.ocrTextIndex().value(source), QStringLiteral("Hello\nCaselume world"));

    // An unreadable file answers at once and leaves the index alone.
    std::optional<bool> unreadable;
    captureRecords.indexCaptureText(dir.filePath(QStringLiteral("missing.png")),
                                    [&](bool result) { unreadable = result; });
    // Checked without a wait: the answer for an unreadable file comes before the call returns.
    EXPECT_EQ(unreadable, false);

    // No text: the entry goes.
    recognizer->setLines({});
    // Cleared first, or the wait would end at once on the answer of the first run.
    found.reset();
    captureRecords.indexCaptureText(source, [&](bool result) { found = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return found.has_value(); }, 10000));
    EXPECT_FALSE(*found);
    // The answer false means that no text is stored. The entry from the first run is removed, so a
    // search can't find words that are no longer recognized.
    EXPECT_FALSE(captureRecords.ocrTextIndex().contains(source));
}

} // namespace
