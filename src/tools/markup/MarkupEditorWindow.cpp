#include "tools/markup/MarkupEditorWindow.h"

#include "core/OutputNames.h"
#include "platform/ImageFile.h"
#include "platform/Panels.h"
#include "platform/PngName.h"
#include "platform/WindowPlacement.h"
#include "tools/markup/MarkupCanvasView.h"
#include "tools/markup/MarkupFlatten.h"
#include "tools/markup/MarkupSave.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace {

constexpr int WINDOW_WIDTH = 900;
constexpr int WINDOW_HEIGHT = 700;
// The control rows above the canvas, and what the canvas and the text field keep however
// small the screen.
constexpr int CONTROLS_HEIGHT = 76;
constexpr int SMALLEST_CANVAS_HEIGHT = 120;
constexpr int TEXT_FIELD_WIDTH = 190;
constexpr int SMALLEST_TEXT_FIELD_WIDTH = 80;

// Controls are placed by their frames in the full 900 x 700 window, in points with the
// origin at the bottom left of the window's content, converted here to Qt's top-left
// geometry. In a smaller window the control rows keep to the top, and the controls right
// of the text field to the right edge.
enum class Edge { left, right };

void place(QWidget* widget, int x, int y, int width, int height, Edge edge = Edge::left) {
    if (edge == Edge::right) x -= WINDOW_WIDTH - widget->window()->width();
    widget->setGeometry(x, WINDOW_HEIGHT - y - height, width, height);
}

template <class E> QComboBox* popupOf(QWidget* parent, int x, int width, Edge edge = Edge::left) {
    auto* popup = new QComboBox(parent);
    for (E value : allCases<E>())
        popup->addItem(title(value), rawValue(value));
    place(popup, x, 660, width, 26, edge);
    return popup;
}

template <class E> std::optional<E> selectedCase(const QComboBox* popup) {
    if (popup->currentIndex() < 0) return std::nullopt;
    bool ok = false;
    const int tag = popup->currentData().toInt(&ok);
    return ok ? fromRawValue<E>(tag) : std::nullopt;
}

void selectTag(QComboBox* popup, int tag) {
    const int index = popup->findData(tag);
    if (index >= 0) popup->setCurrentIndex(index);
}

QPushButton* buttonOf(QWidget* parent, const QString& text, int x, int width) {
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    place(button, x, 660, width, 26, Edge::right);
    return button;
}

// Where a name chosen in the save panel is written: a PNG's name as it stands, whose
// overwrite the panel has asked about; any other name with ".png" appended, and since
// the panel's question was about the name as typed, the next free name when that one is
// taken.
QString savePanelTarget(const QString& chosen) {
    const QString png = withPngExtension(chosen);
    if (png == chosen) return chosen;
    const QFileInfo typed(png);
    return uniqueOutputPath(typed.absolutePath(), typed.fileName());
}

} // namespace

QSize markupEditorSize(const QSize& room) {
    const QSize full(WINDOW_WIDTH, WINDOW_HEIGHT);
    if (room.isEmpty()) return full;
    const QSize smallest(WINDOW_WIDTH - (TEXT_FIELD_WIDTH - SMALLEST_TEXT_FIELD_WIDTH),
                         CONTROLS_HEIGHT + SMALLEST_CANVAS_HEIGHT);
    return full.boundedTo(room).expandedTo(smallest);
}

MarkupEditorWindow* MarkupEditorWindow::open(const QString& path, Panels* panels) {
    const std::optional<QImage> picture = readImageFile(path);
    if (!picture || picture->isNull()) return nullptr;
    return new MarkupEditorWindow(QFileInfo(path).absoluteFilePath(), *picture, panels);
}

