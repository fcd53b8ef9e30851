#pragma once
// Stand-ins for the screen-capture helper: small shell scripts in a folder of the test's.
// Every call of any of them first appends its arguments, one a line, to calls.txt and
// sets $last to the last argument (where the helper writes its grab); then the tool's
// own body runs.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

class StandInGrabTool {
  public:
    explicit StandInGrabTool(const QString& folder)
        : folder_(folder) {}

    // A new tool whose script body is `body`; its path.
    QString tool(const QByteArray& body) {
        const QString path = folder_.filePath(QStringLiteral("tool-%1").arg(++tools_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + QFile::encodeName(calls()) + "'\n" +
                   "for last; do :; done\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // A tool that writes the file at `picture` (as it is when called) where the helper would.
    QString copying(const QString& picture) {
        return tool("cp '" + QFile::encodeName(picture) + "' \"$last\"");
    }

    QString calls() const { return folder_.filePath(QStringLiteral("calls.txt")); }
    // Every argument of every call so far, in order.
    QStringList recordedCalls() const {
        QFile file(calls());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

  private:
    QDir folder_;
    int tools_ = 0;
};
