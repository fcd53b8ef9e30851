#pragma once
// The save panel of the composite exports. Main thread.
#include "library/LibraryServices.h"

#include <optional>

// Runs a modal save panel for `request`: a PNG file name, or a new folder's name for a
// folder request. The chosen path; none when dismissed.
std::optional<QString> runExportSavePanel(const SavePanelRequest& request);
