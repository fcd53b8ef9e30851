/*
 * Runs the four composite exports over a temporary folder with faked panels, desktop and frame
 * window, and checks what they leave behind. A test prepares the last capture, the style, the
 * settings or the history, calls an export, then reads back the event log, the stored history and
 * the written images. The log and the panel requests pile up across calls, so tests that export
 * more than once clear the log between rounds to compare it exactly. One slide-writing test skips
 * the fixture and compares files pixel by pixel with slides drawn whole.
 */
#include "library/CompositeExports.h"

#include "TestSupport.h"

#include "core/OutputNames.h"
#include "library/AppStoreSet.h"
#include "library/LibraryFixture.h"
#include "library/MultiPhoneStage.h"
#include "library/SessionStory.h"
#include "platform/ImageFile.h"

#include <QDirIterator>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Compared for equality with the flashed text, so a change of wording or punctuation in the export
// must be repeated here.
const QString NO_RAW_SOURCE = QStringLiteral("Re-capture or import first — no raw source");

// The exports object is a member, built before SetUp runs and before a test changes the capture,
// style or settings. The tests therefore rely on it reading those through the context when an
// export is called, not when it is constructed.
class CompositeExportsTest : public LibraryFixture {
  protected:
    void SetUp() override {
        // One flat colour lets a test recognise the source by a single pixel once it has been
        // scaled into a phone.
        lastCapture.lastSourceURL =
            writeImage(QStringLiteral("tmp/source.png"), 390, 844, QColor(230, 30, 30));
    }

    // Uses the same fixed moment the exports are given, so the expected name is known exactly.
    // Without a suffix it names a set's folder, with ".png" a single file.
    QString stamped(const QString& prefix, const QString& suffix = {}) const {
        return out + QLatin1Char('/') + prefix + outputDateStamp(now) + suffix;
    }

    // Everything that came before the closing message is the refit (the live style handed
    // back to the style controls), when it came.
    void expectRefitThenFlash(const QString& message) const {
        // The whole list is compared: one refit, then one message, and nothing else. A "front"
        // event from a save panel would fail it too.
        EXPECT_EQ(frame.events, (QStringList{QStringLiteral("style"), QStringLiteral("flash:") + message}));
    }

    // The save folder while none is stored.
    const QString out = defaultFolder();
    CompositeExports exports{context(), now};
};

// A source that was never set and one whose file has gone must end alike. Only messages may
// appear: a "style" event would mean an export had touched the live style before it checked the
// source.
TEST_F(CompositeExportsTest, WithoutARawSourceOnlyTheMessage) {
    const std::optional<QString> sources[] = {std::nullopt, path(QStringLiteral("vanished.png"))};
    for (const auto& source : sources) {
        lastCapture.lastSourceURL = source;
        // Without this the second round would find six messages instead of three.
        frame.events.clear();
        exports.exportAppStoreSet();
        exports.exportMultiPhoneStage();
        exports.exportTiltedFrame();
        EXPECT_EQ(frame.events, QStringList(3, QStringLiteral("flash:") + NO_RAW_SOURCE));
    }
    EXPECT_TRUE(storedHistory().empty());
    EXPECT_FALSE(QFileInfo::exists(out));
}

