#pragma once
// Modal panels and alerts: the open, save and folder panels and the two kinds of alert.
// Each returns once the user has answered. Main thread only.
#include <QString>
#include <QStringList>

#include <optional>

class Panels {
  public:
    virtual ~Panels() = default;

    // An open panel for several files of the name filter ("Images (*.png)"); the chosen
    // paths, empty when cancelled.
    virtual QStringList chooseFiles(const QString& title, const QString& confirmButton,
                                    const QString& nameFilter) = 0;
    // An open panel for one file of the name filter; none when cancelled.
    virtual std::optional<QString> chooseFile(const QString& title, const QString& confirmButton,
                                              const QString& nameFilter) = 0;
    // An open panel for one folder; none when cancelled.
    virtual std::optional<QString> chooseFolder(const QString& title, const QString& confirmButton) = 0;
    // A save panel for a PNG image, in `folder` with `fileName` proposed, above the
    // floating frame; it asks itself before replacing an existing file. The chosen file,
    // none when cancelled.
    virtual std::optional<QString> chooseSaveFile(const QString& title, const QString& folder,
                                                  const QString& fileName) = 0;
    // A save panel for a new folder, in `folder` with `name` proposed, above the floating
    // frame. The chosen path, none when cancelled.
    virtual std::optional<QString> chooseNewFolder(const QString& title, const QString& folder,
                                                   const QString& name) = 0;
    // An informational alert with these buttons, the first the default; the index of the
    // button pressed (-1 when closed otherwise).
    virtual int alert(const QString& title, const QString& text, const QStringList& buttons) = 0;
    // A warning alert with the system's single default button.
    virtual void warning(const QString& title, const QString& text) = 0;
};
