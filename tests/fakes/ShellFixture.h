#pragma once
// A controller on a temporary settings file with a fake hot key, started up like the
// app: menu, hot key, frame window.
#include "fakes/FakeGlobalHotKey.h"
#include "platform/Settings.h"
#include "shell/AppDelegate.h"
#include "shell/OverlayWindow.h"
#include "shell/PhoneView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace shellfixture {

// Points XDG_RUNTIME_DIR, and so the private temporary folder, at `path`.
inline QString useRuntimeDir(const QString& path) {
    QDir().mkpath(path);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
    return path;
}

} // namespace shellfixture

class ShellFixture : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    // The private temporary folder ($XDG_RUNTIME_DIR/caselume) of this test, so start-up
    // and the capture files never touch the user's own.
    QString runtimeDir = shellfixture::useRuntimeDir(dir.filePath(QStringLiteral("runtime")));
    std::unique_ptr<Settings> store =
        std::make_unique<Settings>(dir.filePath(QStringLiteral("Caselume.conf")));
    Settings& settings = *store;
    FakeGlobalHotKey* hotKey = nullptr;
    std::vector<QUrl> openedUrls;
    std::unique_ptr<AppDelegate> delegate;

    // Builds the controller over the settings as they stand now.
    AppDelegate& makeDelegate() {
        Platform platform;
        platform.settings = std::move(store);
        auto fake = std::make_unique<FakeGlobalHotKey>();
        hotKey = fake.get();
        platform.hotKey = std::move(fake);
        platform.openUrl = [this](const QUrl& url) { openedUrls.push_back(url); };
        platform.applicationDirPath = dir.filePath(QStringLiteral("app"));
        QDir().mkpath(platform.applicationDirPath);
        platform.picturesPath = dir.filePath(QStringLiteral("Pictures"));
        delegate = std::make_unique<AppDelegate>(std::move(platform));
        return *delegate;
    }

    AppDelegate& start() {
        AppDelegate& app = delegate ? *delegate : makeDelegate();
        app.applicationDidFinishLaunching();
        return app;
    }

    Settings& storedSettings() { return delegate ? delegate->settings() : settings; }

    QString label() const { return delegate->sizeLabel->text(); }

    // The application menu's item with this title, searched through the submenus.
    QAction* menuItem(const QString& title) const { return find(delegate->applicationMenu(), title); }

  private:
    static QAction* find(QMenu* menu, const QString& title) {
        for (QAction* item : menu->actions()) {
            if (item->text() == title) return item;
            if (item->menu())
                if (QAction* inner = find(item->menu(), title)) return inner;
        }
        return nullptr;
    }
};