// The set is the one export here that writes several files, so it gets a folder, one history
// record per slide and a single reveal.
TEST_F(CompositeExportsTest, AppStoreSetWritesThreeSlidesIntoANewFolder) {
    // A recognisable earlier value, so that the check further down can tell "left alone" from
    // "never set".
    lastCapture.lastOutputURL = QStringLiteral("/earlier/output.png");
    exports.exportAppStoreSet();
    const QString folder = stamped(QStringLiteral("App Store Set "));
    expectRefitThenFlash(QStringLiteral("App Store Set saved — 3 slides ✓"));
    // Sorted by name, which is not the order in which the slides are recorded; the history checks
    // below show that order.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("6.5-inch.png"), QStringLiteral("6.7-inch.png"),
                           QStringLiteral("iPad.png")}));
    // The two arrays run in parallel: sizes[i] is the size of names[i].
    const QSize sizes[] = {{1290, 2796}, {1242, 2688}, {2048, 2732}};
    const QString names[] = {QStringLiteral("6.7-inch"), QStringLiteral("6.5-inch"), QStringLiteral("iPad")};
    // For the first slide, 1290 x 2796, the source's colour is looked for at column 645 and row
    // int(2796 * 0.43) = 1202, counted from the top.
    for (int i = 0; i < 3; ++i) {
        const auto slide = readImageFile(folder + QLatin1Char('/') + names[i] + QStringLiteral(".png"));
        // Stops the test here, since the lines below dereference the optional.
        ASSERT_TRUE(slide);
        EXPECT_EQ(slide->size(), sizes[i]);
        // The source's colour fills the middle of the phone; the corners are opaque backdrop.
        EXPECT_EQ(QColor(slide->pixel(slide->width() / 2, int(slide->height() * 0.43))), QColor(230, 30, 30));
        EXPECT_EQ(qAlpha(slide->pixel(0, 0)), 255);
    }
    const std::vector<CaptureRecord> history = storedHistory();
    ASSERT_EQ(history.size(), 3u);
    // The history is newest first, so the slide recorded last, the iPad one, heads it and the
    // 6.7-inch one comes third.
    EXPECT_EQ(history[0].path, folder + QStringLiteral("/iPad.png"));
    EXPECT_EQ(history[2].path, folder + QStringLiteral("/6.7-inch.png"));
    EXPECT_EQ(revealed(), QStringList{folder});
    // A set has no single output file, so it leaves this value alone, while the stage, the tilted
    // frame and the story each replace it.
    EXPECT_EQ(lastCapture.lastOutputURL, QStringLiteral("/earlier/output.png"));
    // What is remembered is the folder that holds the set, not the set's own folder; otherwise the
    // next set would be nested inside this one.
    EXPECT_EQ(storedSaveFolder(), out);

    // A second set in the same second gets a folder of its own; both stay in the history.
    frame.events.clear();
    // The clock stands still in these tests, so the same folder name comes up again and has to be
    // numbered.
    exports.exportAppStoreSet();
    EXPECT_EQ(revealed().last(), folder + QStringLiteral(" 2"));
    EXPECT_EQ(QDir(folder + QStringLiteral(" 2")).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(storedHistory().size(), 6u);
}

// The export must take back the folder it made once no slide could be written, and must neither
// reveal nor record anything.
TEST_F(CompositeExportsTest, ASetWithoutASingleSlideLeavesNoFolderOfItsOwn) {
    // A last save folder so deep that the set's folder can be made but no slide path
    // inside it fits the system's path limit: every slide fails.
    QString deep = dir.path();
    const QString stampedName = QStringLiteral("/App Store Set ") + outputDateStamp(now);
    // Each pass adds a slash and at most 200 letters, since file systems commonly limit one name
    // to 255 bytes. The subtraction does not count the slash, so the set's folder path ends at
    // 4080 or 4081 characters: with 150 left, a slash and 150 letters make 4081.
    while (deep.size() + stampedName.size() < 4080)
        deep += QLatin1Char('/') +
                QString(std::min<qsizetype>(200, 4080 - deep.size() - stampedName.size()), 'd');
    setLastSaveDirectory(settings, deep);
    exports.exportAppStoreSet();
    expectRefitThenFlash(QStringLiteral("App Store Set failed"));
    // The save folder itself was missing as well and stays once made; just the set's folder inside
    // it is removed.
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_FALSE(QFileInfo::exists(deep + stampedName));
    EXPECT_TRUE(desktop.revealed.empty());
    EXPECT_TRUE(storedHistory().empty());
}

// No answers are queued for the fake panels, so each request comes back as cancelled.
TEST_F(CompositeExportsTest, CancelledPanelsCreateNothingAndStillRefit) {
    setAskWhereToSave(true);
    exports.exportAppStoreSet();
    // The panel comes forward first. The refit still follows the cancel, so the frame window is
    // not left without its live style.
    EXPECT_EQ(frame.events, (QStringList{QStringLiteral("front"), QStringLiteral("style"),
                                         QStringLiteral("flash:Export cancelled")}));
    frame.events.clear();
    exports.exportMultiPhoneStage();
    // Drops the first event and compares the rest, which must again be the refit and the message.
    EXPECT_EQ(frame.events.mid(1),
              (QStringList{QStringLiteral("style"), QStringLiteral("flash:Export cancelled")}));
    frame.events.clear();
    exports.exportTiltedFrame();
    EXPECT_EQ(frame.events.mid(1),
              (QStringList{QStringLiteral("style"), QStringLiteral("flash:Export cancelled")}));
    frame.events.clear();
    // The story needs a picture in the history, or it would stop at its "No captures" message
    // before asking for a place to save.
    storeHistory({{*lastCapture.lastSourceURL, 1.0}});
    exports.exportSessionStory();
    // The story is made from history files and not from the live style, so there is no refit to
    // expect.
    EXPECT_EQ(frame.events, (QStringList{QStringLiteral("front"), QStringLiteral("flash:Export cancelled")}));

    // The requests are not cleared between the exports, so this counts one panel for each of the
    // four.
    EXPECT_EQ(panelRequests.size(), 4u);
    EXPECT_TRUE(panelRequests[0].isFolder);
    // Cancelling comes before any lasting change: no folder is made, no record is added to the one
    // stored above, and neither the last output nor the save folder is set.
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_EQ(storedHistory().size(), 1u);
    EXPECT_FALSE(lastCapture.lastOutputURL);
    EXPECT_FALSE(storedSaveFolder());
}

