#pragma once
// The real panels and desktop services of Platform::system(), for a platform put
// together from parts.
#include <memory>

class Desktop;
class Panels;

// Qt's file panels (the save panel Qt's own, above the floating frame) and message boxes.
std::unique_ptr<Panels> createSystemPanels();
// QDesktopServices, the file browser's D-Bus call and the window manager's hints.
std::unique_ptr<Desktop> createSystemDesktop();
