#pragma once
// What the motion features' tests build them with: the feature context over fakes, clocks
// the test sets, recorders that record nothing, and the menu items of the rows a feature
// registers, made as the application menu makes them.
#include "core/CommandTable.h"
#include "fakes/FakeVideoRecorder.h"
#include "fakes/FeatureFixture.h"
#include "motion/MotionClock.h"

#include <QAction>
#include <QTest>

#include <chrono>
#include <memory>
#include <vector>

// Wall time that stands still unless `step` moves it on after each reading, and UUIDs
// "1BCDEF01-…", "2BCDEF01-…" and so on.
class FakeMotionClock : public MotionClock {
  public:
    QDateTime wallClock = QDateTime(QDate(2025, 5, 6), QTime(14, 7, 8));
    std::chrono::seconds step{0};
    std::chrono::steady_clock::time_point steady{};
    int uuids = 0;

    QDateTime now() override {
        const QDateTime read = wallClock;
        wallClock = wallClock.addSecs(step.count());
        return read;
    }
    std::chrono::steady_clock::time_point steadyNow() override { return steady; }
    QString uuid() override { return QStringLiteral("%1BCDEF01-2345-6789-ABCD-EF0123456789").arg(++uuids); }
};

class MotionFixture : public FeatureFixture {
  protected:
    // Lets the queued calls of completions and callbacks run.
    static void settle() { QTest::qWait(20); }

    // The item of a row registered in `commands`, made as the application menu makes it.
    QAction* menuItem(MenuRow row) {
        const MenuCommand* command = commands.command(row);
        if (!command) return nullptr;
        auto item = std::make_unique<QAction>(command->title);
        QAction* raw = item.get();
        QObject::connect(raw, &QAction::triggered, raw, [handler = command->handler, raw] { handler(raw); });
        raw->setCheckable(command->checkable);
        raw->setChecked(command->checkable && command->checked);
        if (command->keptIn) *command->keptIn = raw;
        items_.push_back(std::move(item));
        return raw;
    }

    // The recorded history's paths, newest first.
    QStringList historyPaths() const {
        QStringList paths;
        for (const CaptureRecord& record : captureRecords.history())
            paths << record.path;
        return paths;
    }

    FakeMotionClock clock;
    FakeVideoRecorderFactory recorders;
    CommandTable commands;

  private:
    std::vector<std::unique_ptr<QAction>> items_;
};
