#pragma once
// Names of the files the video features write.
#include <QDateTime>
#include <QString>

// The output date stamp: "yyyy-MM-dd 'at' h.mm.ss" and AM or PM, in the user's locale.
QString motionDateStamp(const QDateTime& when);

// "Framed Video <stamp> <first 8 characters of uuid>.mp4"; `uuid` in upper case.
QString framedVideoFileName(const QDateTime& when, const QString& uuid);

// "Scene <stamp>.png".
QString sceneFileName(const QDateTime& when);
