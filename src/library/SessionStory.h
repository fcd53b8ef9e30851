#pragma once
// The session story: the newest captures of the history stacked into one tall picture,
// newest at the top, each under a small date label. Pure and reentrant; geometry in
// canvas pixels, origin bottom left, y up.
#include "library/HistoryItem.h"
#include "style/CompositeHelpers.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

inline constexpr int STORY_WIDTH = 1160;
inline constexpr int STORY_LIMIT = 10;

// Whether a file is left out of stories by its own name (earlier composites, Scene
// Snap's images) or by lying in an App Store set's folder.
bool excludedFromStory(const QString& path);

// The history records a story draws, newest first: those not excluded for which
// `isImageFile` holds, at most STORY_LIMIT.
std::vector<HistoryItem> chooseStoryRecords(const std::vector<HistoryItem>& history,
                                            const std::function<bool(const QString& path)>& isImageFile);

// The line above a picture: its record's date, or the file's name without one.
QString storyLabel(const std::optional<double>& date, const QString& path);

struct StoryRow {
    double labelY = 0; // lower edge of the label's line box
    QRectF picture;
};

struct StoryLayout {
    int width = STORY_WIDTH;
    int height = 0;
    // Below 1 when the story at its own size would be taller than the largest image: every
    // length (margins, labels, pictures, the canvas itself) is then multiplied by it, so the
    // story keeps every picture and fits.
    double scale = 1;
    std::vector<StoryRow> rows;
};

// Pictures at most 1080 wide (never enlarged), centred, from the top down; the whole
// story scaled down uniformly when it would be taller than MAX_IMAGE_SIDE.
StoryLayout storyLayout(const std::vector<QSize>& pictures);

struct StoryPicture {
    QImage image;
    QString label;
};

// The story; none when the canvas cannot be made (beyond the image limits).
std::optional<QImage> drawSessionStory(const std::vector<StoryPicture>& pictures,
                                       const BackdropColors& colors);
