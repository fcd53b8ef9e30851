#include "tools/redaction/ImageToolServices.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>

std::function<void(QObject*, ImageToolServices::Job)> runOnPool(QThreadPool& pool) {
    return [&pool](QObject* owner, ImageToolServices::Job job) {
        QPointer<QObject> guard(owner);
        pool.start([guard, job = std::move(job)] {
            std::function<void()> then = job();
            QCoreApplication* application = QCoreApplication::instance();
            if (!application) return;
            QMetaObject::invokeMethod(
                application,
                [guard, then = std::move(then)] {
                    if (guard && then) then();
                },
                Qt::QueuedConnection);
        });
    };
}

bool copyTextToClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(text, QClipboard::Clipboard);
    return clipboard->text(QClipboard::Clipboard) == text;
}
