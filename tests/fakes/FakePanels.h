#pragma once
// Panels and alerts that answer at once from a script the test owns, and record what
// they were asked. The script outlives the fake, so a test can fill it before the
// controller exists and read it after the controller has gone.
#include "platform/Panels.h"

#include <QFileInfo>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct PanelsScript {
    // What the panels answer, one entry per panel shown; cancelled when empty. A one-file
    // panel answers the first file of its entry.
    std::deque<QStringList> chosenFiles;
    std::deque<QString> chosenFolders;
    std::deque<QString> savedFiles;
    std::deque<QString> newFolders;
    // Which button each alert presses (its index); "OK" (1) when empty.
    std::deque<int> alertAnswers;
    int panelsShown = 0;
    // The titles of the file panels shown, in order, and what each let the user pick.
    QStringList panelTitles;
    enum class Kind { oneFile, severalFiles, folder, saveFile, newFolder };
    std::vector<Kind> panelKinds;
    // The folder each save panel started in, and whether it existed as the panel opened.
    std::vector<std::pair<QString, bool>> startFolders;
    // The name each save panel proposed.
    QStringList proposedNames;
    // Runs while an alert (its buttons given) or a warning (no buttons) is up.
    std::function<void(const QString& title, const QString& text, const QStringList& buttons)> whileAlert;
};

class FakePanels : public Panels {
  public:
    explicit FakePanels(PanelsScript& script)
        : script_(script) {}

    QStringList chooseFiles(const QString& title, const QString&, const QString&) override {
        shown(title, PanelsScript::Kind::severalFiles);
        return next(script_.chosenFiles).value_or(QStringList());
    }
    std::optional<QString> chooseFile(const QString& title, const QString&, const QString&) override {
        shown(title, PanelsScript::Kind::oneFile);
        const QStringList files = next(script_.chosenFiles).value_or(QStringList());
        if (files.isEmpty()) return std::nullopt;
        return files.constFirst();
    }
    std::optional<QString> chooseFolder(const QString& title, const QString&) override {
        shown(title, PanelsScript::Kind::folder);
        return next(script_.chosenFolders);
    }
    std::optional<QString> chooseSaveFile(const QString& title, const QString& folder,
                                          const QString& fileName) override {
        shown(title, PanelsScript::Kind::saveFile, folder);
        script_.proposedNames.append(fileName);
        return next(script_.savedFiles);
    }
    std::optional<QString> chooseNewFolder(const QString& title, const QString& folder,
                                           const QString& name) override {
        shown(title, PanelsScript::Kind::newFolder, folder);
        script_.proposedNames.append(name);
        return next(script_.newFolders);
    }
    int alert(const QString& title, const QString& text, const QStringList& buttons) override {
        if (script_.whileAlert) script_.whileAlert(title, text, buttons);
        return next(script_.alertAnswers).value_or(1);
    }
    void warning(const QString& title, const QString& text) override {
        if (script_.whileAlert) script_.whileAlert(title, text, {});
    }

  private:
    void shown(const QString& title, PanelsScript::Kind kind) {
        ++script_.panelsShown;
        script_.panelTitles.append(title);
        script_.panelKinds.push_back(kind);
    }
    void shown(const QString& title, PanelsScript::Kind kind, const QString& startFolder) {
        shown(title, kind);
        script_.startFolders.emplace_back(startFolder, QFileInfo(startFolder).isDir());
    }
    template <class T> static std::optional<T> next(std::deque<T>& answers) {
        if (answers.empty()) return std::nullopt;
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }

    PanelsScript& script_;
};
