#pragma once
// Whether what lies under a translucent window shows through it.

// True when a compositing manager runs on the X11 display (the _NET_WM_CM_S0 selection
// has an owner), and on every platform that is not X11. Without one, a translucent
// window shows black where it is not painted.
bool compositingManagerRunning();
