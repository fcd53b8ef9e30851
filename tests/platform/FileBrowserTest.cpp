// Revealing a file: the file browser's D-Bus service on a private session bus of the
// test's own, and the fallback to opening the folder where no file browser answers.
#include "platform/FileBrowser.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's file manager. The class info sets the D-Bus interface name under
// which the slot is exported, so it must match the one callers use.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
  public:
    // Calls are appended, so the list must be cleared before the next path is tried.
    QStringList shown;
  public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
};

// Records the URLs the desktop would open.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    // One entry per request, in order, so a test can also prove that nothing was opened.
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Runs one private bus for the whole suite and a fresh URL recorder for each test. An empty
// address is the sign that no bus came up, and SetUp then skips the test.
class FileBrowser : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) return;
        bus = new QProcess;
        // With --nofork the daemon stays our child, so killing the process ends the bus; it prints
        // its address to standard output, where readLine picks it up.
        bus->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
        if (!bus->waitForReadyRead(10000)) return;
        address = QString::fromUtf8(bus->readLine()).trimmed();
        // Before the first use of the session bus in this process.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    static void TearDownTestSuite() {
        // Null when no dbus-daemon was found; a daemon that printed no address in time is still
        // ended here.
        if (!bus) return;
        bus->kill();
        bus->waitForFinished();
        delete bus;
        bus = nullptr;
    }
    void SetUp() override {
        if (address.isEmpty()) GTEST_SKIP() << "no dbus-daemon to run a private session bus";
        // File URLs now reach the recorder instead of a real program. The recorder dies with the
        // test, so TearDown must remove the handler.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    }
    void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    static inline QProcess* bus = nullptr;
    static inline QString address;
    UrlRecorder recorder;
};

TEST_F(FileBrowser, TheFileBrowserShowsTheItemSelected) {
    // A named connection of its own, apart from the process's default session bus connection.
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("file-manager"));
    ASSERT_TRUE(service.isConnected());
    FakeFileManager manager;
    // The object is exported before the name is claimed, so whoever finds the name also finds the
    // object.
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    // Each path as the URI the file browser is handed: escaped wherever a URI must be.
    const struct {
        QString path, uri;
    } cases[] = {
        {QStringLiteral("/tmp/Shots-framed 1/a b.png"),
         QStringLiteral("file:///tmp/Shots-framed%201/a%20b.png")},
        {QStringLiteral("/tmp/Shot #4.png"), QStringLiteral("file:///tmp/Shot%20%234.png")},
        {QStringLiteral("/tmp/100%.png"), QStringLiteral("file:///tmp/100%25.png")},
        {QStringLiteral("/tmp/Café/スクリーン.png"),
         QStringLiteral("file:///tmp/Caf%C3%A9/%E3%82%B9%E3%82%AF%E3%83%AA%E3%83%BC%E3%83%B3.png")},
    };
    // Unescaped, a # would begin a fragment and a % an escape, and the file manager would get
    // another path.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.path.toStdString());
        manager.shown.clear();
        revealInFileBrowser(row.path);
        // The fake service lives in this same process, so the event loop must run for the call to
        // arrive.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }, 10000));
        EXPECT_EQ(manager.shown, QStringList{row.uri});
    }
    // Gives a late fallback time to show itself before checking that no folder was opened.
    QTest::qWait(100);
    EXPECT_TRUE(recorder.opened.isEmpty());

    // Frees the name again, so that the fallback test finds no file manager on the shared bus.
    service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
}

TEST_F(FileBrowser, WithoutAFileBrowserTheHoldingFolderOpens) {
    // The test creates neither the folder nor the file; only the requested URL matters.
    revealInFileBrowser(QStringLiteral("/tmp/Saved/a-framed.png"));
    QTRY_COMPARE(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/Saved"))});
}

} // namespace

#include "FileBrowserTest.moc"
