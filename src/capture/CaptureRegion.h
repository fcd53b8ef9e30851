#pragma once
// What the capture road hands the screen-capture tool and what it says when a grab
// fails. Pure: no screen, no file, no clock.
#include <QRect>
#include <QRectF>
#include <QString>

// The area to grab, from the phone's screen area `screenRect` in global points (origin
// at the bottom left of the first screen, y up) on a first screen `firstScreenHeight`
// points high. The result is in the tool's space: origin at the top left of the first
// screen, y down, each of X, Y, W and H rounded on its own, halves away from zero. With
// `scale` (the screen's device pixel ratio) the result is in X pixels; at 1 it is in
// points, the numbers of the region string.
QRect captureRegion(const QRectF& screenRect, double firstScreenHeight, double scale = 1.0);

// "X,Y,W,H": decimal integers joined by "," without spaces, e.g. "100,321,277,596".
QString regionString(const QRect& region);

// The alert text of a failed grab: the tool's message without surrounding white space
// and line breaks, a line break, then "Region: " and the region string; only the
// "Region: " line when the tool said nothing.
QString grabFailureMessage(const QString& toolMessage, const QString& regionText);
