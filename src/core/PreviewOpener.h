#pragma once
// Opens a saved image in the capture preview, for the features that list captures.
// Main thread.
#include <QString>

class PreviewOpener {
  public:
    virtual void openFileInPreview(const QString& path) = 0;

  protected:
    ~PreviewOpener() = default;
};
