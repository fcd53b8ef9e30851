#pragma once
// The panels as every feature gets them: a save panel asked to start in the default
// output folder finds that folder made. On a new account it does not exist yet, and a
// panel told to start in a missing folder opens in the folder the program was started
// from, where the user's files would then land. Main thread.
#include "platform/Panels.h"

#include <QString>

#include <memory>

class OutputFolderPanels : public Panels {
  public:
    // `defaultOutputFolder`: the folder made, with its parents, before a panel opens on it.
    OutputFolderPanels(std::unique_ptr<Panels> panels, const QString& defaultOutputFolder);

    QStringList chooseFiles(const QString& title, const QString& confirmButton,
                            const QString& nameFilter) override;
    std::optional<QString> chooseFile(const QString& title, const QString& confirmButton,
                                      const QString& nameFilter) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& confirmButton) override;
    std::optional<QString> chooseSaveFile(const QString& title, const QString& folder,
                                          const QString& fileName) override;
    std::optional<QString> chooseNewFolder(const QString& title, const QString& folder,
                                           const QString& name) override;
    int alert(const QString& title, const QString& text, const QStringList& buttons) override;
    void warning(const QString& title, const QString& text) override;

  private:
    void makeIfDefault(const QString& startFolder) const;

    std::unique_ptr<Panels> panels_;
    QString defaultOutputFolder_;
};
