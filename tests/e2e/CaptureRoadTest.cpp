// The main road on a real X server (Xvfb + openbox): a test pattern under the frame,
// Return, the real capture helper, the preview, a restyle, Return again to save, the
// history and the text index with Tesseract. Also the front-window capture of another
// program's window.
#include "TestSupport.h"
#include "capture/CaptureRegion.h"
#include "core/CaptureRecords.h"
#include "core/ScreenCoordinates.h"
#include "e2e/RealRoadFixture.h"
#include "fakes/FakeGlobalHotKey.h"
#include "fakes/FakePanels.h"
#include "fakes/FakeSound.h"
#include "fakes/TestWindows.h"
#include "platform/ScreenAccess.h"
#include "platform/ScreenGrabber.h"
#include "platform/Settings.h"
#include "platform/TempFolder.h"
#include "platform/TesseractTextRecognizer.h"
#include "platform/TextRecognitionPool.h"
#include "platform/WindowList.h"
#include "shell/AppDelegate.h"
#include "shell/OverlayWindow.h"
#include "shell/PhoneView.h"
#include "style/MockupGeometry.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

namespace {

class CaptureRoadX11 : public RealRoadFixture {
  protected:
    // The controller with the real helper, window list, screen access and Tesseract.
    AppDelegate& start() { return RealRoadFixture::start(std::make_unique<TesseractTextRecognizer>()); }
};

// Counts the Return presses that reach the window it watches.
class KeyCounter : public QObject {
  public:
    explicit KeyCounter(int& count)
        : count_(count) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return)
            ++count_;
        return false;
    }

  private:
    int& count_;
};

QImage rgb(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

// The number of pixels in which two images of one size differ.
int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++differing;
    return differing;
}

TEST_F(CaptureRoadX11, ReturnGrabsExactlyThePatternUnderTheScreenAreaThenRestylesAndSaves) {
    TestPattern pattern;
    pattern.setGeometry(560, 90, 800, 900);
    pattern.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pattern));
    AppDelegate& app = start();
    ASSERT_TRUE(showsFrameOver(pattern));
    ASSERT_EQ(pattern.geometry(), QRect(560, 90, 800, 900));
    const QImage expected = rgb(pattern.grab().toImage());

    const Rect area = app.frame().phoneView()->globalScreenRect();
    const QRect region = captureRegion(QRectF(area.x, area.y, area.width, area.height), globalSpaceHeight());
    ASSERT_TRUE(pattern.geometry().contains(region)) << "the phone's screen area lies on the pattern";

    app.frame().window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.frame().window()));
    QTest::keyClick(app.frame().window(), Qt::Key_Return);
    // The key starts the capture at once, the frame goes with it.
    EXPECT_TRUE(app.captureRoad().grabPending());
    EXPECT_FALSE(app.frame().window()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.captureRoad().grabPending(); }, 20000));
    ASSERT_TRUE(warnings.empty()) << warnings.front().second.toStdString();
    ASSERT_TRUE(app.preview().previewWindow());
    ASSERT_TRUE(app.lastCapture().lastSourceURL && app.preview().pendingMockupURL() &&
                app.preview().pendingFileName());

    // The raw grab is the pattern under the screen area, pixel for pixel.
    const QImage grabbed = rgb(QImage(*app.lastCapture().lastSourceURL));
    const QImage under = expected.copy(region.translated(-pattern.geometry().topLeft()));
    EXPECT_EQ(grabbed.size(), region.size());
    EXPECT_EQ(differingPixels(grabbed, under), 0);

    // In the mockup, the phone's screen holds it unchanged (its rounded corners aside).
    const QImage mockup = rgb(QImage(*app.preview().pendingMockupURL()));
    const MockupGeometry geometry = mockupGeometry(grabbed.width(), grabbed.height(), app.frame().style());
    ASSERT_EQ(mockup.size(), QSize(geometry.canvasWidth, geometry.canvasHeight));
    const int inset = int(std::ceil(geometry.screenRadius));
    const QRect screenInCanvas(int(std::lround(geometry.screen.x)),
                               int(std::lround(geometry.canvasHeight - geometry.screen.top())),
                               grabbed.width(), grabbed.height());
    const QRect inner = QRect(QPoint(0, 0), grabbed.size()).adjusted(0, inset, 0, -inset);
    EXPECT_EQ(differingPixels(mockup.copy(inner.translated(screenInCanvas.topLeft())), under.copy(inner)), 0);

    // Restyle from the preview: a square canvas.
    const QString name = *app.preview().pendingFileName();
    QComboBox* canvas = app.preview().previewCanvasPopup();
    ASSERT_TRUE(canvas);
    canvas->setCurrentIndex(canvas->findData(rawValue(CanvasSize::square)));
    app.frame().styleControls().canvasPopupChanged(canvas);
    const QImage restyled(*app.preview().pendingMockupURL());
    EXPECT_EQ(restyled.width(), restyled.height());
    QFile pendingFile(*app.preview().pendingMockupURL());
    ASSERT_TRUE(pendingFile.open(QIODevice::ReadOnly));
    const QByteArray pendingBytes = pendingFile.readAll();

    // Return on the preview saves into the output folder under the capture's name.
    app.preview().previewWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.preview().previewWindow()));
    QTest::keyClick(app.preview().previewWindow(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.preview().previewWindow(); }, 5000));
    const QString saved = QDir(outputFolder()).filePath(name);
    ASSERT_TRUE(QFileInfo::exists(saved)) << saved.toStdString();
    QFile savedFile(saved);
    ASSERT_TRUE(savedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(savedFile.readAll(), pendingBytes);
    EXPECT_TRUE(name.startsWith(QStringLiteral("iPhone Mockup ")) && name.endsWith(QStringLiteral(".png")));
    EXPECT_EQ(app.lastCapture().lastOutputURL, saved);
    ASSERT_FALSE(captureHistory(app.settings()).empty());
    EXPECT_EQ(captureHistory(app.settings()).front().path, saved);
    // Of the road's temporary files only the kept raw source stays.
    EXPECT_EQ(QDir(*privateTempFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(*app.lastCapture().lastSourceURL).fileName()});

    // The text index holds the word the pattern shows, once recognition is done.
    recognitionPool->waitForDone();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.captureRecords().ocrTextIndex().contains(saved); }, 10000));
    EXPECT_TRUE(app.captureRecords().ocrTextIndex().value(saved).contains(QStringLiteral("CASELUME")))
        << app.captureRecords().ocrTextIndex().value(saved).toStdString();
}

