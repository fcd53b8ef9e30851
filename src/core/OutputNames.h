#pragma once
// Names of the files and folders Caselume writes into the user's folders.
#include <QDateTime>
#include <QSet>
#include <QString>

// The date stamp that output names carry, in the user's locale, calendar and time
// zone: "2026-12-17 at 4.05.01 AM".
QString outputDateStamp(const QDateTime& when);

// A file's number goes before its extension; a folder's after its whole name, whose
// date stamp has dots of its own.
enum class OutputKind { file, folder };

// The first free path for `name` in `folder`: the name itself, else the name with
// " 2", " 3", ... (see OutputKind). A path counts as taken when anything exists there
// or when it is in `alsoTaken` (names claimed earlier in the same run).
QString uniqueOutputPath(const QString& folder, const QString& name, const QSet<QString>& alsoTaken = {},
                         OutputKind kind = OutputKind::file);
