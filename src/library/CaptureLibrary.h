#pragma once
// The capture library and the composite exports as the controller holds them: the
// history window, the text search and the four exports, built on the shared context
// and answering their menu rows. Main thread.
#include "library/CaptureHistory.h"
#include "library/CaptureSearch.h"
#include "library/CompositeExports.h"
#include "library/HistoryWindow.h"
#include "library/SearchWindow.h"

class CommandTable;
class PreviewOpener;
struct FeatureContext;

class CaptureLibrary {
  public:
    // `preview` opens the files the history and the search list; it belongs to another
    // feature and outlives this one.
    CaptureLibrary(FeatureContext& context, PreviewOpener& preview);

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
