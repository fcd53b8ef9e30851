#pragma once
// What the last-capture tools (grab text, auto-redaction, face blur) need of the
// application, as plain callbacks. Main thread, except `run`'s work.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QThreadPool;
struct FeatureContext;

struct ImageToolServices {
    // Work for the background: runs off the main thread and returns what then runs on
    // the main thread.
    using Job = std::function<std::function<void()>()>;

    // The bar's status line.
    std::function<void(const QString&)> flash;
    // The image file that the last capture commands work on (lastOutputURL), if any.
    std::function<std::optional<QString>()> lastCapture;
    // Makes a written file the last capture.
    std::function<void(const QString&)> setLastCapture;
    // Puts a written file first in the capture history.
    std::function<void(const QString&)> recordHistory;
    // Replaces the clipboard's contents with plain text; false when the clipboard did
    // not take it.
    std::function<bool(const QString&)> copyText;
    // Runs `job` on a bounded background pool; what it returns runs on the main thread,
    // and not at all when `owner` is gone by then.
    std::function<void(QObject* owner, Job job)> run;
};

// `run` on `pool`: a guard on the owner made on the main thread, the result handed back
// by a queued call that does nothing once the owner is gone. `pool` outlives every job.
std::function<void(QObject*, ImageToolServices::Job)> runOnPool(QThreadPool& pool);

// The tools' services from the controller's: the last capture is lastOutputURL, the
// background work runs on the user-initiated pool.
ImageToolServices imageToolServices(FeatureContext& context);

// `copyText` on the application's clipboard, true once it reads back the text.
bool copyTextToClipboard(const QString& text);
