/*
 * Shows search results as painted rows rather than as widgets, so a long list needs no button
 * objects. The delegate computes where the label, buttons and snippet lie and uses that one layout
 * for both drawing and hit testing. Mouse clicks, keys, the context menu and assistive technology
 * all end in the same two signals, openRequested and revealRequested, with a row number. Anything
 * that may outlast a change of the results, such as an open menu or an accessible row, holds a
 * persistent index and checks it before emitting.
 */
#include "library/SearchResultList.h"

#include "library/SearchResultsModel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <optional>

namespace {

QFont systemFontOfSize(int pixels) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

// These titles are also identifiers: buttonRect and the accessible actions compare against them.
const QString OPEN = QStringLiteral("Open");
const QString REVEAL = QStringLiteral("Reveal");

// The keys that act on the current row. Enter on the keypad does what Return does.
const QKeySequence OPEN_KEY(Qt::Key_Return);
// The two key sequences are used for display, in tooltips, menu items and accessible bindings.
// keyPressEvent tests the key codes itself, so a change here must be made there as well.
const QKeySequence REVEAL_KEY(Qt::CTRL | Qt::Key_Return);

constexpr int INSET = 12;      // the list's left and right insets
constexpr int SPACING = 6;     // between the row, its snippet and the next row
constexpr int ROW_SPACING = 8; // between the label and the buttons

} // namespace

// Draws each result as its row (label, "Open", "Reveal") over its snippet, and turns a
// click on a drawn button into the list's request for that row.
class SearchResultDelegate : public QStyledItemDelegate {
  public:
    // Identifies a drawn button in the press state, where no widget exists to remember it.
    enum Button { open, reveal };

    // The button sizes come from temporary real push buttons, so the drawn ones match the style's
    // own. The tallest of the two buttons and the label's text sets the row height.
    explicit SearchResultDelegate(SearchResultList& list)
        : QStyledItemDelegate(&list)
        , list_(list)
        , rowFont_(systemFontOfSize(12))
        , snippetFont_(systemFontOfSize(11)) {
        openSize_ = QPushButton(OPEN).sizeHint();
        revealSize_ = QPushButton(REVEAL).sizeHint();
        rowHeight_ = std::max({openSize_.height(), revealSize_.height(), QFontMetrics(rowFont_).height()});
    }

    struct Layout {
        QRect label, open, reveal, snippet;
    };

    // Works from the right edge inwards: the buttons keep their size and the label gets what is
    // left, down to zero width. paint, editorEvent and buttonRect all call this, so a button is
    // clickable exactly where it is drawn.
    Layout layout(const QRect& item) const {
        Layout l;
        const int left = item.left() + INSET;
        const int right = item.right() - INSET;
        const int top = item.top();
        // QRect::right() is the last pixel inside, hence the + 1. For an item from 0 to 399 with
        // buttons 60 and 80 wide, "Reveal" covers 308 to 387, "Open" 240 to 299 and the label 12
        // to 231.
        l.reveal = QRect(right - revealSize_.width() + 1, top + (rowHeight_ - revealSize_.height()) / 2,
                         revealSize_.width(), revealSize_.height());
        l.open = QRect(l.reveal.left() - ROW_SPACING - openSize_.width(),
                       top + (rowHeight_ - openSize_.height()) / 2, openSize_.width(), openSize_.height());
        l.label = QRect(left, top, std::max(0, l.open.left() - ROW_SPACING - left), rowHeight_);
        l.snippet = QRect(left, top + rowHeight_ + SPACING, std::max(0, right - left + 1),
                          QFontMetrics(snippetFont_).height());
        return l;
    }

    // Depends on no index, which is what lets the list declare uniform item sizes. The second
    // SPACING is the space below the snippet, before the next row: a 24 pixel row and a 14 pixel
    // snippet give 50.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), rowHeight_ + SPACING + QFontMetrics(snippetFont_).height() + SPACING};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const Layout l = layout(option.rect);
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        painter->save();

