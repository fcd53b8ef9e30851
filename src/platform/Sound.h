#pragma once
// System sounds by their names ("Glass"). Playing never blocks the caller and never
// reports: a sound the desktop lacks, or a session without a sound server, is silence.
#include <QString>

#include <memory>
#include <optional>

class Sound {
  public:
    virtual ~Sound() = default;
    virtual void play(const QString& name) = 0;
};

// The freedesktop sound-theme event that stands for a system sound name; none for a
// name without one.
std::optional<QString> soundEventId(const QString& name);

// Plays through libcanberra on a worker thread of its own.
std::unique_ptr<Sound> createSound();
