#pragma once
// The shell's controller with the capture commands' panels, alerts and file browser in
// the test's hands, a save folder and a screenshot folder of its own.
#include "shell/ShellFixture.h"

class CaptureCommandsFixture : public ShellFixture {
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

    QString screenshotsFolder = dir.filePath(QStringLiteral("Pictures/Screenshots"));
    QString saveFolder = dir.filePath(QStringLiteral("Saved"));

    void SetUp() override {
        QDir().mkpath(screenshotsFolder);
        settings.setText(QStringLiteral("lastSaveDirectory"), saveFolder);
    }

    void preparePlatform(Platform& platform) override {
        platform.screenshotFolders = {{screenshotsFolder, false}};
        platform.releaseFreedMemory = [this] { ++memoryReleases; };
        panels.whileAlert = [this](const QString& title, const QString& text, const QStringList& buttons) {
            alerts.push_back({title, text, buttons, label()});
        };
    }
};
