#include "platform/FileBrowser.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

void openHoldingFolder(const QString& path, const std::function<void()>& openFailed) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())) && openFailed)
        openFailed();
}

} // namespace

void revealInFileBrowser(const QString& path, std::function<void()> openFailed) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openHoldingFolder(path, openFailed);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes URIs: a blank, '#', '%' or a letter outside ASCII travels as its
    // escape, or the file browser looks for another file or none.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous: a file browser that the bus first has to start may take a while,
    // and the user's click must not wait for it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), nullptr);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [path, openFailed](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) openHoldingFolder(path, openFailed);
                         finished->deleteLater();
                     });
}
