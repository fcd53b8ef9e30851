// The preview on a screen too small for it: at scale 2 the 1920 x 1080 Xvfb screen is
// 960 x 540 points, less than the restylable preview's 692 points of content and its
// title bar. The picture gives way; Save and Discard stay on the screen.
#include "capture/CaptureFixture.h"
#include "capture/PreviewTestImages.h"
#include "capture/PreviewWindow.h"
#include "core/OutputNames.h"
#include "platform/ImageFile.h"
#include "platform/TempFolder.h"
#include "style/MockupPipeline.h"

#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// Before the application object exists, so that every screen is scaled by 2.
const bool scaledByTwo = qputenv("QT_SCALE_FACTOR", "2");

class PreviewSmallScreenX11 : public CaptureFixture {
  protected:
    QString source = writeRawSource(*privateTempFolder());

    void openPreview(bool restylable) {
        const QString pending = *temporaryFilePath("mockup-pending-");
        createPhoneMockup(source, pending, style);
        preview().showCapturePreview({.image = *readImageFile(pending),
                                      .sourceURL = restylable ? std::optional(source) : std::nullopt,
                                      .pendingMockupURL = pending,
                                      .pendingFileName = QStringLiteral("shot.png")});
    }

    static QRect onScreen(const QWidget* widget) {
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    }
};

TEST_F(PreviewSmallScreenX11, SaveAndDiscardStayOnTheScreen) {
    ASSERT_TRUE(scaledByTwo);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->devicePixelRatio(), 2.0);
    const QRect available = screen->availableGeometry();
    frame.makeWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.window.get()));

    for (const bool restylable : {true, false}) {
        SCOPED_TRACE(restylable ? "restylable" : "fixed, a tall mockup");
        openPreview(restylable);
        auto* window = qobject_cast<PreviewWindow*>(preview().previewWindow());
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The window manager's frame, title bar included, once it has decorated the window
        // and the window is where it stays.
        const bool framed = QTest::qWaitFor([&] {
            return window->frameGeometry() != window->geometry() &&
                   available.contains(window->frameGeometry());
        });
        const QRect decorated = window->frameGeometry();
        EXPECT_TRUE(framed) << "frame " << decorated.x() << "," << decorated.y() << " " << decorated.width()
                            << "x" << decorated.height() << " on " << available.width() << "x"
                            << available.height();
        EXPECT_TRUE(available.contains(onScreen(window->saveButton())));
        EXPECT_TRUE(available.contains(onScreen(window->discardButton())));
        EXPECT_LT(window->imageView()->height(), 600) << "the picture gives way";
        if (restylable) {
            EXPECT_TRUE(available.contains(onScreen(window->framePopup())));
        }
    }
}

} // namespace
