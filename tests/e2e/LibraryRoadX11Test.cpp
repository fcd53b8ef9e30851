// The library on a real X server (Xvfb + openbox): a test pattern captured through the
// controller with the real helper and saved, then every export run from the menu with
// the save panel off, the history window over what they wrote, and the text search
// finding the capture by the word it shows (Tesseract).
#include "TestSupport.h"
#include "core/CaptureRecords.h"
#include "e2e/RealRoadFixture.h"
#include "fakes/FakeDesktop.h"
#include "fakes/FakeGlobalHotKey.h"
#include "fakes/FakePanels.h"
#include "fakes/FakeSound.h"
#include "fakes/TestWindows.h"
#include "library/AppStoreSet.h"
#include "library/HistoryWindow.h"
#include "library/SearchWindow.h"
#include "library/SessionStory.h"
#include "platform/ScreenAccess.h"
#include "platform/ScreenGrabber.h"
#include "platform/Settings.h"
#include "platform/TesseractTextRecognizer.h"
#include "platform/TextRecognitionPool.h"
#include "platform/WindowList.h"
#include "shell/AppDelegate.h"
#include "shell/OverlayWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

class LibraryRoadX11 : public RealRoadFixture {
  protected:
    DesktopRecord desktop;

    void preparePlatform(Platform& platform) override {
        platform.desktop = std::make_unique<FakeDesktop>(desktop);
    }
    AppDelegate& start() { return RealRoadFixture::start(std::make_unique<TesseractTextRecognizer>()); }

    QAction* menuItem(const QString& title) const {
        for (QAction* item : delegate->applicationMenu()->actions())
            if (item->text() == title) return item;
        return nullptr;
    }

    void run(const QString& title) {
        QAction* item = menuItem(title);
        ASSERT_TRUE(item) << title.toStdString();
        ASSERT_TRUE(item->isEnabled()) << title.toStdString();
        item->trigger();
    }

    QStringList historyPaths() const {
        QStringList paths;
        for (const CaptureRecord& record : captureHistory(delegate->settings()))
            paths << record.path;
        return paths;
    }

    // The files in the output folder whose names start with `prefix`, sorted.
    QStringList outputs(const QString& prefix) const {
        QStringList found;
        for (const QString& name : QDir(outputFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            if (name.startsWith(prefix)) found << QDir(outputFolder()).filePath(name);
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_F(LibraryRoadX11, ACapturedPatternGoesThroughEveryExportTheHistoryAndTheSearch) {
    TestPattern pattern;
    pattern.setGeometry(560, 90, 800, 900);
    pattern.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pattern));
    AppDelegate& app = start();
    ASSERT_TRUE(showsFrameOver(pattern));

    // Capture and save through the controller.
    app.captureRoad().capture();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !app.captureRoad().grabPending() && app.preview().previewWindow(); }, 20000))
        << app.frame().sizeLabel()->text().toStdString();
    app.preview().savePreview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.preview().previewWindow(); }, 5000));
    ASSERT_TRUE(app.lastCapture().lastOutputURL && app.lastCapture().lastSourceURL);
    const QString saved = *app.lastCapture().lastOutputURL;
    ASSERT_EQ(historyPaths(), QStringList{saved});

    // The App Store set: a new folder of three slides of their sizes, each recorded.
    run(QStringLiteral("Export App Store Set…"));
    EXPECT_EQ(app.frame().sizeLabel()->text(), QStringLiteral("App Store Set saved — 3 slides ✓"));
    const QStringList sets = outputs(QStringLiteral("App Store Set "));
    ASSERT_EQ(sets.size(), 1);
    for (const AppStoreSlide& slide : appStoreSlides()) {
        const QString path = QDir(sets.front()).filePath(slide.name + QStringLiteral(".png"));
        EXPECT_EQ(QImage(path).size(), QSize(slide.width, slide.height)) << path.toStdString();
        EXPECT_TRUE(historyPaths().contains(path)) << path.toStdString();
    }
    EXPECT_EQ(desktop.revealed.back(), sets.front());

    // The stage and the tilted frame, the tilt twice in a row: both survive.
    run(QStringLiteral("Multi-Phone Stage…"));
    const QStringList stages = outputs(QStringLiteral("Multi-Phone Stage "));
    ASSERT_EQ(stages.size(), 1);
    EXPECT_FALSE(QImage(stages.front()).isNull());
    EXPECT_EQ(app.lastCapture().lastOutputURL, stages.front());

    run(QStringLiteral("Export Tilted Frame…"));
    run(QStringLiteral("Export Tilted Frame…"));
    const QStringList tilts = outputs(QStringLiteral("Tilted Frame "));
    ASSERT_GE(tilts.size(), 2);
    for (const QString& tilt : tilts) {
        EXPECT_FALSE(QImage(tilt).isNull()) << tilt.toStdString();
        EXPECT_TRUE(historyPaths().contains(tilt));
    }

    // The story takes the capture alone: composites of earlier captures stay out.
    run(QStringLiteral("Export Session Story…"));
    const QStringList stories = outputs(QStringLiteral("Session Story "));
    ASSERT_EQ(stories.size(), 1);
    EXPECT_EQ(app.frame().sizeLabel()->text(), QStringLiteral("Session Story saved — 1 shots ✓"));
    const QImage story(stories.front());
    EXPECT_EQ(story.width(), STORY_WIDTH);
    EXPECT_EQ(historyPaths().front(), stories.front());
    EXPECT_EQ(historyPaths().size(), 1 + 3 + 1 + tilts.size() + 1);
    EXPECT_EQ(desktop.revealed.back(), stories.front());

    // The history window lists every record, thumbnails and all.
    run(QStringLiteral("Capture History…"));
    ASSERT_TRUE(app.library().history().historyWindow());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(app.library().history().historyWindow()));
    EXPECT_EQ(app.library().history().historyWindow()->rowCount(), historyPaths().size());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return app.library().history().historyWindow()->pendingThumbnails() == 0; }, 10000));

    // The search finds the capture by the word the pattern shows.
    recognitionPool->waitForDone();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.captureRecords().ocrTextIndex().contains(saved); }, 10000));
    run(QStringLiteral("Search Captures by Text…"));
    SearchWindow* search = app.library().search().ocrSearchWindow();
    ASSERT_TRUE(search);
    search->queryField()->setText(QStringLiteral("caselume"));
    QTest::keyClick(search->queryField(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.library().search().isSearching(); }, 10000));
    EXPECT_TRUE(app.library().search().ocrSearchPaths().contains(saved));
}

} // namespace