MarkupEditorWindow::MarkupEditorWindow(const QString& path, const QImage& picture, Panels* panels)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , sourcePath_(path)
    , outputPath_(editedPath(path))
    , sourceImage_(picture)
    , panels_(panels) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Markup — ") + QFileInfo(path).fileName());
    // Centred on the screen, as large as its room allows with the window manager's frame
    // around it; the canvas gives way, showing the picture smaller.
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect room;
    if (screen) {
        const FrameExtents frame = expectedFrameExtents(screen);
        room = screen->availableGeometry().adjusted(frame.left, frame.top, -frame.right, -frame.bottom);
    }
    setFixedSize(markupEditorSize(room.size()));
    const int shrunk = WINDOW_WIDTH - width();

    canvas_ = new MarkupCanvasView(this);
    canvas_->setGeometry(0, CONTROLS_HEIGHT, width(), height() - CONTROLS_HEIGHT);
    canvas_->setImage(sourceImage_);
    hintLabel_ = new QLabel(this);
    place(hintLabel_, 16, 632, 868 - shrunk, 18);
    QFont hintFont = hintLabel_->font();
    hintFont.setPointSizeF(12);
    hintLabel_->setFont(hintFont);
    QPalette hintPalette = hintLabel_->palette();
    hintPalette.setColor(QPalette::WindowText, hintPalette.color(QPalette::PlaceholderText));
    hintLabel_->setPalette(hintPalette);

    toolPopup_ = popupOf<MarkupTool>(this, 16, 124);
    colorPopup_ = popupOf<MarkupColor>(this, 148, 104);
    textField_ = new QLineEdit(this);
    textField_->setPlaceholderText(QStringLiteral("Type words, then click the picture…"));
    place(textField_, 260, 660, TEXT_FIELD_WIDTH - shrunk, 26);
    fontPopup_ = popupOf<MarkupFont>(this, 458, 104, Edge::right);
    fontPopup_->setToolTip(QStringLiteral("Label font"));
    selectTag(fontPopup_, rawValue(MarkupFont::bold));
    sizePopup_ = popupOf<MarkupTextSize>(this, 570, 68, Edge::right);
    sizePopup_->setToolTip(QStringLiteral("Label size"));
    selectTag(sizePopup_, rawValue(MarkupTextSize::medium));
    QPushButton* undo = buttonOf(this, QStringLiteral("Undo"), 650, 68);
    QPushButton* cancel = buttonOf(this, QStringLiteral("Cancel"), 726, 76);
    QPushButton* done = buttonOf(this, QStringLiteral("Done"), 810, 82);

    // The field goes with the window; the canvas only reads it while both exist.
    canvas_->textProvider = [field = QPointer<QLineEdit>(textField_)] {
        return field ? field->text() : QString();
    };
    connect(toolPopup_, &QComboBox::currentIndexChanged, this, &MarkupEditorWindow::toolChanged);
    connect(colorPopup_, &QComboBox::currentIndexChanged, this, &MarkupEditorWindow::colorChanged);
    connect(fontPopup_, &QComboBox::currentIndexChanged, this, &MarkupEditorWindow::fontChanged);
    connect(sizePopup_, &QComboBox::currentIndexChanged, this, &MarkupEditorWindow::sizeChanged);
    connect(textField_, &QLineEdit::textEdited, this, &MarkupEditorWindow::textDidChange);
    connect(undo, &QPushButton::clicked, this, &MarkupEditorWindow::undoShape);
    connect(cancel, &QPushButton::clicked, this, &MarkupEditorWindow::cancelEditing);
    connect(done, &QPushButton::clicked, this, &MarkupEditorWindow::doneEditing);
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, &MarkupEditorWindow::doneEditing);
    }
    for (QComboBox* popup : {toolPopup_, colorPopup_, fontPopup_, sizePopup_})
        popup->view()->installEventFilter(this);
    refreshHint();

    if (screen) {
        // Not from QRect::center(), which lies a point up and left of the middle of an
        // even-sized area and so would put a window that fills the area a point off it.
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void MarkupEditorWindow::showEditor() {
    keepWithinScreen(this);
    show();
    raise();
    activateWindow();
}

QString MarkupEditorWindow::hint(MarkupTool tool) {
    switch (tool) {
    case MarkupTool::arrow:
        return QStringLiteral("Arrow: drag on the picture to draw a pointing arrow.");
    case MarkupTool::text:
        return QStringLiteral(
            "Text: type in the box, pick a font and size, then click the picture to stamp your words.");
    case MarkupTool::blur:
        return QStringLiteral("Blur: drag a box over anything private — it is scrambled in the saved file.");
    case MarkupTool::highlight:
        return QStringLiteral("Highlight: drag a box to lay a see-through color patch.");
    case MarkupTool::spotlight:
        return QStringLiteral("Spotlight: drag a box — everything outside it dims.");
    }
    return {};
}

void MarkupEditorWindow::refreshHint() {
    hintLabel_->setText(hint(canvas_->tool));
}

void MarkupEditorWindow::toolChanged() {
    const std::optional<MarkupTool> tool = selectedCase<MarkupTool>(toolPopup_);
    if (!tool) return;
    canvas_->tool = *tool;
    refreshHint();
    if (*tool == MarkupTool::text) textField_->setFocus(Qt::OtherFocusReason);
}

void MarkupEditorWindow::colorChanged() {
    if (const auto color = selectedCase<MarkupColor>(colorPopup_)) canvas_->color = *color;
}

void MarkupEditorWindow::fontChanged() {
    if (const auto font = selectedCase<MarkupFont>(fontPopup_)) canvas_->textFont = *font;
}

void MarkupEditorWindow::sizeChanged() {
    if (const auto size = selectedCase<MarkupTextSize>(sizePopup_)) canvas_->textSize = *size;
}

void MarkupEditorWindow::textDidChange() {
    if (canvas_->tool != MarkupTool::text) {
        canvas_->tool = MarkupTool::text;
        const QSignalBlocker quiet(toolPopup_);
        selectTag(toolPopup_, rawValue(MarkupTool::text));
    }
    refreshHint();
}

void MarkupEditorWindow::undoShape() {
    canvas_->removeLastShape();
}

void MarkupEditorWindow::cancelEditing() {
    close();
}

QImage MarkupEditorWindow::flattenAndSave(const QString& path) const {
    return saveFlattenedMarkup(sourceImage_, canvas_->shapes(), path);
}

void MarkupEditorWindow::doneEditing() {
    if (closing_) return;
    QString target = outputPath_;
    QImage written;
    // An unwritable place loses no markup: after the alert the user may pick another.
    while ((written = flattenAndSave(target)).isNull()) {
        if (!panels_) return;
        panels_->warning(SAVE_FAILED_TITLE, saveFailedText(target));
        const QFileInfo failed(target);
        const std::optional<QString> other = panels_->chooseSaveFile(
            QStringLiteral("Save Edited Image"), failed.absolutePath(), failed.fileName());
        if (!other) return;
        target = savePanelTarget(*other);
    }
    // The pixels just written, without decoding the file again. The clipboard answers
    // from our own data while it holds it; an image it cannot take is no copy.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setImage(written);
    const bool copied = clipboard->image().size() == written.size();
    emit saved(target, copied);
    close();
}

bool MarkupEditorWindow::eventFilter(QObject* watched, QEvent* event) {
    // An open list picks its item and closes on Return while the key is only being
    // offered to shortcuts, and leaves the offer open: unless it is taken here, the same
    // key goes on to the Done shortcut of the window that is active again.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) event->accept();
    }
    return QWidget::eventFilter(watched, event);
}

void MarkupEditorWindow::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        closing_ = true;
        emit closing();
    }
    QWidget::closeEvent(event);
    event->accept();
}

#include "moc_MarkupEditorWindow.cpp"
