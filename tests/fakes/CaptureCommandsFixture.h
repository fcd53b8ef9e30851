#pragma once
// The shell's controller with the capture commands' panels, alerts and file browser in
// the test's hands, a save folder and a screenshot folder of its own.
#include "fakes/ShellFixture.h"

#include <deque>

class CaptureCommandsFixture : public ShellFixture {
  protected:
    struct Alert {
        QString title;
        QString text;
        QStringList buttons;    // empty for the single-button warning
        QString labelWhenShown; // the bar's status line while the alert is up
    };

    // What the panels answer, one entry per panel shown; cancelled when empty.
    std::deque<QStringList> chosenFiles;
    std::deque<QString> chosenFolders;
    int panelsShown = 0;
    // Which button each alert presses (its index); "OK" (1) when empty.
    std::deque<int> alertAnswers;
    // Every alert with buttons and every warning, in order.
    std::vector<Alert> alerts;
    std::vector<QString> revealed;

    QString screenshotsFolder = dir.filePath(QStringLiteral("Pictures/Screenshots"));
    QString saveFolder = dir.filePath(QStringLiteral("Saved"));

    void SetUp() override {
        QDir().mkpath(screenshotsFolder);
        settings.setText(QStringLiteral("lastSaveDirectory"), saveFolder);
    }

    void preparePlatform(Platform& platform) override {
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
    }
};