        // The current row is selected, and framed while the list has the focus.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, view);
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.rect = option.rect;
            focus.palette = option.palette;
            focus.direction = option.direction;
            focus.state = option.state | QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor =
                option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view);
        }

        painter->setFont(rowFont_);
        painter->setPen(
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::WindowText));
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->drawText(l.label, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(rowFont_).elidedText(text, Qt::ElideMiddle, l.label.width()));

        for (const auto& [rect, title, which] :
             {std::tuple{l.open, OPEN, Button::open}, std::tuple{l.reveal, REVEAL, Button::reveal}}) {
            QStyleOptionButton button;
            button.initFrom(view);
            button.rect = rect;
            button.text = title;
            // Replaces the state that initFrom took from the view, so the list's own focus or
            // hover is not drawn on every button.
            button.state = QStyle::State_Enabled | QStyle::State_Raised;
            // Sunken only for the very button that was pressed, in that row; the other one in the
            // row stays raised.
            if (pressed_ && pressed_->row == index.row() && pressed_->button == which)
                button.state = QStyle::State_Enabled | QStyle::State_Sunken;
            style->drawControl(QStyle::CE_PushButton, &button, painter, view);
        }

        painter->setFont(snippetFont_);
        painter->setPen(
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
        const QString snippet = index.data(SearchResultsModel::SnippetRole).toString();
        painter->drawText(l.snippet, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(snippetFont_).elidedText(snippet, Qt::ElideRight, l.snippet.width()));
        painter->restore();
    }

    // Acts like a real push button: the press arms a button and only a release on the same button
    // of the same row emits the signal. Returns true for the events it has used.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // A double click arrives in place of the second press, so it must arm the button like a
        // press does; otherwise the second of two quick clicks would be lost.
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease &&
            event->type() != QEvent::MouseButtonDblClick)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const Layout l = layout(option.rect);
        const QPoint at = mouse->position().toPoint();
        std::optional<Button> hit;
        if (l.open.contains(at)) hit = Button::open;
        if (l.reveal.contains(at)) hit = Button::reveal;
        if (event->type() != QEvent::MouseButtonRelease) {
            // Forgets an earlier press whose release never came here, for example because the
            // mouse was let go elsewhere.
            pressed_.reset();
            if (hit) {
                pressed_ = Pressed{index.row(), *hit};
                // The keys go on from the row clicked.
                list_.setCurrentIndex(index);
            }
            return bool(hit);
        }
        // Cleared before anything is compared, so a release disarms the button whether or not it
        // hits.
        const std::optional<Pressed> was = std::exchange(pressed_, std::nullopt);
        // Pressing "Open" and letting go on "Reveal" emits nothing but still returns true, as the
        // press was used. A release without an armed press returns false.
        if (!was || !hit || was->row != index.row() || was->button != *hit) return bool(was);
        if (*hit == Button::open)
            emit list_.openRequested(index.row());
        else
            emit list_.revealRequested(index.row());
        return true;
    }

    // One text serves every part of a row. Passing the row's rectangle makes the tip go away once
    // the pointer leaves that row.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QToolTip::showText(event->globalPos(), SearchResultList::keysDescription(), view, option.rect);
        return true;
    }

  private:
    struct Pressed {
        int row;
        Button button;
    };

    SearchResultList& list_;
    QFont rowFont_;
    QFont snippetFont_;
    QSize openSize_;
    QSize revealSize_;
    int rowHeight_ = 0;
    // Set between a left press on a drawn button and the next left release; paint reads it to draw
    // the button sunken.
    std::optional<Pressed> pressed_;
};

namespace {

// One result to assistive technology: a list item named by its text, whose actions are
// the row's "Open" and "Reveal". It stands for the result it was made for; once the list
// is emptied it is no longer valid.
class SearchResultAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    SearchResultAccessible(SearchResultList* list, const QModelIndex& index)
        : list_(list)
        , index_(index) {}

    int row() const { return index_.row(); }

    // Two things can end it: the list is destroyed, which clears the QPointer, or the model drops
    // the row, which invalidates the persistent index. Methods that use the list's row test this
    // first.
    bool isValid() const override { return list_ && index_.isValid(); }
    // A row has no QObject behind it, so this interface is found and freed by its registered id
    // instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        switch (t) {
        case QAccessible::Name:
            return list_->rowText(row());
        case QAccessible::Description:
            return SearchResultList::keysDescription();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    // visualRect answers in viewport coordinates, while assistive technology expects screen
    // coordinates.
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect local = list_->visualRect(index_);
        return {list_->viewport()->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        state.selected = list_->selectionModel()->isSelected(index_);
        state.focused = list_->hasFocus() && list_->currentIndex() == index_;
        // Only a row wholly outside the viewport is off screen; one that is partly scrolled out
        // still counts as visible.
        state.offscreen = !list_->viewport()->rect().intersects(list_->visualRect(index_));
        return state;
    }

