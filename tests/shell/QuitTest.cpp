// Quit as main.cpp runs it: the event loop ends, the quit deadline is armed, and the
// controller's teardown has to end before it.
#include "core/BackgroundWork.h"
#include "shell/ShellFixture.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <cstdlib>

namespace {

class QuitDeathTest : public ShellFixture {};

// A text recognition outlasts the deadline unless the quit gives it up: the process must
// leave by its normal road (status 0), not by the deadline's (status 7).
TEST_F(QuitDeathTest, QuitDuringRebuildIndexEndsTheReadsAndExitsNormally) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int status = 1;
            {
                QuitDeadline deadline;
                AppDelegate& app = makeDelegate();
                recognizer->setReadsLastUntilStopped(true);
                start();
                for (const char* name : {"a.png", "b.png", "c.png"}) {
                    QImage image(40, 40, QImage::Format_RGB32);
                    image.fill(Qt::white);
                    const QString file = dir.filePath(QString::fromLatin1(name));
                    image.save(file, "PNG");
                    app.captureRecords().recordHistory(file);
                }
                menuItem(QStringLiteral("Rebuild Text Index…"))->trigger();
                if (!QTest::qWaitFor([&] { return recognizer->calls() > 0; }, 10000)) std::exit(2);

                QTimer::singleShot(0, &app, [&app] { app.quitApplication(); });
                status = QApplication::exec();
                deadline.arm(7);
                delegate.reset();
            }
            std::exit(status);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
