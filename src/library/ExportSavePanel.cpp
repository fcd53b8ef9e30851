/*
 * Runs Qt's own dialog on top of other windows and gives back one path, or none when it is
 * dismissed.
 */
#include "library/ExportSavePanel.h"

#include <QFileDialog>

std::optional<QString> runExportSavePanel(const SavePanelRequest& request) {
    QFileDialog panel(nullptr, request.title, request.startFolder);
    panel.setOptions(QFileDialog::DontUseNativeDialog);
    panel.setWindowFlag(Qt::WindowStaysOnTopHint);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    // Accepts a name that does not exist yet, which folder requests need too.
    panel.setFileMode(QFileDialog::AnyFile);
    if (!request.isFolder) {
        panel.setNameFilter(QStringLiteral("PNG image (*.png)"));
        // Added only to a name without a suffix: "shot" becomes "shot.png".
        panel.setDefaultSuffix(QStringLiteral("png"));
    }
    panel.selectFile(request.name);
    panel.raise();
    panel.activateWindow();
    if (panel.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = panel.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
    return chosen.first();
}
