/*
 * Runs the built capture helper as a separate process against a live X server and compares the
 * image it writes, its exit status and its error line with windows the tests have put up. Windows
 * are shown first, given time to paint by processing events, and then grabbed, by area or by
 * window id. The cases at the screen's edges count on a screen of 1920 by 1080, and those with
 * frames on a running window manager. Fallbacks are checked under a compositing manager started
 * for the test, or on private servers that lack one extension.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

// Every pixel differs from its neighbours, so an offset by one shows.
QImage testPattern(int width, int height) {
    // Images are compared with ==, which also compares the format, so grabs are converted to this
    // one first.
    QImage image(width, height, QImage::Format_RGB32);
    // Red steps by 7 per column and green by 11 per row: pixel (0, 0) is (0, 0, 40), its right
    // neighbour (7, 0, 40) and the one below (0, 11, 40). The product in blue tells apart places
    // where the other two repeat.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 11) & 0xff, (x * y + 40) & 0xff));
    return image;
}

// A borderless window outside the window manager's control, at an exact X position;
// or, managed, one in the manager's frame.
class PatternWindow : public QWidget {
  public:
    enum class Kind { bypassingTheManager, managed };
    PatternWindow(const QRect& geometry, const QImage& pattern, Kind kind = Kind::bypassingTheManager)
        : QWidget(nullptr, kind == Kind::managed ? Qt::WindowFlags()
                                                 : Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint |
                                                       Qt::WindowStaysOnTopHint)
        , pattern_(pattern) {
        // The pattern covers the whole window, so Qt need not clear the background before
        // painting.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(geometry);
        // The window is asked for here but painted once events are processed. Callers have to spin
        // or grab repeatedly before they rely on its pixels.
        show();
    }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, pattern_); }

  private:
    QImage pattern_;
};

// Unlike a sleep, this lets this process's windows paint and answer the server. Processing events
// returns early when none are waiting, hence the loop.
void spinFor(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct HelperRun {
    // Also used for a helper that crashed, so that no expected status matches it by chance.
    int exitCode = -1;
    QByteArray error;
};

// Our own windows keep answering while the helper runs: it may have them repaint.
// `limits` runs in the helper's process before it starts.
HelperRun runHelper(const QStringList& arguments, const std::function<void()>& limits = {}) {
    QProcess helper;
    // The modifier runs in the child between the fork and the start of the program, so the limits
    // bind the helper and not the tests.
    if (limits) helper.setChildProcessModifier(limits);
    helper.start(testsupport::builtProgram(QStringLiteral("caselume-screencapture")), arguments);
    QDeadlineTimer deadline(10000);
    // Waits in slices of 5 ms and processes events in between. Waiting in one go could leave the
    // helper reading a window whose repaint this process has not done. The state is checked
    // because waiting also returns false for a process that has already ended or did not start.
    while (!helper.waitForFinished(5) && helper.state() != QProcess::NotRunning && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return {helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1,
            helper.readAllStandardError()};
}

// Writes x, y, width and height, not the far corner: QRect(-20, -10, 64, 48) becomes
// "-20,-10,64,48".
QString region(const QRect& area) {
    return QStringLiteral("%1,%2,%3,%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
}

// Overwrites the picture of an earlier grab at the same path. A failed run is recorded as a test
// failure but does not stop the caller.
QImage grabOnce(const QString& path, const QRect& area) {
    const HelperRun run = runHelper({QStringLiteral("-x"), QStringLiteral("-R"), region(area), path});
    EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// Grabs until `expected` comes back (the window may take a moment to be painted).
QImage grabUntil(const QString& path, const QRect& area, const QImage& expected) {
    // Returns the last grab even when the time runs out, so it is the caller's comparison that
    // reports the difference. At least one grab is made.
    QImage grabbed;
    QDeadlineTimer deadline(5000);
    do {
        spinFor(50);
        grabbed = grabOnce(path, area);
    } while (grabbed != expected && !deadline.hasExpired());
    return grabbed;
}

class ScreenCaptureX11Test : public ::testing::Test {
  protected:
    QString output() const { return folder_.filePath(QStringLiteral("grab.png")); }
    // The test framework makes a new fixture for each test, so each starts with an empty folder,
    // which is removed with its contents afterwards.
    QTemporaryDir folder_;
};

TEST_F(ScreenCaptureX11Test, RegionGrabIsPixelExact) {
    const QImage pattern = testPattern(64, 48);
    PatternWindow window(QRect(300, 200, 64, 48), pattern);
    // Polls for the first picture; once it matches, the window is known to be painted and the grab
    // further down can do with a single try.
    const QImage grabbed = grabUntil(output(), QRect(300, 200, 64, 48), pattern);
    EXPECT_EQ(grabbed.size(), QSize(64, 48));
    EXPECT_TRUE(grabbed == pattern);

    // A larger area holds the pattern at the right offset.
    const QImage around = grabOnce(output(), QRect(290, 195, 84, 58));
    EXPECT_EQ(around.size(), QSize(84, 58));
    EXPECT_TRUE(around.copy(10, 5, 64, 48) == pattern);
    // The two grabs share one path, so one file is left and no working file beside it.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{QStringLiteral("grab.png")});
}

TEST_F(ScreenCaptureX11Test, AreaBeyondTheScreenIsClippedAndBlack) {
    struct Row {
        const char* name;
        QRect area;        // asked for, in X pixels
        QPoint onScreenAt; // where the root's part lies in the output
        QSize onScreen;
    };
    // Worked out for a 1920 x 1080 screen. From x -20, 20 of the 64 columns are off the screen and
    // 44 remain; from x 1890, 1920 - 1890 = 30 remain. Likewise 38 and 20 rows.
    const Row rows[] = {
        {"above and left", QRect(-20, -10, 64, 48), QPoint(20, 10), QSize(44, 38)},
        {"below and right", QRect(1890, 1060, 64, 48), QPoint(0, 0), QSize(30, 20)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage pattern = testPattern(row.onScreen.width(), row.onScreen.height());
        // Fills just the visible part of the area, starting at (0, 0) in the first row, so that
        // nothing else on the screen gets into the picture.
        PatternWindow window(QRect(row.area.topLeft() + row.onScreenAt, row.onScreen), pattern);
        QImage expected(row.area.size(), QImage::Format_RGB32);
        expected.fill(Qt::black);
        // The painter is a temporary and finishes at the end of the statement, before the image is
        // compared.
        QPainter(&expected).drawImage(row.onScreenAt, pattern);
        const QImage grabbed = grabUntil(output(), row.area, expected);
        EXPECT_EQ(grabbed.size(), row.area.size());
        EXPECT_TRUE(grabbed == expected);
    }
}

TEST_F(ScreenCaptureX11Test, AreaWhollyOffTheScreenFails) {
    // The area ends at -100 on both axes, so no pixel of it is on the screen. This is a failed
    // capture with status 1, not a malformed argument.
    const HelperRun run = runHelper(
        {QStringLiteral("-x"), QStringLiteral("-R"), QStringLiteral("-200,-200,100,100"), output()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.error.count('\n'), 1);
    EXPECT_FALSE(QFileInfo::exists(output()));
}

TEST_F(ScreenCaptureX11Test, UnwritableTargetFailsWithoutAFile) {
    const QString path = folder_.filePath(QStringLiteral("missing/grab.png"));
    const HelperRun run =
        runHelper({QStringLiteral("-x"), QStringLiteral("-R"), QStringLiteral("0,0,10,10"), path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.error.contains("missing/grab.png"));
    // The missing folder is not created on the way either.
    EXPECT_TRUE(QDir(folder_.path()).isEmpty());
}

// The helper's own limit on `resource` (a setrlimit resource).
std::function<void()> resourceLimit(int resource, rlim_t amount) {
    // Captures by value, because the function runs later, in the child. An ignored signal stays
    // ignored when the child starts the helper, so there the write returns an error that can be
    // reported.
    return [resource, amount] {
        const rlimit limit{amount, amount};
        ::setrlimit(resource, &limit);
        // Past the file size limit, writes fail instead of ending the process.
        ::signal(SIGXFSZ, SIG_IGN);
    };
}

TEST_F(ScreenCaptureX11Test, AFailedWriteLeavesNoFileAndSaysWhy) {
    const QString fileInTheWay = folder_.filePath(QStringLiteral("a file"));
    const QString folderInTheWay = folder_.filePath(QStringLiteral("a folder"));
    ASSERT_TRUE(QFile(fileInTheWay).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir().mkdir(folderInTheWay));
    // Hidden entries count too, so a working file whose name starts with a dot would be noticed.
    const QDir::Filters everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
    const QStringList before = QDir(folder_.path()).entryList(everything);
    struct Row {
        const char* name;
        QString path;
        std::function<void()> limits;
        const char* reason; // the system's own words
    };
    // The first row fails while writing, since 64 bytes cannot hold the picture; the other two
    // have a target path that cannot become a file.
    const Row rows[] = {
        // Some file systems report a full disk while writing, as this does.
        {"the file may not grow", output(), resourceLimit(RLIMIT_FSIZE, 64), "File too large"},
        {"a folder stands at the target", folderInTheWay, {}, "Is a directory"},
        {"the folder is a file", fileInTheWay + QStringLiteral("/grab.png"), {}, "Not a directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);

        const HelperRun run =
            runHelper({QStringLiteral("-x"), QStringLiteral("-R"), QStringLiteral("0,0,200,100"), row.path},
                      row.limits);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.error.count('\n'), 1) << run.error.toStdString();
        EXPECT_TRUE(run.error.contains(row.reason)) << run.error.toStdString();
        EXPECT_TRUE(run.error.contains(row.path.toUtf8())) << run.error.toStdString();
        // The listing taken before the first row must still hold after each one: no partial
        // picture, no working file, and both obstacles in place.
        EXPECT_EQ(QDir(folder_.path()).entryList(everything), before);
        EXPECT_TRUE(QDir(folderInTheWay).isEmpty());
        // The file in the way was made empty, so a size of 0 shows that nothing was written into
        // it.
        EXPECT_EQ(QFileInfo(fileInTheWay).size(), 0);
    }
}

TEST_F(ScreenCaptureX11Test, AnAreaMostlyOffTheScreenTakesTheMemoryOfItsPartOnTheScreen) {
    const QImage pattern = testPattern(64, 48);
    PatternWindow window(QRect(0, 0, 64, 48), pattern);
    // A fixed wait for the window to be painted, since the grab below is made once and not
    // repeated until it matches.
    spinFor(300);
    // The whole area would take 100 MB as 32-bit pixels; the screen's part takes 4.
    const HelperRun run = runHelper(
        {QStringLiteral("-x"), QStringLiteral("-R"), QStringLiteral("-4000,-4000,5000,5000"), output()},
        resourceLimit(RLIMIT_DATA, 64 * 1024 * 1024));
    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    const QImage grabbed = QImage(output()).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(grabbed.size(), QSize(5000, 5000));
    // The area starts at -4000, so the screen's corner lies at (4000, 4000) in the picture. The
    // part on the screen is 1000 x 1000 pixels, or 4 MB.
    EXPECT_TRUE(grabbed.copy(4000, 4000, 64, 48) == pattern);
    // Points just outside the screen's part and in far corners: (3999, 3999) is (-1, -1) on the
    // screen, and (4999, 0) lies 4000 rows above it.
    for (const QPoint corner : {QPoint(0, 0), QPoint(3999, 3999), QPoint(4999, 0), QPoint(0, 4999)})
        EXPECT_EQ(grabbed.pixel(corner), qRgb(0, 0, 0));
}

// Creates the atom if the name is new to the server, so XCB_NONE means that the request failed.
// The reply belongs to the caller and is released with free().
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    auto* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
}

// Left, right, top, bottom of the manager's frame around `window`; empty until it is set.
std::vector<uint32_t> frameExtents(xcb_window_t window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    std::vector<uint32_t> values;
    // Asks for four 32-bit items. The check below for 16 bytes turns away a property that is
    // absent, of another type or too short, and the list then stays empty.
    auto cookie = xcb_get_property(connection, 0, window, internAtom(connection, "_NET_FRAME_EXTENTS"),
                                   XCB_ATOM_CARDINAL, 0, 4);
    if (auto* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (xcb_get_property_value_length(reply) == 16) {
            auto* data = static_cast<uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + 4);
        }
        free(reply);
    }
    xcb_disconnect(connection);
    return values;
}

// The manager's frame extents once it has framed `window`, and the frame painted.
std::vector<uint32_t> waitForFrame(const QWidget& window) {
    const auto id = static_cast<xcb_window_t>(window.winId());
    std::vector<uint32_t> extents;
    QDeadlineTimer deadline(5000);
    // Events are processed between looks, as the window is this process's own. After 5 seconds the
    // list is returned empty, so callers must check its size before they index it.
    while ((extents = frameExtents(id)).empty() && !deadline.hasExpired())
        spinFor(50);
    // The extents may be set before the frame is drawn, so the grab waits a little longer.
    spinFor(200);
    return extents;
}

TEST_F(ScreenCaptureX11Test, WindowGrabHasTheManagersFrame) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("grab me"));
    window.resize(320, 240);
    window.show();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const std::vector<uint32_t> extents = waitForFrame(window);
    ASSERT_EQ(extents.size(), 4u);
    ASSERT_GT(extents[2], 0u) << "openbox draws a title bar";

    const HelperRun run =
        runHelper({QStringLiteral("-x"), QStringLiteral("-l"), QString::number(id), output()});
    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    const QImage grabbed(output());
    // The contents are as large as asked for, plus the frame on each side: extents of 1, 1, 20, 1
    // would make 322 x 261.
    EXPECT_EQ(grabbed.size(), QSize(320 + int(extents[0] + extents[1]), 240 + int(extents[2] + extents[3])));
}

TEST_F(ScreenCaptureX11Test, WindowGrabOfAWindowThatIsNotThereFails) {
    QWidget hidden;
    // Asking for the id creates the native window without mapping it. This row therefore names a
    // window that exists but is not shown.
    const auto unmapped = QString::number(hidden.winId());
    for (const QString& window : {QStringLiteral("4194303"), unmapped}) {
        SCOPED_TRACE(window.toStdString());
        const HelperRun run = runHelper({QStringLiteral("-x"), QStringLiteral("-l"), window, output()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.error.count('\n'), 1);
        EXPECT_FALSE(QFileInfo::exists(output()));
    }
}

// Keeps the format stored in the file, unlike the grab of an area, so that callers can check
// whether the picture has an alpha channel.
QImage grabWindowOnce(const QString& path, const QWidget& window) {
    const HelperRun run =
        runHelper({QStringLiteral("-x"), QStringLiteral("-l"), QString::number(window.winId()), path});
    EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
    return QImage(path);
}

// Compares alpha as well. Callers pass RGB32 images, whose pixels read as opaque, to match the
// opaque colour they look for.
bool holdsColour(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour) return true;
    return false;
}

// Nothing in the pattern is this colour.
const QRgb COVER = qRgb(255, 0, 255);

// A window of another colour above part of `covered`, outside the manager's control.
std::unique_ptr<QWidget> coverWindow(const QRect& geometry) {
    auto cover = std::make_unique<QWidget>(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint |
                                                        Qt::WindowStaysOnTopHint);
    // Lets Qt fill the window with the palette colour set below, so no paint handler is needed.
    cover->setAutoFillBackground(true);
    QPalette palette = cover->palette();
    palette.setColor(QPalette::Window, QColor(COVER));
    cover->setPalette(palette);
    cover->setGeometry(geometry);
    cover->show();
    // The caller has to hold on to the pointer: dropping it destroys the window and uncovers what
    // lies below.
    return cover;
}

TEST_F(ScreenCaptureX11Test, WindowGrabShowsTheWindowNotWhatOverlapsIt) {
    const QImage pattern = testPattern(200, 150);
    PatternWindow window(QRect(400, 300, 200, 150), pattern, PatternWindow::Kind::managed);
    const std::vector<uint32_t> extents = waitForFrame(window);
    ASSERT_EQ(extents.size(), 4u);
    // Includes the manager's frame. The cover starts 30 columns left of it and 20 rows above, so
    // of its 150 x 100 pixels 120 x 80 fall on the frame and the contents.
    const QRect frame = window.frameGeometry();
    // Over a corner of the window and across the manager's title bar.
    const auto cover = coverWindow(QRect(frame.x() - 30, frame.y() - 20, 150, 100));
    spinFor(300);
    const QImage onScreen = grabOnce(output(), frame);
    // Without this the test could pass for nothing: if the cover were not on the screen, its
    // colour would be missing from the window's picture anyway.
    ASSERT_TRUE(holdsColour(onScreen, COVER)) << "the cover lies over the window on the screen";

    const QImage grabbed = grabWindowOnce(output(), window).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(grabbed.size(), QSize(200 + int(extents[0] + extents[1]), 150 + int(extents[2] + extents[3])));
    EXPECT_FALSE(holdsColour(grabbed, COVER));
    // The contents start right of the left border and below the title bar, including the part that
    // lies under the cover.
    EXPECT_TRUE(grabbed.copy(int(extents[0]), int(extents[2]), 200, 150) == pattern);
    EXPECT_TRUE(cover->isVisible());
    // The helper must not hide, move or restack windows to get its picture, or must at least leave
    // the screen as it was.
    EXPECT_TRUE(grabOnce(output(), frame) == onScreen) << "the screen looks as before";
}

// The managed window of the process `pid`, or XCB_NONE.
xcb_window_t clientWindowOf(qint64 pid) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t pidAtom = internAtom(connection, "_NET_WM_PID");
    xcb_window_t found = XCB_NONE;
    // Goes through the list of managed windows that the window manager keeps on the root. The
    // length of 1024 counts 32-bit units, here one window each.
    auto* list = xcb_get_property_reply(connection,
                                        xcb_get_property(connection, 0, screen->root,
                                                         internAtom(connection, "_NET_CLIENT_LIST"),
                                                         XCB_ATOM_WINDOW, 0, 1024),
                                        nullptr);
    if (list) {
        const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
        for (int i = 0; i < xcb_get_property_value_length(list) / 4 && found == XCB_NONE; ++i) {
            auto* owner = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, windows[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                nullptr);
            // A window without the property gives an empty value, so the length is checked before
            // the number is read.
            if (owner && xcb_get_property_value_length(owner) == 4 &&
                *static_cast<const uint32_t*>(xcb_get_property_value(owner)) == uint32_t(pid))
                found = windows[i];
            free(owner);
        }
        // The window ids are read in place from the reply, so it has to outlive the loop.
        free(list);
    }
    xcb_disconnect(connection);
    return found;
}

TEST_F(ScreenCaptureX11Test, AnotherProgramsWindowIsGrabbedWithoutWhatCoversIt) {
    const QRgb fill = qRgb(0x20, 0x90, 0x60);
    // The same colour as the fill above, in Qt's text form: 0x20, 0x90 and 0x60 are 20, 90 and 60
    // in "#209060".
    testsupport::OtherProgramWindow other(QRect(300, 250, 240, 160), QStringLiteral("#209060"));
    ASSERT_TRUE(other.isReady());
    const xcb_window_t id = clientWindowOf(other.processId());
    ASSERT_NE(id, XCB_NONE);
    const std::vector<uint32_t> extents = frameExtents(id);
    ASSERT_EQ(extents.size(), 4u);
    // Spans x 250 to 449 and y 200 to 319, and so overlaps the upper left 150 x 70 pixels of the
    // rectangle asked for above.
    const auto cover = coverWindow(QRect(250, 200, 200, 120));
    spinFor(300);

    // This process is not the one that repaints the window.
    QProcess helper;
    helper.start(testsupport::builtProgram(QStringLiteral("caselume-screencapture")),
                 {QStringLiteral("-x"), QStringLiteral("-l"), QString::number(id), output()});
    // A plain wait without events, unlike runHelper(): the grab must succeed although this process
    // answers nothing meanwhile.
    ASSERT_TRUE(helper.waitForFinished(10000));
    ASSERT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    const QImage grabbed = QImage(output()).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(grabbed.size(), QSize(240 + int(extents[0] + extents[1]), 160 + int(extents[2] + extents[3])));
    EXPECT_FALSE(holdsColour(grabbed, COVER));
    // The other program's window is one solid colour, so its contents can be compared as a whole,
    // the covered part included.
    QImage client(240, 160, QImage::Format_RGB32);
    client.fill(fill);
    EXPECT_TRUE(grabbed.copy(int(extents[0]), int(extents[2]), 240, 160) == client);
}

TEST_F(ScreenCaptureX11Test, WindowGrabReachingOffTheScreenIsWhole) {
    struct Row {
        const char* name;
        QRect geometry; // X pixels
    };
    // The same places as in the clipped area test, but here the whole 64 x 48 pixels are expected
    // with no black. The pixels beyond the edge cannot come from the screen.
    const Row rows[] = {
        {"above and left", QRect(-20, -10, 64, 48)},
        {"below and right", QRect(1890, 1060, 64, 48)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage pattern = testPattern(64, 48);
        PatternWindow window(row.geometry, pattern);
        spinFor(200);
        const QImage grabbed = grabWindowOnce(output(), window).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(grabbed.size(), QSize(64, 48));
        EXPECT_TRUE(grabbed == pattern);
    }
}

// Sets _NET_FRAME_EXTENTS (left, right, top, bottom) on `window`, as a manager that
// draws frames without reparenting does.
void setFrameExtents(xcb_window_t window, const std::vector<uint32_t>& extents) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // The 32 is the number of bits per item, and the length counts items, not bytes.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                        internAtom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32,
                        uint32_t(extents.size()), extents.data());
    // Asks for something unrelated and waits for the answer. The server handles a connection's
    // requests in order, so the property is set by the time this returns.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

TEST_F(ScreenCaptureX11Test, AFrameDrawnOnTheScreenOnlyComesFromTheScreen) {
    const QImage pattern = testPattern(64, 48);
    // With the larger window below, 590 to 600 leaves 10 columns on the left and 380 to 400 leaves
    // 20 rows on top. On the right 84 - 10 - 64 and at the bottom 78 - 20 - 48 leave 10 each, the
    // extents set further down.
    PatternWindow window(QRect(600, 400, 64, 48), pattern);
    // The "frame": what the screen shows around the window.
    PatternWindow frame(QRect(590, 380, 84, 78), testPattern(84, 78).mirrored());
    window.raise();
    // Starts inside the window and reaches past the lower right of the frame, so it hides a part
    // of both.
    const auto cover = coverWindow(QRect(640, 430, 60, 40));
    setFrameExtents(static_cast<xcb_window_t>(window.winId()), {10, 10, 20, 10});
    spinFor(300);
    const QImage onScreen = grabOnce(output(), QRect(590, 380, 84, 78));

    const QImage grabbed = grabWindowOnce(output(), window).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(grabbed.size(), QSize(84, 78));
    EXPECT_TRUE(grabbed.copy(10, 20, 64, 48) == pattern);
    // The screen's picture with the window's own pixels drawn over the middle: the cover remains
    // visible over the frame but not over the contents.
    QImage expected = onScreen;
    QPainter(&expected).drawImage(10, 20, pattern);
    EXPECT_TRUE(grabbed == expected) << "the frame as the screen shows it";
}

// A see-through pattern: colours and alpha that differ from pixel to pixel, some opaque.
QImage translucentPattern(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    // The left half is opaque. In the right half alpha grows with the row, from 64 to 111 for a
    // height of 48.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 7) & 0xff, (y * 11) & 0xff, 90, x < width / 2 ? 255 : 64 + y));
    return image;
}

// A window of depth 32 outside the manager's control, painting `pattern` with its alpha.
class TranslucentWindow : public QWidget {
  public:
    TranslucentWindow(const QRect& geometry, const QImage& pattern)
        : QWidget(nullptr,
                  Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
        , pattern_(pattern) {
        // Has to be set before the native window is created by showing it, because it decides
        // whether the window gets a format with alpha.
        setAttribute(Qt::WA_TranslucentBackground);
        setGeometry(geometry);
        show();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Replaces the pixels, alpha included. The default mode would blend the pattern with what
        // is already in the window.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, pattern_);
    }

  private:
    QImage pattern_;
};

// A depth-32 window drawn with raw pixel words by a client that does not mind alpha:
// every word is `word` as it stands in the window's storage.
class RawArgbWindow {
  public:
    RawArgbWindow(const QRect& geometry, uint32_t word)
        : connection_(xcb_connect(nullptr, nullptr)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_visualid_t visual = 0;
        // Looks for a true-colour visual of depth 32; the outer loop ends with the first depth
        // that has one.
        for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem && !visual;
             xcb_depth_next(&depth))
            if (depth.data->depth == 32)
                for (auto type = xcb_depth_visuals_iterator(depth.data); type.rem; xcb_visualtype_next(&type))
                    if (type.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) visual = type.data->visual_id;
        // A window whose visual differs from its parent's needs a colormap made for that visual.
        const xcb_colormap_t colormap = xcb_generate_id(connection_);
        xcb_create_colormap(connection_, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual);
        window_ = xcb_generate_id(connection_);
        // The values must follow the order of the mask's bits: background, border,
        // override-redirect, colormap. The border colour is given too, as a window of another
        // depth than its parent cannot inherit it.
        const uint32_t values[] = {0, 0, 1, colormap};
        xcb_create_window(
            connection_, 32, window_, screen->root, int16_t(geometry.x()), int16_t(geometry.y()),
            uint16_t(geometry.width()), uint16_t(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
            XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP, values);
        // Mapped before drawing, because what is drawn into an unmapped window is lost.
        xcb_map_window(connection_, window_);
        const xcb_gcontext_t gc = xcb_generate_id(connection_);
        xcb_create_gc(connection_, gc, window_, 0, nullptr);
        const std::vector<uint32_t> words(size_t(geometry.width() * geometry.height()), word);
        // The data length is in bytes: 40 x 30 words make 4800.
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc, uint16_t(geometry.width()),
                      uint16_t(geometry.height()), 0, 0, 0, 32, uint32_t(words.size() * 4),
                      reinterpret_cast<const uint8_t*>(words.data()));
        xcb_free_gc(connection_, gc);
        // Waits for an answer, so the window is mapped and drawn before another client looks at
        // it.
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    // Closing the connection also makes the server destroy the window and the colormap.
    ~RawArgbWindow() { xcb_disconnect(connection_); }
    // A copy would close the same connection twice.
    RawArgbWindow(const RawArgbWindow&) = delete;
    RawArgbWindow& operator=(const RawArgbWindow&) = delete;

    xcb_window_t id() const { return window_; }

  private:
    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
};

bool compositingManagerRuns() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // A compositing manager announces itself by owning this selection, whose name ends in the
    // screen's number, here 0.
    auto* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, internAtom(connection, "_NET_WM_CM_S0")), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    free(reply);
    xcb_disconnect(connection);
    return owned;
}

TEST_F(ScreenCaptureX11Test, AWindowOfDepth32IsOpaqueWithoutACompositingManager) {
    // With a compositing manager the alpha would count, and the expectations below would be wrong.
    ASSERT_FALSE(compositingManagerRuns());
    const QRect geometry(700, 500, 64, 48);
    TranslucentWindow window(geometry, translucentPattern(64, 48));
    spinFor(300);
    // Left in the file's own format, because converting it to RGB32 first would hide an alpha
    // channel.
    const QImage grabbed = grabWindowOnce(output(), window);
    EXPECT_FALSE(grabbed.hasAlphaChannel());
    EXPECT_TRUE(grabbed.convertToFormat(QImage::Format_RGB32) == grabOnce(output(), geometry))
        << "what the screen shows";
}

TEST_F(ScreenCaptureX11Test, AWindowOfDepth32KeepsOnlyRealAlphaUnderACompositingManager) {
    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), QStringList());
    ASSERT_TRUE(compositor.waitForStarted(5000)) << "xcompmgr is a test dependency";
    QDeadlineTimer deadline(5000);
    // A started process is not yet a working manager, so this waits until it has taken the
    // selection.
    while (!compositingManagerRuns() && !deadline.hasExpired())
        spinFor(50);
    ASSERT_TRUE(compositingManagerRuns());
    // Runs however the test ends, also after a failed assertion. A manager left running would
    // upset the tests that count on there being none.
    const auto endCompositor = qScopeGuard([&] {
        compositor.kill();
        compositor.waitForFinished();
    });

    const QImage pattern = translucentPattern(64, 48);
    TranslucentWindow window(QRect(700, 500, 64, 48), pattern);
    spinFor(300);
    const QImage grabbed = grabWindowOnce(output(), window).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(grabbed.size(), pattern.size());
    EXPECT_TRUE(grabbed.hasAlphaChannel());
    // The largest difference in any channel of any pixel. At alpha 64 a colour is stored in only
    // 64 steps, each worth about 255 / 64 = 4, so an exact match cannot be expected there.
    int worst = 0;
    for (int y = 0; y < pattern.height(); ++y)
        for (int x = 0; x < pattern.width(); ++x) {
            const QRgb want = pattern.pixel(x, y), got = grabbed.pixel(x, y);
            worst = std::max({worst, std::abs(qAlpha(want) - qAlpha(got)), std::abs(qRed(want) - qRed(got)),
                              std::abs(qGreen(want) - qGreen(got)), std::abs(qBlue(want) - qBlue(got))});
        }
    // Premultiplied storage rounds the colours of the most transparent pixels.
    EXPECT_LE(worst, 4);

    // Colour words with alpha 0 would make a wholly invisible picture.
    RawArgbWindow raw(QRect(800, 500, 40, 30), 0x00c08040);
    spinFor(200);
    const HelperRun run =
        runHelper({QStringLiteral("-x"), QStringLiteral("-l"), QString::number(raw.id()), output()});
    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    // Read without conversion, so that the check for an alpha channel sees what was written.
    const QImage opaque(output());
    EXPECT_EQ(opaque.size(), QSize(40, 30));
    EXPECT_FALSE(opaque.hasAlphaChannel());
    // The colour bytes of the word 0x00c08040 are kept and its alpha of 0 is dropped.
    EXPECT_EQ(opaque.pixel(20, 15), qRgb(0xc0, 0x80, 0x40));
}

// An X server of our own without the extension `missing`, and no window manager.
class ServerWithout {
  public:
    explicit ServerWithout(const QString& missing) {
        // The server picks a free display number itself and writes it to descriptor 1, its
        // standard output, so runs do not collide on a fixed number.
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp"), QStringLiteral("-extension"), missing});
        QByteArray number;
        // The number may arrive in pieces and is complete with its newline. The loop also ends
        // when the server exits or stays silent for 10 seconds.
        while (!number.contains('\n') && server_.waitForReadyRead(10000))
            number += server_.readAllStandardOutput();
        // Leaves the connection null, which isReady() reports, so tests must ask before they open
        // windows.
        if (number.trimmed().isEmpty()) return;
        display_ = ":" + number.trimmed();
        connection_ = xcb_connect(display_.constData(), nullptr);
    }
    // Closes the connection while the server still runs, then ends the server and waits, so that
    // no process is left behind.
    ~ServerWithout() {
        if (connection_) xcb_disconnect(connection_);
        server_.kill();
        server_.waitForFinished();
    }
    ServerWithout(const ServerWithout&) = delete;
    ServerWithout& operator=(const ServerWithout&) = delete;

    // A failed connect still gives a connection object, so its error state has to be asked for as
    // well.
    bool isReady() const { return connection_ && !xcb_connection_has_error(connection_); }

    // A mapped window outside any manager's control, filled with `pixel`.
    xcb_window_t window(const QRect& geometry, uint32_t pixel) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_window_t id = xcb_generate_id(connection_);
        // In the order of the mask's bits: the background colour, then the flag that keeps
        // managers away.
        const uint32_t values[] = {pixel, 1};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, screen->root, int16_t(geometry.x()),
                          int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(connection_, id);
        // The helper uses a connection of its own, so the window must be known to be mapped before
        // this returns. The server fills the background itself, so nobody has to paint it.
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        return id;
    }

    HelperRun runHelper(const QStringList& arguments) const {
        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the helper at this server and not at the one the tests run on.
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
        helper.setProcessEnvironment(environment);
        helper.start(testsupport::builtProgram(QStringLiteral("caselume-screencapture")), arguments);
        // No events are processed meanwhile: the windows on this server do not belong to Qt and
        // need no repainting.
        helper.waitForFinished(10000);
        return {helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1,
                helper.readAllStandardError()};
    }

  private:
    QProcess server_;
    QByteArray display_;
    xcb_connection_t* connection_ = nullptr;
};

TEST_F(ScreenCaptureX11Test, WithoutCompositeAWindowIsReadOffTheScreen) {
    ServerWithout server(QStringLiteral("Composite"));
    ASSERT_TRUE(server.isReady());
    // Spans 100 to 179 across and 100 to 159 down. The next window is mapped later and so lies
    // above it from (150, 130) on.
    const xcb_window_t window = server.window(QRect(100, 100, 80, 60), 0xff0000);
    server.window(QRect(150, 130, 80, 60), 0x00ff00);
    const xcb_window_t offTheScreen = server.window(QRect(600, 450, 80, 60), 0x0000ff);

    HelperRun run =
        server.runHelper({QStringLiteral("-x"), QStringLiteral("-l"), QString::number(window), output()});
    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    QImage grabbed(output());
    EXPECT_EQ(grabbed.size(), QSize(80, 60));
    // Picture point (10, 10) is (110, 110) on the screen, where the first window is free; (70, 50)
    // is (170, 150), inside the second.
    EXPECT_EQ(grabbed.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(grabbed.pixel(70, 50), qRgb(0, 255, 0)) << "the window above it is in the picture";

    run = server.runHelper(
        {QStringLiteral("-x"), QStringLiteral("-l"), QString::number(offTheScreen), output()});
    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    grabbed = QImage(output());
    // The screen is 640 x 480, so from (600, 450) only 40 columns and 30 rows are left.
    EXPECT_EQ(grabbed.size(), QSize(40, 30)) << "its part on the screen";
    EXPECT_EQ(grabbed.pixel(0, 0), qRgb(0, 0, 255));
}

// The colour of the band of rows that holds row `y`: neighbouring bands differ, so rows
// out of order or shifted show.
uint32_t bandColour(int y) {
    // Rows 0 to 36 are band 0 with colour (0, 40, 255), and row 37 starts band 1 with (53, 137,
    // 244). The 480 rows reach band 12, where blue is still 255 - 132 = 123.
    const int band = y / 37;
    return uint32_t((band * 53) & 0xff) << 16 | uint32_t((band * 97 + 40) & 0xff) << 8 |
           uint32_t(255 - band * 11);
}

TEST_F(ScreenCaptureX11Test, LargeAreasComeWholeWithAndWithoutSharedMemory) {
    // A server without the extension that shares memory stands for one on another machine.
    for (const QString& missing : {QStringLiteral("Composite"), QStringLiteral("MIT-SHM")}) {
        SCOPED_TRACE(missing.toStdString());
        ServerWithout server(missing);
        ASSERT_TRUE(server.isReady());
        // Thirteen windows one below the other. The last starts at 444 and reaches one row past
        // the bottom of the screen.
        for (int top = 0; top < 480; top += 37)
            server.window(QRect(0, top, 640, 37), bandColour(top));

        // Wider than the screen and reaching past each edge: far more than one request's worth.
        const HelperRun run = server.runHelper(
            {QStringLiteral("-x"), QStringLiteral("-R"), QStringLiteral("-10,-3,660,490"), output()});
        ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
        const QImage grabbed = QImage(output()).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(grabbed.size(), QSize(660, 490));
        // Wrong rows are counted, so a broken picture gives one failure and not hundreds.
        int wrongRows = 0;
        for (int y = 0; y < 490; ++y) {
            // The area starts at y -3, so picture row y shows screen row y - 3: rows 0 to 2 and
            // 483 to 489 lie off the screen and must be black.
            const bool onScreen = y >= 3 && y < 483;
            const QRgb inside = onScreen ? (0xff000000u | bandColour(y - 3)) : qRgb(0, 0, 0);
            // Columns 10 and 649 are the first and last of the screen, as the area starts at x
            // -10; columns 0 and 659 lie beyond its sides and are black in each row.
            if (grabbed.pixel(10, y) != inside || grabbed.pixel(649, y) != inside ||
                grabbed.pixel(0, y) != qRgb(0, 0, 0) || grabbed.pixel(659, y) != qRgb(0, 0, 0))
                ++wrongRows;
        }
        EXPECT_EQ(wrongRows, 0);
    }
}

} // namespace