    // The cast is needed because the class has two bases: the action interface lies at another
    // address than the object's first base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {OPEN, REVEAL}; }
    QString localizedActionName(const QString& name) const override { return name; }
    QString localizedActionDescription(const QString& name) const override {
        if (name == OPEN) return QStringLiteral("Opens the capture");
        if (name == REVEAL) return QStringLiteral("Shows the capture in the file manager");
        return {};
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == OPEN) return {OPEN_KEY.toString()};
        if (name == REVEAL) return {REVEAL_KEY.toString()};
        return {};
    }
    // Emits the same signals as a click but leaves the current row where it is. An unknown name,
    // or a row that is gone, does nothing.
    void doAction(const QString& name) override {
        if (!isValid()) return;
        if (name == OPEN) emit list_->openRequested(row());
        if (name == REVEAL) emit list_->revealRequested(row());
    }

  private:
    QPointer<SearchResultList> list_;
    // Follows its result when rows are inserted or removed above it, so row() gives the present
    // place and not the one it was made with.
    QPersistentModelIndex index_;
};

// The list to assistive technology: one list item per result, made when first asked
// for. Its children are the results alone: the scroll bars are not announced.
class SearchResultListAccessible : public QAccessibleWidget {
  public:
    explicit SearchResultListAccessible(SearchResultList* list)
        : QAccessibleWidget(list, QAccessible::List) {}
    // The row interfaces belong to no QObject, so nothing else here would release them along with
    // the list.
    ~SearchResultListAccessible() override {
        for (const QAccessible::Id id : std::as_const(rows_))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return list()->model()->rowCount(); }

    // Reuses the interface registered for a row so that its id stays the same between calls. One
    // that is invalid or has moved is replaced: if a row is inserted above row 2, the interface
    // stored under 2 reports row 3 and no longer fits.
    QAccessibleInterface* child(int row) const override {
        if (row < 0 || row >= childCount()) return nullptr;
        if (const auto found = rows_.constFind(row); found != rows_.cend()) {
            auto* made = static_cast<SearchResultAccessible*>(QAccessible::accessibleInterface(*found));
            if (made && made->isValid() && made->row() == row) return made;
            // Made for a result of an earlier search.
            QAccessible::deleteAccessibleInterface(*found);
        }
        auto* made = new SearchResultAccessible(list(), list()->model()->index(row, 0));
        rows_.insert(row, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    // Searches the stored ids for the child's own, so only rows already made by child() can be
    // found. An entry left over from a longer result list is past the present count and gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        const int row = rows_.key(QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child)), -1);
        return row >= 0 && row < childCount() ? row : -1;
    }

    // The viewport test comes first, so a point over a scroll bar or outside the list finds no
    // row.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = list()->viewport()->mapFromGlobal(QPoint(x, y));
        if (!list()->viewport()->rect().contains(at)) return nullptr;
        const QModelIndex index = list()->indexAt(at);
        return index.isValid() ? child(index.row()) : nullptr;
    }

    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = list()->currentIndex();
        return list()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

  private:
    // The cast holds because the constructor accepts nothing but a SearchResultList.
    SearchResultList* list() const { return static_cast<SearchResultList*>(widget()); }

    // Maps a row to the id of its registered interface. Mutable because child() is const by Qt's
    // interface and yet fills it on demand.
    mutable QHash<int, QAccessible::Id> rows_;
};

// Qt offers every widget class to the installed factories; returning null leaves the others to the
// next one.
QAccessibleInterface* accessibleSearchResultList(const QString& className, QObject* object) {
    if (className == QLatin1String(SearchResultList::staticMetaObject.className()))
        if (auto* list = qobject_cast<SearchResultList*>(object)) return new SearchResultListAccessible(list);
    return nullptr;
}

} // namespace

SearchResultList::SearchResultList(SearchResultsModel& results, QWidget* parent)
    : QListView(parent) {
    // A static is initialised once, so the factory is installed a single time however many lists
    // are made. The comma expression only gives the call a value to store.
    static const bool accessibleRows = (QAccessible::installFactory(accessibleSearchResultList), true);
    Q_UNUSED(accessibleRows);

    delegate_ = new SearchResultDelegate(*this);
    setItemDelegate(delegate_);
    // The view does not take ownership of the model.
    setModel(&results);
    setAccessibleName(QStringLiteral("Results"));
    // Every row has the same height: the view lays out a hundred thousand rows without
    // asking each.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QPalette plain = palette();
    // Paints the list's background in the window's colour, so it does not stand out as a white
    // field.
    plain.setColor(QPalette::Base, plain.color(QPalette::Window));
    setPalette(plain);
}

