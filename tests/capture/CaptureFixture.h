#pragma once
// The capture features as the application builds them, on the feature context over
// fakes, with the capture commands' panels, alerts and file browser in the test's hands,
// a save folder and a screenshot folder of their own. Each feature is made on first use.
#include "capture/CaptureRoad.h"
#include "capture/ContentFitting.h"
#include "capture/FramingRuns.h"
#include "capture/PreviewSession.h"
#include "capture/ScreenshotWatchControl.h"
#include "core/CommandTable.h"
#include "fakes/FeatureFixture.h"

#include <QAction>
#include <QDir>

#include <memory>
#include <vector>

class CaptureFixture : public FeatureFixture {
  protected:
    struct Alert {
        QString title;
        QString text;
        QStringList buttons;    // empty for the single-button warning
        QString labelWhenShown; // the bar's status line while the alert is up
    };

    // Every alert with buttons and every warning, in order.
    std::vector<Alert> alerts;
    // How often the freed heap memory was handed back to the system.
    int memoryReleases = 0;

    // The rows the features registered, as the application menu is built from them.
    CommandTable commands;

    QString screenshotsFolder = dir.filePath(QStringLiteral("Pictures/Screenshots"));
    QString saveFolder = dir.filePath(QStringLiteral("Saved"));

    CaptureFixture() {
        QDir().mkpath(screenshotsFolder);
        settings.setText(QStringLiteral("lastSaveDirectory"), saveFolder);
        platform.screenshotFolders = {{screenshotsFolder, false}};
        platform.releaseFreedMemory = [this] { ++memoryReleases; };
        auto warn = panels.whileAlert;
        panels.whileAlert = [this, warn](const QString& title, const QString& text,
                                         const QStringList& buttons) {
            alerts.push_back({title, text, buttons, label()});
            warn(title, text, buttons);
        };
    }

    PreviewSession& preview() {
        if (!preview_) {
            preview_ = std::make_unique<PreviewSession>(context());
            sourceInUse = [this] { return preview_->sourceInUse(); };
        }
        return *preview_;
    }
    CaptureRoad& captureRoad() {
        if (!captureRoad_) captureRoad_ = std::make_unique<CaptureRoad>(context(), preview());
        return *captureRoad_;
    }
    ContentFitting& contentFitting() {
        if (!contentFitting_) contentFitting_ = std::make_unique<ContentFitting>(context());
        return *contentFitting_;
    }
    ScreenshotWatchControl& screenshotWatch() {
        if (!screenshotWatch_)
            screenshotWatch_ = std::make_unique<ScreenshotWatchControl>(context(), preview());
        return *screenshotWatch_;
    }
    FramingRuns& framingRuns() {
        if (!framingRuns_) framingRuns_ = std::make_unique<FramingRuns>(context());
        return *framingRuns_;
    }

    // The menu item of a registered row as the application menu makes it: its title and
    // check mark, kept where the feature keeps it, its handler run on trigger. Null for a
    // row nobody registered.
    QAction* menuItem(MenuRow row) {
        const MenuCommand* command = commands.command(row);
        if (!command || !command->handler) return nullptr;
        auto* item = new QAction(command->title, &menuItems_);
        QObject::connect(item, &QAction::triggered, item,
                         [handler = command->handler, item] { handler(item); });
        item->setCheckable(command->checkable);
        item->setChecked(command->checkable && command->checked);
        if (command->keptIn) *command->keptIn = item;
        return item;
    }

    // Runs a registered row's command as its menu item does, with no item to hand it.
    void runCommand(MenuRow row) {
        const MenuCommand* command = commands.command(row);
        ASSERT_TRUE(command && command->handler);
        command->handler(nullptr);
    }

    // The features go before the context they were built with.
    void TearDown() override {
        framingRuns_.reset();
        screenshotWatch_.reset();
        contentFitting_.reset();
        captureRoad_.reset();
        preview_.reset();
        sourceInUse = {};
    }

  private:
    QObject menuItems_;
    std::unique_ptr<PreviewSession> preview_;
    std::unique_ptr<CaptureRoad> captureRoad_;
    std::unique_ptr<ContentFitting> contentFitting_;
    std::unique_ptr<ScreenshotWatchControl> screenshotWatch_;
    std::unique_ptr<FramingRuns> framingRuns_;
};
