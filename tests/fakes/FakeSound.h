#pragma once
// Records the sounds played instead of playing them.
#include "platform/Sound.h"

#include <QStringList>

class FakeSound : public Sound {
  public:
    void play(const QString& name) override { played << name; }
    QStringList played;
};