TEST_F(CompositeExportsTest, AFolderThatCannotBeMadeFailsEachExport) {
    // A plain file takes the folder's path, so making the folder must fail. The helper wants a
    // name relative to the temporary folder, hence the conversion.
    writeBytes(QDir(dir.path()).relativeFilePath(out), "a file where the folder should be");
    exports.exportAppStoreSet();
    expectRefitThenFlash(QStringLiteral("App Store Set failed"));
    frame.events.clear();
    exports.exportMultiPhoneStage();
    expectRefitThenFlash(QStringLiteral("Multi-Phone Stage failed"));
    frame.events.clear();
    exports.exportTiltedFrame();
    expectRefitThenFlash(QStringLiteral("Tilted Frame failed"));
    frame.events.clear();
    // Gives the story a usable picture, so that the missing folder is the reason it fails.
    storeHistory({{*lastCapture.lastSourceURL, 1.0}});
    exports.exportSessionStory();
    EXPECT_EQ(frame.events, QStringList{QStringLiteral("flash:Session Story failed")});
    // Still just the record stored above: a failed export adds none.
    EXPECT_EQ(storedHistory().size(), 1u);
    EXPECT_FALSE(lastCapture.lastOutputURL);
}

TEST_F(CompositeExportsTest, AnUnreadableRawSourceFailsTheRender) {
    // The file exists, so the export gets past the check for a raw source and fails when the
    // picture is read. That is why the message differs from the one for a vanished file.
    lastCapture.lastSourceURL = writeBytes(QStringLiteral("tmp/broken.png"), "not a picture");
    exports.exportTiltedFrame();
    expectRefitThenFlash(QStringLiteral("Tilted Frame failed"));
    // A render that fails must not leave an empty output folder behind.
    EXPECT_FALSE(QFileInfo::exists(out));
}

// A phone whose tilted canvas would pass the tallest image the exports make: the
// render succeeds, the canvas cannot be had, and the frame window is still refitted.
TEST_F(CompositeExportsTest, ATiltedCanvasTooTallStillRefits) {
    lastCapture.lastSourceURL = writeImage(QStringLiteral("tmp/tall.png"), 1000, 15500, QColor(30, 30, 230));
    exports.exportTiltedFrame();
    expectRefitThenFlash(QStringLiteral("Tilted Frame failed"));
    EXPECT_FALSE(lastCapture.lastOutputURL);
    EXPECT_TRUE(storedHistory().empty());
}

// Drawn and encoded in stripes on every core, the slides one after another on shared
// memory, each file holds its slide as drawn whole: no seam between stripes, no row out
// of place, nothing left over from the slide before.
TEST(WriteAppStoreSlides, EachFileIsTheSlideAsDrawnWhole) {
    QTemporaryDir dir;
    // The phone has transparent corners and smoothed edges, so the comparison also covers pixels
    // where it is blended with the backdrop.
    QImage phone(300, 620, QImage::Format_ARGB32_Premultiplied);
    phone.fill(Qt::transparent);
    {
        QPainter painter(&phone);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour changes both across and down, so a row or column in the wrong place shows as
        // a difference.
        QLinearGradient diagonal(0, 0, 300, 620);
        diagonal.setColorAt(0, QColor(255, 0, 120));
        diagonal.setColorAt(1, QColor(0, 200, 255));
        painter.setPen(Qt::NoPen);
        painter.setBrush(diagonal);
        painter.drawRoundedRect(QRectF(4, 4, 292, 612), 40, 40);
        // Translucent bars at rows 20, 43, 66 and so on to 595 add sharp horizontal edges, where a
        // shift of even one row gives a large error.
        for (int y = 20; y < 600; y += 23)
            painter.fillRect(QRectF(30, y, 240, 9), QColor(0, 0, 0, 140));
    }
    const BackdropColors colors{styleRGB(250, 200, 40), styleRGB(30, 30, 120)};
    // The flags are in the order of appStoreSlides(), which lets one index serve both below.
    const std::array<bool, 3> written = writeAppStoreSlides(phone, colors, dir.path());
    for (size_t i = 0; i < appStoreSlides().size(); ++i) {
        const AppStoreSlide& slide = appStoreSlides()[i];
        SCOPED_TRACE(slide.name.toStdString());
        EXPECT_TRUE(written[i]);
        const std::optional<QImage> file = readImageFile(dir.filePath(slide.name + QStringLiteral(".png")));
        // The reference is drawn in one piece from the same phone and colours, without going
        // through a file.
        const std::optional<QImage> whole = drawAppStoreSlide(slide, phone, colors);
        ASSERT_TRUE(file && whole);
        ASSERT_EQ(file->size(), whole->size());
        // Holds the largest difference found in any colour channel, and also how far the file
        // falls short of opaque: an alpha of 250 counts as 5.
        int worst = 0;
        for (int y = 0; y < file->height(); ++y) {
            // Reading a row as QRgb requires 32 bits per pixel in both images.
            const QRgb* got = reinterpret_cast<const QRgb*>(file->constScanLine(y));
            const QRgb* drawn = reinterpret_cast<const QRgb*>(whole->constScanLine(y));
            for (int x = 0; x < file->width(); ++x)
                worst = std::max({worst, std::abs(qRed(got[x]) - qRed(drawn[x])),
                                  std::abs(qGreen(got[x]) - qGreen(drawn[x])),
                                  std::abs(qBlue(got[x]) - qBlue(drawn[x])), 255 - qAlpha(got[x])});
        }
        // One level of 255 is allowed for rounding; a seam or leftover pixels from another slide
        // would exceed it.
        EXPECT_LE(worst, 1);
    }
}

