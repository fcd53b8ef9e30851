#include "platform/AtomicFile.h"

#include "platform/PartFile.h"

#include <QFile>

bool writeThroughPart(const QString& path, const std::function<bool(const QString& part)>& fill,
                      const QString& partTemplate, bool replaceExisting) {
    // The part is filled through its path, by whatever writer the caller has: it is
    // closed before, and removed with errno kept on every failure.
    PartFile part(QFile::encodeName(path).toStdString(), QFile::encodeName(partTemplate).toStdString());
    if (!part.create() || !part.close()) return false;
    return fill(QFile::decodeName(part.partPath().c_str())) && part.moveIntoPlace(replaceExisting);
}
