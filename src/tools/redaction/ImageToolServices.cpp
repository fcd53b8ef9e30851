/*
 * Binds the callbacks that the image tools call to the parts of one FeatureContext, so that a tool
 * never handles the context itself. The callbacks hold references into the context, not copies, so
 * it must outlive them.
 */
#include "tools/redaction/ImageToolServices.h"

#include "core/BackgroundWork.h"
#include "core/CaptureRecords.h"
#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "core/LastCapture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThreadPool>

std::function<void(QObject*, ImageToolServices::Job)> runOnPool(QThreadPool& pool) {
    return [&pool](QObject* owner, ImageToolServices::Job job) {
        // A job with nothing left to do on the main thread may return an empty function; calling
        // one would throw std::bad_function_call, hence the check.
        runInBackground(pool, owner, std::move(job), [](const std::function<void()>& then) {
            if (then) then();
        });
    };
}

bool copyTextToClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(text, QClipboard::Clipboard);
    // setText() reports no failure, so the text is read back and compared.
    return clipboard->text(QClipboard::Clipboard) == text;
}

ImageToolServices imageToolServices(FeatureContext& context) {
    ImageToolServices services;
    services.flash = [&frame = context.frameWindow](const QString& message) { frame.flash(message); };
    LastCapture& lastCapture = context.lastCapture;
    services.lastCapture = [&lastCapture] { return lastCapture.lastOutputURL; };
    services.setLastCapture = [&lastCapture](const QString& path) { lastCapture.lastOutputURL = path; };
    CaptureRecords& records = context.captureRecords;
    services.recordHistory = [&records](const QString& path) { records.recordHistory(path); };
    services.copyText = copyTextToClipboard;
    services.run = runOnPool(context.pools.userInitiated());
    return services;
}
