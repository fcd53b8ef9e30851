// Trouble with the text index, as the controller wires it: told on the frame's bar, also
// when it is found before the bar exists.
#include "core/CaptureRecords.h"
#include "platform/TextIndexStore.h"
#include "shell/ShellFixture.h"

#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {

class TextIndexTroubleWiring : public ShellFixture {
  protected:
    QString dataDir = dir.filePath(QStringLiteral("data"));
    QString indexFile = dataDir + QStringLiteral("/TextIndex.sqlite");
    void preparePlatform(Platform& platform) override { platform.textIndexPath = indexFile; }

    // Starts as main.cpp does: the controller is made, and with it the store, which
    // checks its database on its own thread, telling any trouble through the main queue;
    // the launch finishes on a later turn of the event loop. The test waits for the
    // check, so that the trouble is queued before the launch, as it is in the app.
    void startAsTheAppDoes() {
        AppDelegate& app = makeDelegate();
        app.captureRecords().textIndex().isEmpty();
        bool launched = false;
        QTimer::singleShot(0, &app, [&] {
            app.applicationDidFinishLaunching();
            launched = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return launched; }, 5000));
    }
};

TEST_F(TextIndexTroubleWiring, TroubleFoundBeforeTheBarExistsIsShownOnIt) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QString told; // how the bar's message starts
    };
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.sqlite"));
    const std::vector<Case> cases = {
        {"a link to another file",
         [&] {
             QFile(elsewhere).open(QIODevice::WriteOnly);
             ASSERT_EQ(
                 symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(indexFile).constData()),
                 0);
         },
         textIndexTroubleMessage({TextIndexTrouble::notOurs, indexFile})},
        {"a file that is no database",
         [&] {
             QFile file(indexFile);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(8192, 'x'));
         },
         QStringLiteral(
             "Text index was damaged — the entries that still read are brought back — set aside as "
             "TextIndex")},
        // Met by the records' move of an earlier index, not by the store.
        {"an earlier index left damaged where it waits",
         [&] {
             QFile file(dataDir + QStringLiteral("/ocrTextIndex.json"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(R"({"/shots/a.png":"Blue Bottle","/shots/b.png":"Invo)");
         },
         QStringLiteral("Earlier text index was damaged — 1 entry that still reads is kept — set aside as ") +
             dataDir + QStringLiteral("/ocrTextIndex.json.damaged-")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.reset();
        store = std::make_unique<Settings>(dir.filePath(QStringLiteral("Caselume.conf")));
        QDir(dataDir).removeRecursively();
        QDir().mkpath(dataDir);
        c.prepare();

        startAsTheAppDoes();
        EXPECT_TRUE(QTest::qWaitFor([&] { return label().startsWith(c.told); }, 5000))
            << label().toStdString();
    }
    EXPECT_EQ(QFileInfo(elsewhere).size(), 0) << "nothing written through the link";
}

TEST_F(TextIndexTroubleWiring, MessagesHeldForTheBarAreShownInTurn) {
    AppDelegate& app = makeDelegate();
    app.frame().flash(QStringLiteral("first"));
    app.frame().flash(QStringLiteral("second"));
    QTimer::singleShot(0, &app, [&] { app.applicationDidFinishLaunching(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.frame().sizeLabel() != nullptr; }, 5000));
    EXPECT_EQ(label(), QStringLiteral("first"));
    // A flash that comes meanwhile waits its turn.
    app.frame().flash(QStringLiteral("third"));
    EXPECT_EQ(label(), QStringLiteral("first"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return label() == QStringLiteral("second"); }, 5000))
        << label().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return label() == QStringLiteral("third"); }, 5000))
        << label().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return label() != QStringLiteral("third"); }, 5000));
    EXPECT_TRUE(label().startsWith(QStringLiteral("Portrait")))
        << "back to the size: " << label().toStdString();
}

} // namespace
