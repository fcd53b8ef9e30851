#pragma once
// The real panels and desktop services of Platform::system(), for a platform put
// together from parts.
#include <memory>

class Desktop;
class Panels;

// Qt's own file panels and message boxes, each standing above the floating frame.
std::unique_ptr<Panels> createSystemPanels();
// QDesktopServices, the file browser's D-Bus call and the window manager's hints.
std::unique_ptr<Desktop> createSystemDesktop();
