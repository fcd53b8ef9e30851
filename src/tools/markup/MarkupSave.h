#pragma once
// The edited copy: its name and the editor's messages. Pure functions.
#include "tools/markup/MarkupModel.h"

#include <QString>

// The picture's folder, its name without the last extension, "-edited", ".png":
// Shot.jpeg gives Shot-edited.png, a.b.png gives a.b-edited.png.
QString editedPath(const QString& picturePath);

// Done's report; says copied only when the copy is on the clipboard.
QString editedSavedMessage(bool copied);

inline const QString NO_CAPTURE_TO_EDIT_MESSAGE = QStringLiteral("No capture to edit yet");
inline const QString OPEN_FAILED_TITLE = QStringLiteral("Could not open that image");
inline const QString OPEN_FAILED_TEXT = QStringLiteral("The editor needs a readable PNG, JPEG, or HEIC image.");
inline const QString SAVE_FAILED_TITLE = QStringLiteral("Could not save the edited image");
// The informative text of a failed save to `path`.
QString saveFailedText(const QString& path);
