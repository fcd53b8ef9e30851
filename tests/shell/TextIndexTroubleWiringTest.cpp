// Trouble with the text index, as the controller wires it: told on the frame's bar.
#include "core/CaptureRecords.h"
#include "platform/TextIndexStore.h"
#include "shell/ShellFixture.h"

#include <QTest>

#include <unistd.h>

namespace {

class TextIndexTroubleWiring : public ShellFixture {
  protected:
    QString indexFile = dir.filePath(QStringLiteral("data/TextIndex.sqlite"));
    void preparePlatform(Platform& platform) override { platform.textIndexPath = indexFile; }
};

TEST_F(TextIndexTroubleWiring, ADatabaseReachedThroughALinkIsRefusedAndTheBarSaysSo) {
    QDir().mkpath(dir.filePath(QStringLiteral("data")));
    const QString target = dir.filePath(QStringLiteral("elsewhere.sqlite"));
    QFile(target).open(QIODevice::WriteOnly);
    ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(indexFile).constData()), 0);

    start();
    const QString told = textIndexTroubleMessage({TextIndexTrouble::notOurs, indexFile});
    EXPECT_TRUE(QTest::qWaitFor([&] { return label() == told; }, 5000)) << label().toStdString();
    EXPECT_EQ(QFileInfo(target).size(), 0) << "nothing written through the link";
}

} // namespace
