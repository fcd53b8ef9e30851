// An index kept in the settings by an earlier version, as the app starts over it and
// starts again: no entry is lost wherever the database cannot be kept.
#include "core/CaptureRecords.h"
#include "library/TextSearch.h"
#include "shell/ShellFixture.h"

#include <QTest>

#include <unistd.h>

namespace {

// Runs the controller with its text index at a path inside the test's own folder, so that a test
// can spoil that path before the start. The index path is built from the folder path, so the two
// fields must stay in this order.
class EarlierTextIndexStart : public ShellFixture {
  protected:
    QString dataFolder = dir.filePath(QStringLiteral("data/Caselume"));
    QString indexFile = dataFolder + QStringLiteral("/TextIndex.sqlite");
    void preparePlatform(Platform& platform) override { platform.textIndexPath = indexFile; }

    // Quits the controller and starts another over the same files.
    void restart() {
        // The path is read first because the Settings object it comes from is replaced below. The
        // old controller is destroyed before that replacement, so two controllers never run over
        // the same files.
        const QString path = storedSettings().path();
        delegate.reset();
        store = std::make_unique<Settings>(path);
        start();
    }

    QStringList found(const QString& query) {
        QStringList paths;
        // The filter accepts whatever path it is given, which matters because this test never
        // creates the /shots files. Results are gathered by reference and returned at once, so
        // this relies on the batches arriving before searchCaptures returns.
        searchCaptures(
            query, delegate->captureRecords().textIndex(), {}, [](const QString&) { return true; },
            [&](std::vector<SearchResult>&& batch) {
                for (const SearchResult& result : batch)
                    paths << result.path;
                return true;
            });
        return paths;
    }
};

TEST_F(EarlierTextIndexStart, ItsEntriesAreFoundAtEveryStartWhereverTheDatabaseCannotBeKept) {
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.sqlite"));
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"a database that can be used", [] {}},
        {"a link as the database",
         [&] {
             // An empty file is made as the link's target, so its size can show at the end whether
             // anything was written through the link.
             QFile(elsewhere).open(QIODevice::WriteOnly);
             ASSERT_EQ(
                 symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(indexFile).constData()),
                 0);
         }},
        {"no folder can be made",
         [&] {
             // A plain file takes the folder's place, so a folder of that name can no longer be
             // made.
             QDir(dataFolder).removeRecursively();
             QFile(dataFolder).open(QIODevice::WriteOnly);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The controller goes first, then all that an earlier case may have left: a plain file in
        // place of the data folder, the link's target, the data itself and the waiting index file.
        // Without this, a case could find its entries in the remains of the one before.
        delegate.reset();
        QFile::remove(dataFolder);
        QFile::remove(elsewhere);
        QDir(dir.filePath(QStringLiteral("data"))).removeRecursively();
        QFile::remove(dir.filePath(QLatin1String(WAITING_TEXT_INDEX_FILE)));
        QDir().mkpath(dataFolder);
        c.make();
        {
            // The inner block destroys this Settings object before the controller's own one is
            // opened on the same file.
            Settings earlier(dir.filePath(QStringLiteral("Caselume.conf")));
            earlier.setText(
                QStringLiteral("ocrTextIndex"),
                QStringLiteral(R"({"/shots/a.png":"Blue Bottle Café","/shots/b.png":"Invoice 42"})"));
        }
        store = std::make_unique<Settings>(dir.filePath(QStringLiteral("Caselume.conf")));
        start();
        // By the second round the old setting has been checked to be gone, so the entries found
        // then must come from wherever the first start put them.
        for (const char* run : {"first start", "next start"}) {
            SCOPED_TRACE(run);
            delegate->captureRecords().waitForTextIndexMove();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !storedSettings().contains(QStringLiteral("ocrTextIndex")); }, 5000));
            // The file is also read as raw bytes, since a key can be gone from the settings object
            // while its text is still on disk.
            QFile file(storedSettings().path());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_FALSE(file.readAll().contains("Invoice")) << "the settings file holds no old value";
            EXPECT_EQ(found(QStringLiteral("bottle")), QStringList{QStringLiteral("/shots/a.png")});
            EXPECT_EQ(found(QStringLiteral("invoice")), QStringList{QStringLiteral("/shots/b.png")});
            restart();
        }
        // Only the link case creates this file, and the clean-up removes it before each case, so
        // the others skip the check.
        if (QFileInfo(elsewhere).isFile()) {
            EXPECT_EQ(QFileInfo(elsewhere).size(), 0) << "nothing written through the link";
        }
    }
}

} // namespace
