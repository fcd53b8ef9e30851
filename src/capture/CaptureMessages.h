#pragma once
// What the capture road and the preview tell the user, on the bar's status line and in
// the capture alert.
#include "core/ScreenAccessCheck.h" // NO_SCREEN_ACCESS_MESSAGE
#include "platform/TempFolder.h"

#include <QString>

// The capture road.
inline const QString CAPTURE_FAILED_MESSAGE = QStringLiteral("Capture failed"); // flash and alert title
inline const QString NO_WINDOW_TO_CAPTURE_MESSAGE = QStringLiteral("No window to capture");
inline const QString WINDOW_CAPTURE_FAILED_MESSAGE = QStringLiteral("Window capture failed");
// The capture alert's text when no temporary file can be made: what happened and why,
// then the folder at fault, so the user can mend it, e.g. "The private temporary folder
// could not be used: it is a symbolic link — /run/user/1000/caselume".
inline QString privateTempFolderFailure(const TempFolderRefusal& refusal) {
    const QString subject = refusal.onTheWay ? QStringLiteral("a folder on its way") : QStringLiteral("it");
    const QString detail = refusal.detail.isEmpty() ? QString() : QStringLiteral(" (") + refusal.detail + ')';
    QString why;
    switch (refusal.reason) {
    case TempFolderRefusal::notYours:
        why = subject + QStringLiteral(" is not yours");
        break;
    case TempFolderRefusal::link:
        why = subject + QStringLiteral(" is a symbolic link");
        break;
    case TempFolderRefusal::notFolder:
        why = subject + QStringLiteral(" is not a folder");
        break;
    case TempFolderRefusal::cannotCreate:
        why = subject + QStringLiteral(" can't be created") + detail;
        break;
    case TempFolderRefusal::cannotOpen:
        why = subject + QStringLiteral(" can't be opened") + detail;
        break;
    case TempFolderRefusal::missing:
        why = subject + QStringLiteral(" is missing");
        break;
    case TempFolderRefusal::notPrivate:
        why = subject + QStringLiteral(" is open to others and can't be closed up") + detail;
        break;
    }
    return QStringLiteral("The private temporary folder could not be used: ") + why + QStringLiteral(" — ") +
           refusal.folder;
}

// Show in Folder and Show Screenshots, when nothing on the desktop opens the folder.
inline const QString OPEN_FOLDER_FAILED_MESSAGE = QStringLiteral("Could not open the folder");

// The preview.
inline const QString RESTYLABLE_PREVIEW_TITLE = QStringLiteral("Preview — change the look, then Save");
inline const QString FIXED_PREVIEW_TITLE = QStringLiteral("Preview — this is what will be saved");
inline const QString SAVE_FAILED_MESSAGE = QStringLiteral("Save failed");
inline const QString REDRAW_FAILED_MESSAGE = QStringLiteral("Couldn't redraw the preview");
inline const QString OPEN_CAPTURE_FAILED_MESSAGE = QStringLiteral("Could not open that capture");

// After a save: it says "copied" only when the mockup is on the clipboard.
inline QString savedMessage(bool autoCopyCaptures) {
    return autoCopyCaptures ? QStringLiteral("Mockup saved & copied ✓ — press E to mark it up")
                            : QStringLiteral("Mockup saved ✓ — press E to mark it up");
}

// When the save panel was cancelled or gave no file.
inline QString notSavedMessage(bool autoCopyCaptures) {
    return autoCopyCaptures ? QStringLiteral("Copied to clipboard ✓") : QStringLiteral("Not saved");
}

inline QString discardedMessage(bool autoCopyCaptures) {
    return autoCopyCaptures ? QStringLiteral("Discarded — image is still on your clipboard")
                            : QStringLiteral("Discarded");
}
