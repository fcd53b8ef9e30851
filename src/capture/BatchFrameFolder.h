#pragma once
// Batch framing of a folder: which files it takes, where the outputs go, and its texts.
// The framing itself is frameScreenshots (ImportScreenshots.h).
#include "capture/ImportScreenshots.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

constexpr int MAX_BATCH_FILES = 50;

// Of a folder's entry names, those with a PNG, JPEG or HEIC extension (any case),
// sorted by Unicode code point ("IMG_10.png" before "IMG_2.png"), the first 50.
QStringList batchInputNames(const QStringList& entryNames);

// The batch inputs of folder as paths (hidden entries and sub-folders are entries
// too; only their names are tested here); none when the folder cannot be listed.
std::optional<QStringList> listBatchInputs(const QString& folder);

// "Shots-framed 2025-01-31 at 4.05.09 PM" for the folder ".../Shots".
QString batchFolderName(const QString& chosenFolder, const QDateTime& when);

// Makes the run's output folder anew (" 2", " 3", ... when the name is taken): beside
// chosenFolder when its parent is writable and the folder can be made there, else in
// lastSaveDirectory. Returns its path; when no folder could be made, the path it would
// have had, into which every render then fails.
QString createBatchOutputFolder(const QString& chosenFolder, const QString& lastSaveDirectory,
                                const QDateTime& when);

inline const QString COULD_NOT_READ_FOLDER = QStringLiteral("Could not read that folder");
inline const QString NO_SCREENSHOTS_IN_FOLDER = QStringLiteral("No screenshots in that folder");
QString batchProgressMessage(int fileCount);            // "Framing 1 screenshots…", always plural
QString batchSuccessMessage(const FramingTally& tally); // "Batch framed 5 ✓"
QString batchAlertTitle(const FramingTally& tally);     // "Batch framing complete" or "... with problems"
