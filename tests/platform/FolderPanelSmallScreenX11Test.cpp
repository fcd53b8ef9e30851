// The panel that asks for a new folder's name on a screen too small for it: at scale 3
// the 1920 x 1080 Xvfb screen is 640 x 360 points. Like every other panel of ours, it is
// kept within the screen's available area, frame and buttons included.
#include "platform/Panels.h"
#include "platform/SystemPlatform.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Before the application object exists, so that every screen is scaled by 3.
const bool scaledByThree = qputenv("QT_SCALE_FACTOR", "3");

QString describe(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

TEST(FolderPanelSmallScreenX11, TheNewFolderPanelStaysOnTheScreen) {
    ASSERT_TRUE(scaledByThree);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    std::unique_ptr<Panels> panels = createSystemPanels();

    // Polled while the panel runs its own loop: the panel's frame once the window manager
    // has decorated it and it is where it stays.
    bool within = false;
    QRect last;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* panel = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!panel || !panel->isVisible()) return;
        last = panel->frameGeometry();
        within = last != panel->geometry() && available.contains(last);
        if (within) panel->reject();
    });
    poll.start(50);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
        if (auto* panel = qobject_cast<QDialog*>(QApplication::activeModalWidget())) panel->reject();
    });
    giveUp.start(20000);
    panels->chooseNewFolder(QStringLiteral("New Folder"), QDir::tempPath(), QStringLiteral("Set"));
    EXPECT_TRUE(within) << "frame " << describe(last).toStdString() << " on "
                        << describe(available).toStdString();
}

} // namespace