TEST_F(CompositeExportsTest, MultiPhoneStageThreeModelsStyleUntouched) {
    // Model, backdrop and canvas are set to distinct values so that it shows if the stage takes
    // them over or changes them.
    style.model = ModelPreset::iphone16;
    style.backdrop = Backdrop::solidRed;
    style.canvas = CanvasSize::square;
    exports.exportMultiPhoneStage();
    const QString file = stamped(QStringLiteral("Multi-Phone Stage "), QStringLiteral(".png"));
    expectRefitThenFlash(QStringLiteral("Multi-Phone Stage saved ✓"));
    EXPECT_EQ(lastCapture.lastOutputURL, file);
    ASSERT_EQ(storedHistory().size(), 1u);
    EXPECT_EQ(storedHistory()[0].path, file);
    EXPECT_EQ(revealed(), QStringList{file});
    // The stage draws several models, yet the user's own choice must be back in place afterwards.
    EXPECT_EQ(style.model, ModelPreset::iphone16);

    const auto stage = readImageFile(file);
    ASSERT_TRUE(stage);
    // Never the user's red backdrop: the dark default at the top-left corner.
    EXPECT_NEAR(qRed(stage->pixel(1, 1)), 44, 2);
    EXPECT_NEAR(qBlue(stage->pixel(1, 1)), 60, 2);
}

TEST_F(CompositeExportsTest, TiltedFrameSavedOpaqueAndRecorded) {
    // With no backdrop chosen, the style supplies nothing to fill the canvas, so the export itself
    // must make it opaque.
    style.backdrop = Backdrop::none;
    exports.exportTiltedFrame();
    const QString file = stamped(QStringLiteral("Tilted Frame "), QStringLiteral(".png"));
    expectRefitThenFlash(QStringLiteral("Tilted Frame saved ✓"));
    EXPECT_EQ(lastCapture.lastOutputURL, file);
    EXPECT_EQ(storedHistory().front().path, file);
    const auto tilted = readImageFile(file);
    ASSERT_TRUE(tilted);
    // Samples a grid that starts at the corner instead of visiting every pixel, and stops at the
    // first one that is not opaque.
    for (int y = 0; y < tilted->height(); y += 53)
        for (int x = 0; x < tilted->width(); x += 47)
            ASSERT_EQ(qAlpha(tilted->pixel(x, y)), 255);
}

