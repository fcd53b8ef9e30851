// Our panels and alerts on a real X server (Xvfb + openbox): each stands above the
// floating frame, which itself stays above other windows.
#include "platform/Panels.h"
#include "platform/SystemPlatform.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The client windows from bottom to top, as the window manager stacks them.
QList<quint64> stacking() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    xprop.waitForFinished(5000);
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput());
    QList<quint64> ids;
    for (const QString& part : out.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << part.trimmed().toULongLong(nullptr, 16);
    return ids;
}

class PanelsAboveFrame : public ::testing::Test {
  protected:
    QWidget frame{nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint};
    std::unique_ptr<Panels> panels = createSystemPanels();

    void SetUp() override {
        frame.setGeometry(200, 100, 700, 700);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        QTest::qWait(200);
    }

    // Runs `show` (which blocks while its panel is up); while the panel is up, finds
    // where it stands against the frame, then closes it. Whether it stood above.
    bool standsAbove(const std::function<void()>& show) {
        bool above = false;
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) return;
            const QList<quint64> order = stacking();
            const qsizetype panelAt = order.indexOf(quint64(modal->winId()));
            const qsizetype frameAt = order.indexOf(quint64(frame.winId()));
            if (panelAt < 0 || frameAt < 0) return;
            // Give the window manager a moment to settle the stacking after the map.
            if (!seen) {
                seen = true;
                return;
            }
            above = panelAt > frameAt;
            poll.stop();
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        });
        poll.start(100);
        QTimer::singleShot(8000, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        show();
        return above;
    }
};

TEST_F(PanelsAboveFrame, AlertsAndPanelsStandAboveTheFrame) {
    EXPECT_TRUE(standsAbove([&] { panels->warning(QStringLiteral("Import failed"), QStringLiteral("x")); }))
        << "warning";
    EXPECT_TRUE(standsAbove([&] { panels->alert(QStringLiteral("Done"), QStringLiteral("x"), {"OK"}); }))
        << "alert";
    EXPECT_TRUE(standsAbove([&] { panels->chooseFiles(QStringLiteral("Import"), QStringLiteral("Import"), {}); }))
        << "open panel";
    EXPECT_TRUE(standsAbove([&] { panels->chooseFolder(QStringLiteral("Batch"), QStringLiteral("Frame")); }))
        << "folder panel";
    EXPECT_TRUE(standsAbove([&] { panels->chooseSaveFile(QStringLiteral("Save"), QDir::tempPath(), "a.png"); }))
        << "save panel";
}

} // namespace
