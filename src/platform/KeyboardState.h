#pragma once
// The keyboard as the X server sees it: whether a key is down now, whatever window had
// the focus when it went down or will have it when it comes up, and a hold that keeps
// every key press from other programs for a while. Main thread; off X11 there is none.
#include <optional>

// Whether the key `qtKey` (a Qt::Key; Return and Enter) is down now; none off X11 or
// for a key this keyboard has no code for.
std::optional<bool> keyIsDown(int qtKey);

// Takes the whole keyboard for this program until releaseKeyboard(): presses and
// releases then reach no other program, wherever the focus goes meanwhile, and reach a
// window of this one only while it has the focus. Our windows stay active as they were.
// False off X11 or when another program holds it.
bool holdKeyboard();
void releaseKeyboard();
