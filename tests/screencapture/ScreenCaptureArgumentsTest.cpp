// The helper's argument checks come before it touches the display, so they run here
// without one.
#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One bad command line; the name goes into the trace of a failing check.
struct Malformed {
    const char* name;
    QStringList arguments;
};

TEST(ScreenCaptureArgumentsTest, MalformedArgumentsExitWithTwoAndOneLine) {
    QTemporaryDir folder;
    // An absolute path in an empty folder, so that rows with some other mistake are not refused
    // for their path and a stray file would show.
    const QString out = folder.filePath(QStringLiteral("out.png"));
    const QString x = QStringLiteral("-x");
    const QString r = QStringLiteral("-R");
    const QString l = QStringLiteral("-l");
    // Several rows sit just past a limit: 4294967296 is one more than 32 bits hold, and 16384 x
    // 15626 makes 256,016,384 pixels, where the row before it exceeds the side length alone. The
    // widest X area has sides that fit 15 bits but is still too large for an image.
    const Malformed rows[] = {
        {"no arguments", {}},
        {"missing -x", {r, QStringLiteral("0,0,10,10"), out}},
        {"-x not first", {r, x, QStringLiteral("0,0,10,10"), out}},
        {"unknown mode", {x, QStringLiteral("-Q"), QStringLiteral("0,0,10,10"), out}},
        {"three numbers", {x, r, QStringLiteral("0,0,10"), out}},
        {"five numbers", {x, r, QStringLiteral("0,0,10,10,1"), out}},
        {"empty number", {x, r, QStringLiteral("0,,10,10"), out}},
        {"letters", {x, r, QStringLiteral("a,0,10,10"), out}},
        {"fraction", {x, r, QStringLiteral("0.5,0,10,10"), out}},
        {"plus sign", {x, r, QStringLiteral("+1,0,10,10"), out}},
        {"spaces", {x, r, QStringLiteral("0, 0,10,10"), out}},
        {"zero width", {x, r, QStringLiteral("0,0,0,10"), out}},
        {"negative height", {x, r, QStringLiteral("0,0,10,-5"), out}},
        {"too large", {x, r, QStringLiteral("0,0,99999999999,10"), out}},
        {"beyond any X screen", {x, r, QStringLiteral("32768,0,10,10"), out}},
        {"widest X area", {x, r, QStringLiteral("0,0,32767,32767"), out}},
        {"wider than an image may be", {x, r, QStringLiteral("0,0,16385,1"), out}},
        {"more pixels than an image may have", {x, r, QStringLiteral("0,0,16384,15626"), out}},
        {"extra argument", {x, r, QStringLiteral("0,0,10,10"), out, out}},
        {"relative path", {x, r, QStringLiteral("0,0,10,10"), QStringLiteral("out.png")}},
        {"empty path", {x, r, QStringLiteral("0,0,10,10"), QString()}},
        {"window letters", {x, l, QStringLiteral("abc"), out}},
        {"window zero", {x, l, QStringLiteral("0"), out}},
        {"window negative", {x, l, QStringLiteral("-5"), out}},
        {"window hexadecimal", {x, l, QStringLiteral("0x400001"), out}},
        {"window beyond 32 bits", {x, l, QStringLiteral("4294967296"), out}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QProcess helper;
        helper.start(testsupport::builtProgram(QStringLiteral("caselume-screencapture")), row.arguments);
        // Also false when the helper could not be started, so the checks below speak of a helper
        // that ran.
        ASSERT_TRUE(helper.waitForFinished(10000));
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
        // Status 2 is for a bad command line; a capture that fails on well-formed arguments ends
        // with 1.
        EXPECT_EQ(helper.exitCode(), 2);
        const QByteArray error = helper.readAllStandardError();
        // Exactly one line: a single newline, and that at the very end.
        EXPECT_TRUE(error.endsWith('\n') && error.count('\n') == 1) << error.toStdString();
        EXPECT_TRUE(error.startsWith("caselume-screencapture: ")) << error.toStdString();
        EXPECT_TRUE(helper.readAllStandardOutput().isEmpty());
        // A refused command line must leave nothing at the target or beside it. The folder is
        // shared by the rows, so a file left by one would fail the later ones as well.
        EXPECT_TRUE(QDir(folder.path()).isEmpty());
    }
}

} // namespace
