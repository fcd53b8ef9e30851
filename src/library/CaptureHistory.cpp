/*
 * Reads the stored records, drops those whose file is gone and shows the rest in a window.
 * historyPaths_ is filled from the same kept list as the window, so the row numbers in the
 * window's signals index it. The destructor, showHistory and clearHistory each clear the queued
 * thumbnail jobs before they close the window.
 */
#include "library/CaptureHistory.h"

#include "core/CaptureRecords.h"
#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "core/MenuKeys.h"
#include "core/PreviewOpener.h"
#include "library/HistoryItem.h"
#include "library/HistoryWindow.h"
#include "platform/Desktop.h"
#include "platform/Platform.h"
#include "platform/WindowPlacement.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace {

std::vector<CaptureRecord> recordsOf(const std::vector<HistoryItem>& items) {
    std::vector<CaptureRecord> records;
    records.reserve(items.size());
    for (const HistoryItem& item : items)
        records.push_back({item.path, item.date});
    return records;
}

} // namespace

CaptureHistory::CaptureHistory(FeatureContext& context, PreviewOpener& preview, QObject* parent)
    : QObject(parent)
    , context_(context)
    , preview_(preview) {}

CaptureHistory::~CaptureHistory() {
    // clear() removes only jobs that have not started; those already running are waited for at the
    // end, before the members are destroyed.
    thumbnails_.clear();
    dropWindow();
    thumbnails_.waitForDone();
}

void CaptureHistory::dropWindow() {
    if (!historyWindow_) return;
    historyWindow_->close();
    // historyWindow_ is a QPointer, so it turns null by itself once the window is deleted.
    delete historyWindow_.data();
}

void CaptureHistory::showHistory() {
    thumbnails_.clear();
    dropWindow();

    const std::vector<HistoryItem> history = historyItems(context_.captureRecords);
    const TidiedHistory tidied =
        tidyHistory(history, [](const QString& path) { return QFileInfo::exists(path); });
    // Stored before the window is built, so the saved history and the rows shown agree from the
    // start.
    if (tidied.changed) setCaptureHistory(context_.settings, recordsOf(tidied.kept));
    historyPaths_.clear();
    for (const HistoryItem& record : tidied.kept)
        historyPaths_ << record.path;

    auto* window = new HistoryWindow(tidied.kept, thumbnails_);
    connect(window, &HistoryWindow::openRequested, this, &CaptureHistory::openHistoryItem);
    connect(window, &HistoryWindow::revealRequested, this, &CaptureHistory::revealHistoryItem);
    connect(window, &HistoryWindow::clearRequested, this, &CaptureHistory::clearHistory);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    historyWindow_ = window;
    context_.menuKeys.installMenuKeys(window);
    keepWithinScreen(window);
    window->show();
    window->raise();
    window->activateWindow();
}

void CaptureHistory::clearHistory() {
    setCaptureHistory(context_.settings, {});
    historyPaths_.clear();
    thumbnails_.clear();
    // The button that asked is inside the window: delete it once the click is over.
    if (historyWindow_) {
        historyWindow_->close();
        historyWindow_->deleteLater();
    }
    // deleteLater() leaves the QPointer set until the event loop deletes the window. Nulling it
    // now keeps a dropWindow() in between from deleting the window directly.
    historyWindow_ = nullptr;
    context_.frameWindow.flash(QStringLiteral("History cleared"));
}

void CaptureHistory::openHistoryItem(int row) {
    // clearHistory empties the paths, so a request arriving from the closing window fails this
    // test and does nothing.
    if (!isRow(row)) return;
    preview_.openFileInPreview(historyPaths_[row]);
}

void CaptureHistory::revealHistoryItem(int row) {
    if (!isRow(row)) return;
    // The platform may offer no desktop, in which case revealing does nothing.
    if (context_.platform.desktop) context_.platform.desktop->reveal(historyPaths_[row]);
}