// Return held on the frame captures once, and held again on the preview saves once:
// neither the key's repeats nor the key still down as the focus moves start another,
// with the server's auto-repeat on or off.
TEST_F(CaptureRoadX11, AHeldReturnCapturesOnceAndSavesOnce) {
    TestPattern pattern;
    pattern.setGeometry(560, 90, 800, 900);
    pattern.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pattern));
    int patternReturns = 0;
    KeyCounter counter(patternReturns);
    pattern.installEventFilter(&counter);
    AppDelegate& app = start();
    const auto autoRepeatBack = qScopeGuard([] { QProcess::execute(QStringLiteral("xset"), {"r", "on"}); });
    auto savedFiles = [&] { return QDir(outputFolder()).entryList(QDir::Files).size(); };
    auto key = [](const char* upOrDown) { return testsupport::xdotoolSucceeds({upOrDown, "Return"}); };

    for (const bool autoRepeat : {true, false}) {
        SCOPED_TRACE(autoRepeat ? "auto-repeat on" : "auto-repeat off");
        ASSERT_EQ(QProcess::execute(QStringLiteral("xset"), {"r", autoRepeat ? "on" : "off"}), 0);
        const qsizetype before = savedFiles();
        app.frame().window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app.frame().window()));

        ASSERT_TRUE(key("keydown"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.preview().previewWindow() != nullptr; }, 20000));
        const QPointer<QWidget> preview = app.preview().previewWindow();
        QTest::qWait(2500);
        EXPECT_EQ(app.preview().previewWindow(), preview) << "one capture";
        EXPECT_FALSE(app.captureRoad().grabPending());
        EXPECT_EQ(savedFiles(), before) << "no save";
        ASSERT_TRUE(key("keyup"));

        ASSERT_TRUE(preview);
        ASSERT_TRUE(QTest::qWaitForWindowActive(preview));
        ASSERT_TRUE(key("keydown"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !app.preview().previewWindow(); }, 5000));
        QTest::qWait(2500);
        EXPECT_EQ(savedFiles(), before + 1) << "one save";
        EXPECT_FALSE(app.preview().previewWindow()) << "no capture after it";
        EXPECT_FALSE(app.captureRoad().grabPending());
        ASSERT_TRUE(key("keyup"));
        QTest::qWait(100);
    }
    EXPECT_EQ(patternReturns, 0) << "nothing reached the window below";
}

TEST_F(CaptureRoadX11, CaptureFrontWindowGrabsAnotherProgramsWindowWithItsFrame) {
    testsupport::OtherProgramWindow other(QRect(200, 150, 500, 400), QStringLiteral("#c81ea0"));
    ASSERT_TRUE(other.isReady());

    AppDelegate& app = start();
    const std::optional<FrontWindowInfo> front = app.captureRoad().frontWindowInfo();
    ASSERT_TRUE(front);
    const std::optional<std::vector<WindowInfo>> windows = createWindowList()->onScreenWindows();
    ASSERT_TRUE(windows);
    const auto info = std::find_if(windows->begin(), windows->end(),
                                   [&](const WindowInfo& w) { return w.number == front->id; });
    ASSERT_NE(info, windows->end());
    EXPECT_EQ(info->ownerPid, std::int32_t(other.processId()));
    EXPECT_GT(info->pixelBounds.width(), 500) << "with openbox's frame";

    app.captureRoad().captureFrontWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.captureRoad().grabPending(); }, 20000));
    ASSERT_TRUE(app.preview().previewWindow()) << app.frame().sizeLabel()->text().toStdString();
    ASSERT_TRUE(app.lastCapture().lastSourceURL);
    const QImage grabbed = rgb(QImage(*app.lastCapture().lastSourceURL));
    EXPECT_EQ(grabbed.size(), info->pixelBounds.size());
    // The middle of the frame lies inside the window's own area.
    EXPECT_EQ(grabbed.pixel(grabbed.width() / 2, grabbed.height() / 2), qRgb(200, 30, 160));
    EXPECT_TRUE(app.preview().pendingFileName()->startsWith(QStringLiteral("iPhone Mockup ")));
    EXPECT_TRUE(warnings.empty());
}

} // namespace
