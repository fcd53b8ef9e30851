// Caselume: one process per user with one controller. A second launch asks the running
// one to show its frame again and exits.
#include "core/BackgroundWork.h"
#include "platform/SingleInstance.h"
#include "platform/X11Display.h"
#include "shell/AppDelegate.h"
#include "shell/AppIcon.h"

#include <QApplication>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTimer>

int main(int argc, char** argv) {
    if (!requireX11Display()) return 1;
    // Made first, so it outlasts the teardown of everything below.
    QuitDeadline quitDeadline;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Caselume"));
    QApplication::setOrganizationName(QStringLiteral("Caselume"));
    QApplication::setDesktopFileName(QStringLiteral("caselume"));
    QApplication::setWindowIcon(applicationIcon());
    // Hiding or closing every window never quits; only the menu's Quit does.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    if (!instance.becomePrimary()) return 0;

    AppDelegate delegate(Platform::fromEnvironment());
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate,
                     &AppDelegate::applicationShouldHandleReopen);

    QSystemTrayIcon tray(applicationIcon());
    tray.setToolTip(QStringLiteral("Caselume"));
    QObject::connect(&tray, &QSystemTrayIcon::activated, &delegate,
                     [&delegate](QSystemTrayIcon::ActivationReason why) {
                         if (why == QSystemTrayIcon::Trigger) delegate.applicationShouldHandleReopen();
                     });

    // Without a parent the bar is never shown in a window: Qt hands it to the desktop's
    // global menu bar where there is one, and otherwise it stays out of sight.
    QMenuBar menuBar;

    QTimer::singleShot(0, &delegate, [&] {
        delegate.applicationDidFinishLaunching();
        delegate.applicationMenu()->setTitle(QStringLiteral("Caselume"));
        menuBar.addMenu(delegate.applicationMenu());
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            tray.setContextMenu(delegate.applicationMenu());
            tray.show();
        }
    });
    const int status = app.exec();
    quitDeadline.arm(status);
    return status;
}
