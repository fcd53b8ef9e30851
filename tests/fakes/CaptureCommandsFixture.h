#pragma once
// A controller started up like the app, with the capture commands' platform in the
// test's hands: a window list it fills, open panels and alerts that answer at once,
// the file browser it records, and screenshot folders of its own.
#include "fakes/FakeGlobalHotKey.h"
#include "fakes/FakeWindowList.h"
#include "platform/Settings.h"
#include "shell/AppDelegate.h"
#include "shell/OverlayWindow.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

class CaptureCommandsFixture : public ::testing::Test {
  protected:
    struct Alert {
        QString title;
        QString text;
        QStringList buttons;    // empty for the single-button warning
        QString labelWhenShown; // the bar's status line while the alert is up
    };

    QTemporaryDir dir;
    std::unique_ptr<Settings> store =
        std::make_unique<Settings>(dir.filePath(QStringLiteral("Caselume.conf")));
    Settings& settings = *store;
    FakeWindowList* windowList = nullptr;

    // What the panels answer, one entry per panel shown; cancelled when empty.
    std::deque<QStringList> chosenFiles;
    std::deque<QString> chosenFolders;
    int panelsShown = 0;
    // Which button each alert presses (its index); "OK" (1) when empty.
    std::deque<int> alertAnswers;
    std::vector<Alert> alerts;
    std::vector<QString> revealed;

    QString screenshotsFolder = dir.filePath(QStringLiteral("Pictures/Screenshots"));
    QString saveFolder = dir.filePath(QStringLiteral("Saved"));
    std::unique_ptr<AppDelegate> delegate;

    AppDelegate& start() {
        QDir().mkpath(screenshotsFolder);
        if (!settings.contains(QStringLiteral("lastSaveDirectory")))
            settings.setText(QStringLiteral("lastSaveDirectory"), saveFolder);
        Platform platform;
        platform.settings = std::move(store);
        platform.hotKey = std::make_unique<FakeGlobalHotKey>();
        auto windows = std::make_unique<FakeWindowList>();
        windowList = windows.get();
        platform.windowList = std::move(windows);
        platform.applicationDirPath = dir.filePath(QStringLiteral("app"));
        QDir().mkpath(platform.applicationDirPath);
        platform.picturesPath = dir.filePath(QStringLiteral("Pictures"));
        platform.screenshotFolders = {{screenshotsFolder, false}};
        platform.revealInFolder = [this](const QString& path) { revealed.push_back(path); };
        platform.chooseFiles = [this](const QString&, const QString&, const QString&) {
            ++panelsShown;
            if (chosenFiles.empty()) return QStringList();
            const QStringList files = chosenFiles.front();
            chosenFiles.pop_front();
            return files;
        };
        platform.chooseFolder = [this](const QString&, const QString&) -> std::optional<QString> {
            ++panelsShown;
            if (chosenFolders.empty()) return std::nullopt;
            const QString folder = chosenFolders.front();
            chosenFolders.pop_front();
            return folder;
        };
        platform.alertWithButtons = [this](const QString& title, const QString& text,
                                           const QStringList& buttons) {
            alerts.push_back({title, text, buttons, label()});
            if (alertAnswers.empty()) return 1;
            const int answer = alertAnswers.front();
            alertAnswers.pop_front();
            return answer;
        };
        platform.showWarning = [this](const QString& title, const QString& text) {
            alerts.push_back({title, text, {}, label()});
        };
        delegate = std::make_unique<AppDelegate>(std::move(platform));
        delegate->applicationDidFinishLaunching();
        return *delegate;
    }

    QString label() const {
        return delegate && delegate->sizeLabel ? delegate->sizeLabel->text() : QString();
    }
};
