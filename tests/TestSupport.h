#pragma once
// Small helpers shared by the tests.
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Path of a built program (the app or the capture helper) in the build tree.
inline QString builtProgram(const QString& name) {
    return QStringLiteral(CASELUME_BUILD_DIR) + QLatin1Char('/') + name;
}

} // namespace testsupport
