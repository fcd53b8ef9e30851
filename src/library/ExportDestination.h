#pragma once
// Where a composite export writes: the last save folder, or the place a save panel
// names. Main thread (it may run a modal panel).
#include <QString>

#include <exception>
#include <stdexcept>

struct FeatureContext;

// The save panel was dismissed: the export ends with "Export cancelled".
struct ExportCancelled : std::exception {
    const char* what() const noexcept override { return "export cancelled"; }
};

// A folder the export needs could not be created.
class ExportFolderError : public std::runtime_error {
  public:
    explicit ExportFolderError(const QString& folder)
        : std::runtime_error(("cannot create " + folder).toStdString()) {}
};

struct ExportTarget {
    QString path;
    // A folder target that did not exist before this call.
    bool createdFolder = false;
};

// The path to write `name` (a PNG file name, or a folder name when `isFolder`): in
// the last save folder under a free name, or, when the settings ask where to save, where
// the save panel says (the frame window is brought back to the front once it closes).
// Creates the folder the export needs (the target folder, or the file's folder) with its
// parents and stores the target's parent as the last save folder. Throws ExportCancelled
// when the panel is dismissed and ExportFolderError when the folder cannot be made;
// either way the last save folder is unchanged.
ExportTarget exportDestination(const QString& name, bool isFolder, FeatureContext& context);
