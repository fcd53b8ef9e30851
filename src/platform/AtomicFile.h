#pragma once
// Putting a whole file in place in one step, for writers that fill a file by its path:
// the Qt face of PartFile.
#include <QString>

#include <functional>

// Makes the file at `path` through `fill`, which writes all of it at the path it is given:
// a hidden part beside `path`, made fresh with the mode the umask gives a new file, then
// renamed over `path`. Readers see the earlier file or the whole new one; on failure the
// part is removed and the earlier file stays, errno telling why. `partTemplate` names the
// part, its "XXXXXX" standing for six random letters or digits; empty: "." + the file
// name + "-" + a random number + ".part". No fsync: the file need not survive a power cut,
// and syncing would often take longer than making it. With `replaceExisting` false the
// part never goes over a file at `path`, even one that appeared meanwhile: that fails.
bool writeThroughPart(const QString& path, const std::function<bool(const QString& part)>& fill,
                      const QString& partTemplate = {}, bool replaceExisting = true);
