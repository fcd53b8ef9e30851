#pragma once
// Framing existing screenshot files into mockups: the per-file framing shared by import
// and batch framing, the engine that frames a list of files on a bounded pool, and the
// texts of an import.
#include "style/StyleConfig.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QThreadPool;

// Inputs larger than this count as failed without being read.
constexpr qint64 MAX_INPUT_BYTES = 256LL * 1024 * 1024;

// "Screen Shot 1.jpeg" gives "Screen Shot 1-framed.png"; only the last extension goes.
QString framedOutputName(const QString& inputPath);

// The output path of inputPath in folder: its framed name, made unique against what
// exists and against claimed (outputs of earlier files of the same run); the result
// is added to claimed.
QString claimFramedOutputPath(const QString& folder, const QString& inputPath, QSet<QString>& claimed);

// The renderer's signature; tests and the benchmark may stand in their own.
using MockupRender = std::function<void(const QString& from, const QString& at, const StyleConfig& style)>;

struct FramingOptions {
    qint64 maxInputBytes = MAX_INPUT_BYTES;
    MockupRender render; // createPhoneMockup when empty
};

// One input's outcome: the model its pixel size points to, when it was framed.
struct FramedFile {
    bool framed = false;
    ModelPreset model = ModelPreset::iphone16;
};

// Frames one regular image file of at most maxInputBytes into output with a copy of
// snapshot carrying the file's detected model (the snapshot's model where none
// matches). Never throws: anything else, unreadable, undecodable or failing to render
// is a failure. Any thread.
FramedFile frameScreenshot(const QString& input, const QString& output, const StyleConfig& snapshot,
                           const FramingOptions& options = {});

// What a run of framing hands back to the main thread, as a one-by-one run in input
// order would have built it.
struct FramingTally {
    int importedCount = 0;
    int failedCount = 0;
    QStringList outputs;     // of the framed inputs, in input order
    QStringList sources;     // the input each of `outputs` was framed from
    QStringList modelTitles; // distinct, in the order of first occurrence
    std::optional<QString> lastOutput;
    std::optional<QString> lastSource;
};

// Frames inputs into destinationFolder (made first, with missing parents), spreading
// the files over pool's threads and the calling thread, and returns when all are done.
// Output names are claimed in input order before any file is framed, also against the
// names that other runs still framing have claimed. Call it from a background thread
// (it may be one of pool's own).
FramingTally frameScreenshots(const QStringList& inputs, const QString& destinationFolder,
                              const StyleConfig& snapshot, QThreadPool& pool,
                              const FramingOptions& options = {});

// Texts of an import and of a batch run.
QString importProgressMessage(int fileCount);            // "Importing 3 screenshots…"
QString importSuccessMessage(const FramingTally& tally); // "Detected iPhone 16 — imported 5 ✓"
QString importAlertTitle(const FramingTally& tally);     // "Import complete" or "... with problems"
// The informative text of the summary alert of an import or a batch run: the failure
// line when nothing was framed, else the counts, models and failures.
QString framingSummaryText(const FramingTally& tally, const QString& outputFolder);
