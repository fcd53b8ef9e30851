#pragma once
// The four composite exports: the App Store set, the multi-phone stage, the tilted
// frame and the session story. Each command runs on the main thread from its menu
// action to its closing status line and never throws; the live style is only copied.
#include "library/ExportDestination.h"
#include "style/CompositeHelpers.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// Draws the three store slides and writes each as "<name>.png" in `folder` with the
// project's PNG encoder, the stripes of all three drawn and encoded at once on the
// calling thread and the free image workers; which of them were written, in slide
// order. Reentrant.
std::array<bool, 3> writeAppStoreSlides(const QImage& phone, const BackdropColors& colors,
                                        const QString& folder);

// Whether the file at `path` is an image the exports can read, told from its header
// alone (a movie is refused without being read whole).
bool isReadableImageFile(const QString& path);

struct FeatureContext;

class CompositeExports {
  public:
    // The names' date stamps show `stampTime`, or the moment of each export when it is null.
    explicit CompositeExports(FeatureContext& context, QDateTime stampTime = {});

    void exportAppStoreSet();
    void exportMultiPhoneStage();
    void exportTiltedFrame();
    void exportSessionStory();

  private:
    // The last raw source when its file is still there.
    std::optional<QString> rawSource() const;
    QString dateStamp() const;
    ExportTarget destination(const QString& name, bool isFolder) const;
    // Hands a copy of the live style back to the style controls, which show it and
    // refit the frame window.
    void refit() const;
    // Shows a written file or folder in the file browser.
    void reveal(const QString& path) const;
    // The closing of every export: runs `steps` and flashes the message it returns, or
    // "Export cancelled" for a cancelled panel and "<feature> failed" for anything else
    // it throws, after the refit when the export `refits`.
    void run(const QString& feature, bool refits, const std::function<QString()>& steps) const;
    // Asks where "<prefix><date stamp>.png" goes, writes `image` there, makes it the last
    // output, records it and reveals it; its path. Throws what the panel or the write throws.
    QString save(const QImage& image, const QString& prefix) const;

    FeatureContext& context_;
    QDateTime stampTime_;
};
