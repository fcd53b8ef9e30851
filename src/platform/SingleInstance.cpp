#include "platform/SingleInstance.h"

#include "platform/TempFolder.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {

constexpr int CONNECT_TIMEOUT_MS = 1000;
const QByteArray REOPEN_REQUEST = QByteArrayLiteral("reopen\n");

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent) {
    if (const auto folder = privateTempFolder()) socketPath_ = *folder + QLatin1Char('/') + name;
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::becomePrimary() {
    if (server_) return true;
    // Without the private folder there is nowhere safe to meet: run on alone.
    if (socketPath_.isEmpty()) return true;

    // Two launches at the same moment must not both decide they are first; the lock
    // file (taken over from a crashed holder by its process id) makes the check and
    // the listen one step.
    QLockFile lock(socketPath_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(5000)) return true;

    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (socket.waitForConnected(CONNECT_TIMEOUT_MS)) {
        socket.write(REOPEN_REQUEST);
        socket.waitForBytesWritten(CONNECT_TIMEOUT_MS);
        socket.disconnectFromServer();
        return false;
    }

    // Nobody answers: what is left there is a socket file of a crashed run.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        delete server_;
        server_ = nullptr;
        return true;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = server_->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (!client->canReadLine()) return;
                if (client->readLine(64) == REOPEN_REQUEST) emit reopenRequested();
                client->disconnectFromServer();
            });
        }
    });
    return true;
}
