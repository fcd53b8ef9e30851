#pragma once
// Turning a movie into a looping animated GIF, off the main thread.
#include "platform/MovieFrameReader.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

// The movie time of a GIF's sample k, in 1/600 s: k/fps seconds rounded to the nearest
// 1/600 s (each from k, so no sum's rounding piles up), while before `duration`, itself
// rounded so; none past it, and none unless duration and fps are positive and finite.
std::optional<MediaTime> gifSampleTime(double duration, double fps, size_t k);
// The first `maxFrames` of them (all when fewer). Empty unless maxFrames is positive.
std::vector<MediaTime> gifSampleTimes(double duration, double fps, int maxFrames);

// Each frame's delay in hundredths of a second: 100 / fps rounded, at least 1.
int gifDelayCentiseconds(double fps);

// Where a GIF of the movie at `moviePath` goes: beside it, the movie's name with ".gif";
// when that is taken, the name, a blank, `stamp` and ".gif"; then the same with " 2",
// " 3" … before ".gif". `taken` says whether a path is in use (a file there, or an
// export writing to it).
QString gifExportPath(const QString& moviePath, const QString& stamp, const std::function<bool(const QString&)>& taken);

// Set by the owner of exports (at quit) to end those still running: each then stops
// reading and writing at once and reports false, leaving no file.
using GifExportStop = std::shared_ptr<std::atomic<bool>>;

// Samples the movie at `from` at gifSampleTime until it has `maxFrames` frames or the
// movie's frames end (a frame that cannot be decoded, or that the decoder could only
// patch up, is passed over) and writes the GIF to `to`, through a temporary file beside
// it renamed into place, so a failed export leaves nothing. Runs on `pool`; `completion`
// gets true once the GIF is in place and is called exactly once, on the main thread,
// never inside this call. False for fps or maxFrames that are not positive and finite,
// an unreadable movie, one without a video track, of no length or without a decodable
// frame, for a GIF that cannot be written and for an export told to stop. The GIF gets
// the mode the user's umask gives a new file.
void exportGIF(const QString& from, const QString& to, double fps, int maxFrames,
               std::function<void(bool)> completion, QThreadPool* pool = nullptr,
               GifExportStop stop = nullptr);

// The hidden file an export of `to` writes before it is renamed into place: "." + the
// GIF's file name + "." + 6 random letters or digits + ".part", beside it.
QString gifPartTemplate(const QString& to);
// Whether `fileName` has the form of such a file.
bool isGifPartName(const QString& fileName);
// Deletes the GIF part files in `folder` not written to for `staleAfter` seconds: those
// an export killed midway left. Touches no other file; a folder that cannot be listed
// is left alone.
void sweepStaleGifParts(const QString& folder, int staleAfter = 120);
