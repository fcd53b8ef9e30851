#pragma once
// Whether what lies under a translucent window shows through it.

// True when a compositing manager runs on the X11 display (the _NET_WM_CM_S0 selection
// has an owner), and on every platform that is not X11. Without one, a translucent
// window shows black where it is not painted.
bool compositingManagerRunning();

// True when a window grab reads the window's own contents rather than whatever lies over
// it on the screen: the X server has the Composite extension (asked once per run). True
// off X11, where no grab reads an X screen.
bool windowGrabReadsOwnContents();
