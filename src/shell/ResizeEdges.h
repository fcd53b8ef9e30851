#pragma once
// The edges of the frame that a mouse-down on the phone grabbed. A corner gives two
// members (left | bottom has the raw value 9); the empty set grabs nothing.
#include <QFlags>

enum class ResizeEdge : int { left = 1, right = 2, top = 4, bottom = 8 };
Q_DECLARE_FLAGS(ResizeEdges, ResizeEdge)
Q_DECLARE_OPERATORS_FOR_FLAGS(ResizeEdges)