TEST_F(CompositeExportsTest, SessionStorySkipsMoviesGoneFilesAndEarlierComposites) {
    const QString a = writeImage(QStringLiteral("caps/a.png"), 600, 1000, Qt::blue);
    const QString b = writeImage(QStringLiteral("caps/b.png"), 1500, 900, Qt::green);
    // A movie's header, and a long file behind it that is never read whole.
    const QString movie = writeBytes(QStringLiteral("caps/Framed Video.mp4"), QByteArray("\0\0\0\x18"
                                                                                         "ftypmp42",
                                                                                         12) +
                                                                                  QByteArray(1 << 20, '\0'));
    // These three are valid images, so only their paths can rule them out. The first two carry the
    // export's name in the file name; the slide is plain "iPad.png" and carries it in its folder's
    // name.
    const QString stage = writeImage(QStringLiteral("caps/Multi-Phone Stage s.png"), 100, 100, Qt::red);
    const QString story = writeImage(QStringLiteral("caps/Session Story s.png"), 100, 100, Qt::red);
    const QString slide = writeImage(QStringLiteral("caps/App Store Set s/iPad.png"), 100, 100, Qt::red);
    // Seven records, newest first by their times; only a and b may be used, which gives the "2
    // shots" below.
    storeHistory({{movie, 9},
                  {stage, 8},
                  {a, 7},
                  {story, 6},
                  {path(QStringLiteral("gone.png")), 5},
                  {slide, 4},
                  {b, 0}});
    exports.exportSessionStory();
    const QString file = stamped(QStringLiteral("Session Story "), QStringLiteral(".png"));
    EXPECT_EQ(frame.events, QStringList{QStringLiteral("flash:Session Story saved — 2 shots ✓")});
    EXPECT_EQ(lastCapture.lastOutputURL, file);
    EXPECT_EQ(revealed(), QStringList{file});
    const auto image = readImageFile(file);
    ASSERT_TRUE(image);
    // The expected layout is computed from the two sizes in history order, so row 0 is a and row 1
    // is b.
    const StoryLayout layout = storyLayout({{600, 1000}, {1500, 900}});
    EXPECT_EQ(image->size(), QSize(1160, layout.height));
    const QPointF first = layout.rows[0].picture.center();
    const QPointF second = layout.rows[1].picture.center();
    // The layout measures y from the bottom and the image from the top: in a story 1000 high, a
    // centre at y 700 is found in row 300.
    EXPECT_EQ(QColor(image->pixel(int(first.x()), image->height() - int(first.y()))), QColor(Qt::blue));
    EXPECT_EQ(QColor(image->pixel(int(second.x()), image->height() - int(second.y()))), QColor(Qt::green));
}

TEST_F(CompositeExportsTest, SessionStoryEmptyOrTallerThanAnImageCanBe) {
    exports.exportSessionStory();
    EXPECT_EQ(frame.flashes, QStringList{QStringLiteral("No captures in history yet")});

    frame.flashes.clear();
    // Opening a named pipe for reading normally blocks until something writes to it, so the export
    // must pass it over without a plain open. The promptness check catches a hang.
    const testsupport::Fifo fifo(path(QStringLiteral("pipe.png")));
    ASSERT_TRUE(fifo.made());
    // Both entries exist but neither is a picture, so the answer is the same as for an empty
    // history.
    storeHistory({{writeBytes(QStringLiteral("notes.txt"), "text"), 1}, {fifo.path(), 0}});
    EXPECT_TRUE(testsupport::endsPromptly(fifo, [&] { exports.exportSessionStory(); }));
    EXPECT_EQ(frame.flashes, QStringList{QStringLiteral("No captures in history yet")});

    // Eight 1080 x 2000 pictures stack past the largest image: the story is scaled down
    // whole and keeps every one.
    frame.flashes.clear();
    std::vector<CaptureRecord> tall;
    const QColor colours[] = {Qt::red,     Qt::green,  Qt::blue,  Qt::cyan,
                              Qt::magenta, Qt::yellow, Qt::white, Qt::gray};
    // The times fall from 100 to 93, so newest first keeps the loop's order and row i shows
    // colours[i].
    for (int i = 0; i < 8; ++i)
        tall.push_back(
            {writeImage(QStringLiteral("tall/%1.png").arg(i), 1080, 2000, colours[i]), double(100 - i)});
    storeHistory(tall);
    exports.exportSessionStory();
    EXPECT_EQ(frame.flashes, QStringList{QStringLiteral("Session Story saved — 8 shots ✓")});
    // The two earlier calls wrote nothing, so the name is still free and gets no number.
    const auto image = readImageFile(stamped(QStringLiteral("Session Story "), QStringLiteral(".png")));
    ASSERT_TRUE(image);
    const StoryLayout layout = storyLayout(std::vector<QSize>(8, QSize(1080, 2000)));
    // The layout already has the reduced width and positions, so its centres can be used on the
    // saved image without further scaling.
    EXPECT_EQ(image->size(), QSize(layout.width, MAX_IMAGE_SIDE));
    for (int i = 0; i < 8; ++i) {
        const QPointF centre = layout.rows[size_t(i)].picture.center();
        EXPECT_EQ(QColor(image->pixel(int(centre.x()), image->height() - int(centre.y()))), colours[i]);
    }
}

} // namespace
