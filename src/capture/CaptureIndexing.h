#pragma once
// Text indexing of what the capture commands write. Main thread.
#include <QString>

#include <optional>

class QObject;
struct FeatureContext;

// Puts the text of the framed output `output` into the text index. The text is read once,
// on the text-recognition pool, from `source`: the pixels the output was framed from (the
// grabbed screen area or the user's own file), which hold the same text as the output
// without the phone and backdrop around it, in fewer pixels. Without a source, or when it
// can no longer be read, the output itself is read. An image that cannot be read leaves
// the index alone, and so does a recogniser that cannot run. The text is stored on the
// main thread, unless `owner` is gone by then. Nothing happens without text recognition.
void indexFramedOutput(FeatureContext& context, QObject* owner, const QString& output,
                       const std::optional<QString>& source);
