#include "platform/MainQueue.h"

#include <QCoreApplication>

void postToMainQueue(const QPointer<QObject>& owner, std::function<void()> task) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return; // the application has ended: nobody is left to tell
    // The guard is read only on the main thread, where the owner is deleted.
    QMetaObject::invokeMethod(
        application,
        [owner, task = std::move(task)] {
            if (owner && task) task();
        },
        Qt::QueuedConnection);
}
