#pragma once
// "Import Screenshots…" and "Batch Frame Folder…": framing many screenshots on the
// user-initiated pool, reported with a flash and a summary alert when done. Main thread.
#include "capture/ImportScreenshots.h"
#include "core/CommandTable.h"
#include "core/FeatureContext.h"
#include "style/StyleConfig.h"

#include <QObject>
#include <QStringList>

#include <functional>

class FramingRuns : public QObject {
    Q_OBJECT
  public:
    explicit FramingRuns(FeatureContext& context, QObject* parent = nullptr);

    void importScreenshots();
    // Up to 50 screenshots of one folder into a new dated folder.
    void batchFrameFolder();
    // Puts this feature's rows into the application menu's table.
    void registerCommands(CommandTable& table);

  private:
    // What a run reports when it is done.
    enum class FramingRun { import, batch };
    // Frames `inputs` on the user-initiated pool into the folder `destination` gives
    // there, then hands the tally to finishFraming on the main thread.
    void startFraming(FramingRun run, const QStringList& inputs, std::function<QString()> destination);
    void finishFraming(FramingRun run, const FramingTally& tally, const QString& outputFolder,
                       const StyleConfig& snapshot);

    FeatureContext& context_;
};
