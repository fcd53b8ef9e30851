#include "library/CaptureLibrary.h"

#include "core/AppSettings.h"
#include "core/BackgroundWork.h"
#include "core/CaptureRecords.h"
#include "core/CommandTable.h"
#include "core/FeatureContext.h"
#include "core/FrameWindowControl.h"
#include "core/LastCapture.h"
#include "core/MenuKeys.h"
#include "core/StyleControl.h"
#include "platform/Desktop.h"
#include "platform/Panels.h"
#include "platform/Platform.h"
#include "platform/TextRecognitionPool.h"

#include <utility>

namespace {

std::vector<HistoryItem> historyItems(const std::vector<CaptureRecord>& records) {
    std::vector<HistoryItem> items;
    items.reserve(records.size());
    for (const CaptureRecord& record : records)
        items.push_back({record.path, record.date});
    return items;
}

std::vector<CaptureRecord> recordsOf(const std::vector<HistoryItem>& items) {
    std::vector<CaptureRecord> records;
    records.reserve(items.size());
    for (const HistoryItem& item : items)
        records.push_back({item.path, item.date.value_or(0)});
    return records;
}

} // namespace

LibraryServices libraryServices(FeatureContext& context, std::function<void(const QString&)> openFileInPreview) {
    FeatureContext* c = &context;
    LibraryServices services;
    services.flash = [&frame = context.frameWindow](const QString& message) { frame.flash(message); };
    services.lastSaveDirectory = [c] { return lastSaveDirectory(c->platform); };
    services.setLastSaveDirectory = [c](const QString& folder) { setLastSaveDirectory(c->settings, folder); };
    services.askWhereToSave = [c] { return askWhereToSave(c->settings); };
    services.savePanel = [c](const SavePanelRequest& request) -> std::optional<QString> {
        if (!c->platform.panels) return std::nullopt;
        if (request.isFolder)
            return c->platform.panels->chooseNewFolder(request.title, request.startFolder, request.name);
        return c->platform.panels->chooseSaveFile(request.title, request.startFolder, request.name);
    };
    services.frameToFront = [c] { c->frameWindow.bringFrameToFront(); };
    services.refitFrame = [c] {
        // A copy: the live style is what changeStyle replaces.
        const StyleConfig live = c->style;
        c->styleControl.changeStyle(live);
    };
    services.revealInFolder = [c](const QString& path) {
        if (c->platform.desktop) c->platform.desktop->reveal(path);
    };
    services.openFileInPreview = std::move(openFileInPreview);
    services.installMenuKeys = [&keys = context.menuKeys](QWidget* window) { keys.installMenuKeys(window); };
    services.style = [c] { return c->style; };
    services.lastSourceURL = [c] { return c->lastCapture.lastSourceURL; };
    services.setLastOutputURL = [c](const QString& path) { c->lastCapture.lastOutputURL = path; };
    services.captureHistory = [c] { return historyItems(c->captureRecords.history()); };
    services.setCaptureHistory = [c](const std::vector<HistoryItem>& items) {
        setCaptureHistory(c->settings, recordsOf(items));
    };
    services.recordHistory = [c](const QString& path) { c->captureRecords.recordHistory(path); };
    services.ocrTextIndex = &context.captureRecords.textIndex();
    if (TextRecognitionPool* pool = context.pools.textRecognition())
        services.recognizeFileText = recognizeFileTextOn(*pool);
    else
        // Without text recognition every file reads as showing no text.
        services.recognizeFileText = [](const QString&, QObject*, std::function<void(const QString&)> done) {
            done(QString());
        };
    return services;
}

CaptureLibrary::CaptureLibrary(FeatureContext& context, std::function<void(const QString&)> openFileInPreview)
    : exports_(libraryServices(context, openFileInPreview))
    , history_(libraryServices(context, openFileInPreview))
    , search_(libraryServices(context, std::move(openFileInPreview))) {}

void CaptureLibrary::registerCommands(CommandTable& table) {
    using enum MenuRow;
    auto row = [&table](MenuRow at, const QString& title, std::function<void()> operation) {
        table.add(at, {.title = title, .handler = [operation = std::move(operation)](QAction*) { operation(); }});
    };
    row(captureHistory, QStringLiteral("Capture History…"), [this] { history_.showHistory(); });
    row(exportAppStoreSet, QStringLiteral("Export App Store Set…"), [this] { exports_.exportAppStoreSet(); });
    row(multiPhoneStage, QStringLiteral("Multi-Phone Stage…"), [this] { exports_.exportMultiPhoneStage(); });
    row(exportSessionStory, QStringLiteral("Export Session Story…"), [this] { exports_.exportSessionStory(); });
    row(exportTiltedFrame, QStringLiteral("Export Tilted Frame…"), [this] { exports_.exportTiltedFrame(); });
    row(searchCapturesByText, QStringLiteral("Search Captures by Text…"), [this] { search_.searchOCRLibrary(); });
    row(rebuildTextIndex, QStringLiteral("Rebuild Text Index…"), [this] { search_.rebuildOCRIndex(); });
}
