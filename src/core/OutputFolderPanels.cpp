/*
 * Passes every dialog call on to the wrapped panels, first creating the default output folder when
 * a save dialog is to start there. Only chooseSaveFile and chooseNewFolder take a start folder, so
 * only they go through makeIfDefault. The wrapped object is owned here and must not be null, since
 * calls use it unchecked.
 */
#include "core/OutputFolderPanels.h"

#include <QDir>

OutputFolderPanels::OutputFolderPanels(std::unique_ptr<Panels> panels, const QString& defaultOutputFolder)
    : panels_(std::move(panels))
    , defaultOutputFolder_(QDir::cleanPath(defaultOutputFolder)) {}

void OutputFolderPanels::makeIfDefault(const QString& startFolder) const {
    // Only the default folder: a folder the user chose once and has since removed (or
    // unmounted) is not brought back behind their back. The modes follow the umask; a
    // failure leaves the panel to open where it can.
    if (!defaultOutputFolder_.isEmpty() && QDir::cleanPath(startFolder) == defaultOutputFolder_)
        QDir().mkpath(defaultOutputFolder_);
}

QStringList OutputFolderPanels::chooseFiles(const QString& title, const QString& confirmButton,
                                            const QString& nameFilter) {
    return panels_->chooseFiles(title, confirmButton, nameFilter);
}

std::optional<QString> OutputFolderPanels::chooseFile(const QString& title, const QString& confirmButton,
                                                      const QString& nameFilter) {
    return panels_->chooseFile(title, confirmButton, nameFilter);
}

std::optional<QString> OutputFolderPanels::chooseFolder(const QString& title, const QString& confirmButton) {
    return panels_->chooseFolder(title, confirmButton);
}

std::optional<QString> OutputFolderPanels::chooseSaveFile(const QString& title, const QString& folder,
                                                          const QString& fileName) {
    makeIfDefault(folder);
    return panels_->chooseSaveFile(title, folder, fileName);
}

std::optional<QString> OutputFolderPanels::chooseNewFolder(const QString& title, const QString& folder,
                                                           const QString& name) {
    // Makes at most the folder the panel starts in; `name` takes no part in the check and is not
    // created here.
    makeIfDefault(folder);
    return panels_->chooseNewFolder(title, folder, name);
}

int OutputFolderPanels::alert(const QString& title, const QString& text, const QStringList& buttons) {
    return panels_->alert(title, text, buttons);
}

void OutputFolderPanels::warning(const QString& title, const QString& text) {
    panels_->warning(title, text);
}
