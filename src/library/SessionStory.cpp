/*
 * Picks the captures for a story, lays them out and paints them. chooseStoryRecords() filters the
 * history, storyLabel() words each caption, and drawSessionStory() passes the image sizes to
 * storyLayout() and paints by the rows it returns. Layout is pure arithmetic, apart from the
 * painting: sizes are first worked out unscaled, then one common factor is applied to every
 * length. Rows match pictures by index, so their order must stay the same throughout.
 */
#include "library/SessionStory.h"

#include "library/ExportCanvas.h"
#include "platform/ImageFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <array>

namespace {

constexpr int OUTER_MARGIN = 40;
constexpr int WIDEST_PICTURE = 1080;
constexpr int LABEL_BAND = 48;
constexpr int GAP_BELOW = 28;
constexpr double LABEL_POINTS = 26;

} // namespace

// Markers match anywhere in the file name and are case-sensitive. The blank in "Scene " matters:
// "Scene 2.png" is left out, "Scenery.png" is not. Of the folders, only the one directly holding
// the file is looked at.
bool excludedFromStory(const QString& path) {
    static const std::array<QString, 6> markers{
        QStringLiteral("Story Strip"), QStringLiteral("App Store Set"), QStringLiteral("Multi-Phone"),
        QStringLiteral("Tilted"),      QStringLiteral("Scene "),        QStringLiteral("Session Story "),
    };
    const QFileInfo file(path);
    const QString name = file.fileName();
    if (std::any_of(markers.begin(), markers.end(),
                    [&](const QString& marker) { return name.contains(marker); }))
        return true;
    return file.dir().dirName().startsWith(QLatin1String("App Store Set "));
}

std::vector<HistoryItem> chooseStoryRecords(const std::vector<HistoryItem>& history,
                                            const std::function<bool(const QString& path)>& isImageFile) {
    std::vector<HistoryItem> chosen;
    for (const HistoryItem& record : history) {
        if (int(chosen.size()) == STORY_LIMIT) break;
        // The file test comes last, so it runs only for records that pass the cheaper checks, and
        // not at all once the limit is reached. The history's order is kept, so newest first
        // relies on the caller's order.
        if (record.path.isEmpty() || excludedFromStory(record.path) || !isImageFile(record.path)) continue;
        chosen.push_back(record);
    }
    return chosen;
}

QString storyLabel(const std::optional<double>& date, const QString& path) {
    if (!date) return QFileInfo(path).fileName();
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*date * 1000)));
    return QLocale::system().toString(when, QStringLiteral("MMM d, h:mm AP"));
}

StoryLayout storyLayout(const std::vector<QSize>& pictures) {
    struct Drawn {
        double width;
        double height;
    };
    std::vector<Drawn> drawn;
    double total = 2 * OUTER_MARGIN;
    for (const QSize& picture : pictures) {
        // Capped at 1, so narrow pictures keep their size: 2160 by 1440 gives 0.5 and is drawn at
        // 1080 by 720, while 800 wide stays 800.
        const double scale = std::min(1.0, double(WIDEST_PICTURE) / picture.width());
        drawn.push_back({picture.width() * scale, picture.height() * scale});
        total += drawn.back().height + LABEL_BAND + GAP_BELOW;
    }
    StoryLayout layout;
    if (wholePixelsUp(total) > MAX_IMAGE_SIDE) {
        layout.scale = MAX_IMAGE_SIDE / total;
        layout.width = wholePixelsUp(STORY_WIDTH * layout.scale);
    }
    const double s = layout.scale;
    // The factor times the total can land a hair above the limit in floating point; the cap keeps
    // rounding from adding a pixel beyond it.
    layout.height = std::min(wholePixelsUp(total * s), MAX_IMAGE_SIDE);
    // y points up, so rows are placed by stepping down from the top margin. One 1080 by 720
    // picture makes a height of 80 + 720 + 48 + 28 = 876: y starts at 836, the label sits at 788,
    // the picture at 68 with x at 40, and the gap ends at 40, the bottom margin.
    double y = layout.height - OUTER_MARGIN * s;
    for (const Drawn& picture : drawn) {
        StoryRow row;
        y -= LABEL_BAND * s;
        row.labelY = y;
        y -= picture.height * s;
        row.picture = QRectF((STORY_WIDTH - picture.width) / 2 * s, y, picture.width * s, picture.height * s);
        y -= GAP_BELOW * s;
        layout.rows.push_back(row);
    }
    return layout;
}

std::optional<QImage> drawSessionStory(const std::vector<StoryPicture>& pictures,
                                       const BackdropColors& colors) {
    std::vector<QSize> sizes;
    for (const StoryPicture& picture : pictures)
        sizes.push_back(picture.image.size());
    const StoryLayout layout = storyLayout(sizes);
    // The label shrinks with the layout, or it would outgrow its scaled band.
    const QFont font = exportLabelFont(LABEL_POINTS * layout.scale);
    QColor labelColour(Qt::white);
    labelColour.setAlphaF(0.85f);
    return canvasImage(layout.width, layout.height, [&](Canvas& canvas, const QRectF& bounds) {
        drawBackdrop(canvas, bounds, colors);
        for (size_t i = 0; i < pictures.size(); ++i) {
            const StoryRow& row = layout.rows[i];
            const double labelWidth = textLineWidth(pictures[i].label, font);
            drawTextLine(canvas, pictures[i].label, font, labelColour,
                         {(layout.width - labelWidth) / 2, row.labelY});
            canvas.painter.drawImage(canvas.qtRect(row.picture), pictures[i].image);
        }
    });
}
