#pragma once
// What the features may do with the live style, which the shell's style controls own.
// Main thread.
class QComboBox;
struct StyleConfig;

// One window's style pop-ups: canvas size, backdrop (with "Rounded corners") and frame
// finish; a missing one is null.
struct StylePopups {
    QComboBox* canvas = nullptr;
    QComboBox* backdrop = nullptr;
    QComboBox* frame = nullptr;
};

class StyleControl {
  public:
    // Makes `style` the live style: stored, shown by every control and the frame refitted
    // to its model. An open preview keeps the style it was rendered with.
    virtual void changeStyle(const StyleConfig& style) = 0;
    // Fills a window's style pop-ups; their choices then change the live style as the
    // bar's do.
    virtual void attachStylePopups(const StylePopups& popups) = 0;
    // Brings a window's style pop-ups in line with the live style.
    virtual void showStyleIn(const StylePopups& popups) = 0;

  protected:
    ~StyleControl() = default;
};
