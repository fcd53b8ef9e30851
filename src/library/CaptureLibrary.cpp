/*
 * Owns the exports, the history and the search, and ties menu rows to their methods. The
 * constructor gives all three the shared context, and the preview to the history and the search.
 * registerCommands wraps each operation in a handler that ignores the QAction it receives.
 */
#include "library/CaptureLibrary.h"

#include "core/CommandTable.h"

#include <utility>

CaptureLibrary::CaptureLibrary(FeatureContext& context, PreviewOpener& preview)
    : exports_(context)
    , history_(context, preview)
    , search_(context, preview) {}

// The operations capture `this`, so the library must stay alive and at the same address for as
// long as the table can run them.
void CaptureLibrary::registerCommands(CommandTable& table) {
    using enum MenuRow;
    auto row = [&table](MenuRow at, const QString& title, auto operation) {
        table.add(at,
                  {.title = title, .handler = [operation = std::move(operation)](QAction*) { operation(); }});
    };
    row(captureHistory, QStringLiteral("Capture History…"), [this] { history_.showHistory(); });
    row(exportAppStoreSet, QStringLiteral("Export App Store Set…"), [this] { exports_.exportAppStoreSet(); });
    row(multiPhoneStage, QStringLiteral("Multi-Phone Stage…"), [this] { exports_.exportMultiPhoneStage(); });
    row(exportSessionStory, QStringLiteral("Export Session Story…"),
        [this] { exports_.exportSessionStory(); });
    row(exportTiltedFrame, QStringLiteral("Export Tilted Frame…"), [this] { exports_.exportTiltedFrame(); });
    row(searchCapturesByText, QStringLiteral("Search Captures by Text…"),
        [this] { search_.searchOCRLibrary(); });
    row(rebuildTextIndex, QStringLiteral("Rebuild Text Index…"), [this] { search_.rebuildOCRIndex(); });
}
