#pragma once
// The capture library and the composite exports as the controller holds them: the
// history window, the text search and the four exports, built from the shared services
// and answering their menu rows. Main thread.
#include "library/CaptureHistory.h"
#include "library/CaptureSearch.h"
#include "library/CompositeExports.h"
#include "library/HistoryWindow.h"
#include "library/LibraryServices.h"
#include "library/SearchWindow.h"

#include <QString>

#include <functional>
#include <memory>

class CommandTable;
struct FeatureContext;

// The library's services filled from the controller's: its settings, panels, desktop,
// live style, last capture, records and text recognition. `openFileInPreview` opens a
// saved image in the capture preview, which belongs to another feature.
LibraryServices libraryServices(FeatureContext& context, std::function<void(const QString&)> openFileInPreview);

class CaptureLibrary {
  public:
    CaptureLibrary(FeatureContext& context, std::function<void(const QString&)> openFileInPreview);

    // "Capture History…", the four exports, "Search Captures by Text…" and "Rebuild
    // Text Index…".
    void registerCommands(CommandTable& table);

    CompositeExports& exports() { return exports_; }
    CaptureHistory& history() { return history_; }
    CaptureSearch& search() { return search_; }

  private:
    CompositeExports exports_;
    CaptureHistory history_;
    CaptureSearch search_;
};