// In viewport coordinates. Empty for a row that does not exist and for a title that is neither of
// the two.
QRect SearchResultList::buttonRect(int row, const QString& title) const {
    const QRect item = visualRect(model()->index(row, 0));
    if (!item.isValid()) return {};
    const SearchResultDelegate::Layout l = delegate_->layout(item);
    return title == OPEN ? l.open : title == REVEAL ? l.reveal : QRect();
}

// The spoken form of a row: "shot.png — " with the snippet "Total 12" becomes "shot.png, Total
// 12". With no snippet the comma is left out as well.
QString SearchResultList::rowText(int row) const {
    const QModelIndex index = model()->index(row, 0);
    QString text = index.data(Qt::DisplayRole).toString();
    // An undated row shows its name and the dash with nothing after it; read aloud, the
    // dash would dangle.
    const QString dash = QStringLiteral(" — ");
    if (text.endsWith(dash)) text.chop(dash.size());
    const QString snippet = index.data(SearchResultsModel::SnippetRole).toString();
    if (!snippet.isEmpty()) text += QStringLiteral(", ") + snippet;
    return text;
}

QString SearchResultList::keysDescription() {
    return QStringLiteral("%1 opens the capture; %2 reveals it in the file manager.")
        .arg(OPEN_KEY.toString(QKeySequence::NativeText), REVEAL_KEY.toString(QKeySequence::NativeText));
}

void SearchResultList::keyPressEvent(QKeyEvent* event) {
    // Enter on the keypad carries the keypad modifier, which would make it differ from a plain
    // Return in the tests below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const QModelIndex current = currentIndex();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier)) {
        if (current.isValid()) {
            if (modifiers == Qt::ControlModifier)
                emit revealRequested(current.row());
            else
                emit openRequested(current.row());
        }
        // Accepted even with no current row, so the key does not travel on to the base class or
        // the parent. Other combinations, such as Shift+Return, fall through to QListView.
        event->accept();
        return;
    }
    // The Menu key comes as a context menu event of its own; Shift+F10 does not.
    if (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        // The positions can stay empty: for any reason but the mouse, contextMenuEvent takes the
        // place from the current row.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

// A mouse request is for the row under the pointer, which becomes current; any other is for the
// row that is current already. Without a row the event is ignored, so that the parent may handle
// it.
void SearchResultList::contextMenuEvent(QContextMenuEvent* event) {
    QModelIndex index;
    QPoint at;
    if (event->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
        if (index.isValid()) setCurrentIndex(index);
        at = event->globalPos();
    } else {
        index = currentIndex();
        if (index.isValid()) {
            // Must come before visualRect: scrolling moves the row, and a row out of view would
            // put the menu outside the list.
            scrollTo(index);
            const QRect row = visualRect(index);
            at = viewport()->mapToGlobal(QPoint(row.left() + INSET, row.center().y()));
        }
    }
    if (!index.isValid()) {
        event->ignore();
        return;
    }
    showRowMenu(index.row(), at);
    event->accept();
}

// popup() returns at once, so the menu has to live on the heap and delete itself on closing. The
// row number is read again when an item is chosen: a result that has moved from row 4 to 6 is
// requested as 6, and one that is gone is not requested at all.
void SearchResultList::showRowMenu(int row, const QPoint& globalPosition) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Stands for the result, not its place: a newer search may have replaced the list
    // by the time an item is chosen.
    const QPersistentModelIndex index = model()->index(row, 0);
    QAction* open = menu->addAction(OPEN, this, [this, index] {
        if (index.isValid()) emit openRequested(index.row());
    });
    QAction* reveal = menu->addAction(REVEAL, this, [this, index] {
        if (index.isValid()) emit revealRequested(index.row());
    });
    // Shown beside the items; the list, not the menu, acts on these keys.
    open->setShortcut(OPEN_KEY);
    reveal->setShortcut(REVEAL_KEY);
    // A wider context would let the menu's items compete with keyPressEvent for the same keys.
    for (QAction* item : {open, reveal})
        item->setShortcutContext(Qt::WidgetShortcut);
    menu->popup(globalPosition);
}
