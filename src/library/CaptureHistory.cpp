#include "library/CaptureHistory.h"

#include "library/HistoryWindow.h"
#include "platform/WindowPlacement.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

CaptureHistory::CaptureHistory(LibraryServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services)) {}

CaptureHistory::~CaptureHistory() {
    thumbnails_.clear();
    dropWindow();
    thumbnails_.waitForDone();
}

void CaptureHistory::dropWindow() {
    if (!historyWindow_) return;
    historyWindow_->close();
    delete historyWindow_.data();
}

void CaptureHistory::showHistory() {
    thumbnails_.clear();
    dropWindow();

    const std::vector<HistoryItem> history = services_.captureHistory();
    const TidiedHistory tidied =
        tidyHistory(history, [](const QString& path) { return QFileInfo::exists(path); });
    if (tidied.changed) services_.setCaptureHistory(tidied.kept);
    historyPaths_.clear();
    for (const HistoryItem& record : tidied.kept)
        historyPaths_ << record.path;

    HistoryWindow::Actions actions{[this](int row) { openHistoryItem(row); },
                                   [this](int row) { revealHistoryItem(row); }, [this] { clearHistory(); }};
    auto* window = new HistoryWindow(tidied.kept, std::move(actions), thumbnails_);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    historyWindow_ = window;
    if (services_.installMenuKeys) services_.installMenuKeys(window);
    keepWithinScreen(window);
    window->show();
    window->raise();
    window->activateWindow();
}

void CaptureHistory::clearHistory() {
    services_.setCaptureHistory({});
    historyPaths_.clear();
    thumbnails_.clear();
    // The button that asked is inside the window: delete it once the click is over.
    if (historyWindow_) {
        historyWindow_->close();
        historyWindow_->deleteLater();
    }
    historyWindow_ = nullptr;
    services_.flash(QStringLiteral("History cleared"));
}

void CaptureHistory::openHistoryItem(int row) {
    if (!isRow(row)) return;
    services_.openFileInPreview(historyPaths_[row]);
}

void CaptureHistory::revealHistoryItem(int row) {
    if (!isRow(row)) return;
    services_.revealInFolder(historyPaths_[row]);
}
