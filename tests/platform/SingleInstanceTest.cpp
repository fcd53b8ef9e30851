/*
 * Starts several SingleInstance objects under one name, in this process and in a second one, and
 * checks that the first becomes primary while the later ones are turned away and make it emit
 * reopenRequested. The signal is awaited by running the event loop, so the tests count emissions
 * and pump events until the count is reached. The fixture points XDG_RUNTIME_DIR at a scratch
 * folder for each test. The two-process case runs this program again, with an environment variable
 * telling the child which name to try.
 */
#include "platform/SingleInstance.h"
#include "platform/TempFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <utility>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The second process of the two-process test runs this test program again with only
// this case selected; it answers through its exit status.
constexpr char CHILD_VARIABLE[] = "CASELUME_SINGLE_INSTANCE_CHILD";

// A fresh name for each use keeps tests, and runs side by side, from meeting each other's sockets.
QString uniqueName() {
    return QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
           QStringLiteral(".sock");
}

// The count is taken by reference because a connected lambda raises it during processEvents. The
// final test is for equality, so one request too many also fails: a count of 2 where 1 is expected
// returns false.
bool waitFor(const int& count, int expected) {
    QDeadlineTimer deadline(3000);
    while (count < expected && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return count == expected;
}

// Leaves a socket file behind as a crashed run does: bound, then closed without unlinking.
void leaveStaleSocket(const QString& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // The copy stops one byte short, and the zeroed struct supplies the terminator.
    strncpy(address.sun_path, encoded.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The child keeps the runtime folder inherited from its parent. With a scratch folder of
        // its own it would not look where the first instance listens.
        if (qEnvironmentVariableIsSet(CHILD_VARIABLE)) return;
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch_.path()));
    }
    void TearDown() override {
        if (qEnvironmentVariableIsSet(CHILD_VARIABLE)) return;
        // qgetenv returns a null array for an unset variable and an empty one for a variable set
        // to nothing, so each state is put back as it was.
        if (savedRuntime_.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", savedRuntime_);
    }
    QTemporaryDir scratch_;
    QByteArray savedRuntime_;
};

TEST_F(SingleInstanceTest, SecondInstanceAsksTheFirstToReopen) {
    if (qEnvironmentVariableIsSet(CHILD_VARIABLE)) GTEST_SKIP();
    const QString name = uniqueName();
    SingleInstance first(name);
    int reopens = 0;
    QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopens; });
    ASSERT_TRUE(first.becomePrimary());

    SingleInstance second(name);
    EXPECT_FALSE(second.becomePrimary());
    EXPECT_TRUE(waitFor(reopens, 1));

    SingleInstance third(name);
    EXPECT_FALSE(third.becomePrimary());
    EXPECT_TRUE(waitFor(reopens, 2));
}

TEST_F(SingleInstanceTest, TheNextLaunchAfterTheFirstQuitsIsPrimary) {
    if (qEnvironmentVariableIsSet(CHILD_VARIABLE)) GTEST_SKIP();
    const QString name = uniqueName();
    {
        // The block destroys the first instance before the next one tries the same name.
        SingleInstance first(name);
        ASSERT_TRUE(first.becomePrimary());
    }
    SingleInstance next(name);
    EXPECT_TRUE(next.becomePrimary());
}

TEST_F(SingleInstanceTest, StaleSocketOfACrashedRunIsReplaced) {
    if (qEnvironmentVariableIsSet(CHILD_VARIABLE)) GTEST_SKIP();
    const QString name = uniqueName();
    const auto folder = privateTempFolder();
    ASSERT_TRUE(folder);
    leaveStaleSocket(*folder + QLatin1Char('/') + name);

    SingleInstance first(name);
    int reopens = 0;
    QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopens; });
    ASSERT_TRUE(first.becomePrimary());
    SingleInstance second(name);
    EXPECT_FALSE(second.becomePrimary());
    EXPECT_TRUE(waitFor(reopens, 1));
}

// Also where our usual name in the system temp is taken and no runtime folder is set:
// the second run must find the first's socket in the same stand-in folder.
TEST_F(SingleInstanceTest, AnotherProcessIsTurnedAway) {
    if (qEnvironmentVariableIsSet(CHILD_VARIABLE)) {
        // _exit ends the child at once, so its status carries this answer rather than the test
        // runner's own result.
        SingleInstance instance(qEnvironmentVariable(CHILD_VARIABLE));
        // 0: turned away (another instance runs); 1: became the primary.
        _exit(instance.becomePrimary() ? 1 : 0);
    }
    const QByteArray savedTmp = qgetenv("TMPDIR");
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    // A failed ASSERT returns from the test early, and the guard still restores both variables.
    // XDG_RUNTIME_DIR is left to TearDown.
    const auto restore = qScopeGuard([&] {
        for (const auto& [name, value] :
             {std::pair{"TMPDIR", savedTmp}, std::pair{"XDG_CACHE_HOME", savedCache}}) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    });

    for (const bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "in the runtime folder" : "the usual name in the system temp taken");
        if (!runtimeFolder) {
            qunsetenv("XDG_RUNTIME_DIR");
            qputenv("TMPDIR", QFile::encodeName(scratch_.path()));
            qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch_.path() + QStringLiteral("/cache")));
            const QString usual = scratch_.path() + QStringLiteral("/caselume-") + QString::number(geteuid());
            // A symbolic link occupies the usual name, so something exists there that is not a
            // plain folder. For user 1000 the name is caselume-1000.
            ASSERT_TRUE(QFile::link(scratch_.path(), usual));
        }
        const QString name = uniqueName();
        SingleInstance first(name);
        int reopens = 0;
        QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopens; });
        ASSERT_TRUE(first.becomePrimary());

        QProcess child;
        // Read inside the loop, after the changes above, so the child sees the same folder
        // settings as this process in each round.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(CHILD_VARIABLE), name);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SingleInstanceTest.AnotherProcessIsTurnedAway")});
        ASSERT_TRUE(child.waitForStarted());
        QDeadlineTimer deadline(10000);
        // The first instance lives on this thread, so its events must be handled while the child
        // runs. Waiting in slices of 5 ms between rounds of events does that, where one long wait
        // would block them.
        while (child.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            child.waitForFinished(5);
        }
        // An exit code means something only after a normal exit, so a crash is checked for
        // separately.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << "turned away";
        // The child may be gone before its request has been handled here, so the count is waited
        // for.
        EXPECT_TRUE(waitFor(reopens, 1));
    }
}

} // namespace
