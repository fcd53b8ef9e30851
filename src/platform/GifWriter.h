#pragma once
// Writing an animated GIF: GIF89a, looping forever (the NETSCAPE2.0 extension), one
// global palette for every frame.
#include <QImage>
#include <QString>

#include <vector>

class QThreadPool;

// Writes `frames` (opaque Format_RGBA8888, all of the first frame's size) to `path`, each
// shown for `delayCentiseconds` hundredths of a second. The palette of 255 colours is made
// by libimagequant over every second row of all frames; each frame is mapped to it with
// Floyd–Steinberg dithering, frames in parallel on the threads of `pool` free at the start
// besides the calling one (none: on the calling thread alone), and written out in order
// while later ones are still being mapped. A frame stores only the rectangle that changed
// since the one before, its unchanged pixels transparent. False, with the reason in `error`, when there is no
// frame, the sizes differ or the file cannot be written; a partly written file is then left for the caller.
bool writeAnimatedGif(const QString& path, const std::vector<QImage>& frames, int delayCentiseconds,
                      QString* error = nullptr, QThreadPool* pool = nullptr);
