#include "core/AppSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultOutputFolder, InstalledProgramsUsePicturesOthersAFolderBesideThem) {
    struct Row {
        const char* name;
        QString applicationDir;
        bool writable;
        QString expected;
    };
    const QString pictures = QStringLiteral("/home/ann/Pictures");
    const Row rows[] = {
        {"installed in /usr/bin", "/usr/bin", false, "/home/ann/Pictures/Caselume"},
        {"/usr itself", "/usr", false, "/home/ann/Pictures/Caselume"},
        {"under /usr even when writable", "/usr/local/bin", true, "/home/ann/Pictures/Caselume"},
        {"under /opt", "/opt/caselume/bin", true, "/home/ann/Pictures/Caselume"},
        {"a build folder", "/home/ann/src/caselume/build", true, "/home/ann/src/caselume/build/Screenshots"},
        {"a name that only starts like /usr", "/usrdata/bin", true, "/usrdata/bin/Screenshots"},
        {"trailing slash", "/home/ann/bin/", true, "/home/ann/bin/Screenshots"},
        {"not writable", "/home/ann/readonly", false, "/home/ann/Pictures/Caselume"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(defaultOutputFolder(row.applicationDir, row.writable, pictures), row.expected);
    }
}

} // namespace
