#include "library/SearchWindow.h"

#include "library/SearchResultsModel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <optional>

namespace {

QFont systemFontOfSize(int pixels) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

const QString OPEN = QStringLiteral("Open");
const QString REVEAL = QStringLiteral("Reveal");

constexpr int INSET = 12;      // the list's left and right insets
constexpr int SPACING = 6;     // between the row, its snippet and the next row
constexpr int ROW_SPACING = 8; // between the label and the buttons

} // namespace

// Draws each result as its row (label, "Open", "Reveal") over its snippet, and turns a
// click on a drawn button into the window's request for that row.
class SearchResultDelegate : public QStyledItemDelegate {
  public:
    enum Button { open, reveal };

    explicit SearchResultDelegate(SearchWindow& window)
        : QStyledItemDelegate(&window)
        , window_(window)
        , rowFont_(systemFontOfSize(12))
        , snippetFont_(systemFontOfSize(11)) {
        openSize_ = QPushButton(OPEN).sizeHint();
        revealSize_ = QPushButton(REVEAL).sizeHint();
        rowHeight_ = std::max({openSize_.height(), revealSize_.height(), QFontMetrics(rowFont_).height()});
    }

    struct Layout {
        QRect label, open, reveal, snippet;
    };

    Layout layout(const QRect& item) const {
        Layout l;
        const int left = item.left() + INSET;
        const int right = item.right() - INSET;
        const int top = item.top();
        l.reveal = QRect(right - revealSize_.width() + 1, top + (rowHeight_ - revealSize_.height()) / 2,
                         revealSize_.width(), revealSize_.height());
        l.open = QRect(l.reveal.left() - ROW_SPACING - openSize_.width(),
                       top + (rowHeight_ - openSize_.height()) / 2, openSize_.width(), openSize_.height());
        l.label = QRect(left, top, std::max(0, l.open.left() - ROW_SPACING - left), rowHeight_);
        l.snippet = QRect(left, top + rowHeight_ + SPACING, std::max(0, right - left + 1),
                          QFontMetrics(snippetFont_).height());
        return l;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), rowHeight_ + SPACING + QFontMetrics(snippetFont_).height() + SPACING};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const Layout l = layout(option.rect);
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        painter->save();

        painter->setFont(rowFont_);
        painter->setPen(option.palette.color(QPalette::WindowText));
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->drawText(l.label, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(rowFont_).elidedText(text, Qt::ElideMiddle, l.label.width()));

        for (const auto& [rect, title, which] :
             {std::tuple{l.open, OPEN, Button::open}, std::tuple{l.reveal, REVEAL, Button::reveal}}) {
            QStyleOptionButton button;
            button.initFrom(view);
            button.rect = rect;
            button.text = title;
            button.state = QStyle::State_Enabled | QStyle::State_Raised;
            if (pressed_ && pressed_->row == index.row() && pressed_->button == which)
                button.state = QStyle::State_Enabled | QStyle::State_Sunken;
            style->drawControl(QStyle::CE_PushButton, &button, painter, view);
        }

        painter->setFont(snippetFont_);
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        const QString snippet = index.data(SearchResultsModel::SnippetRole).toString();
        painter->drawText(l.snippet, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(snippetFont_).elidedText(snippet, Qt::ElideRight, l.snippet.width()));
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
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
            pressed_.reset();
            if (hit) pressed_ = Pressed{index.row(), *hit};
            return bool(hit);
        }
        const std::optional<Pressed> was = std::exchange(pressed_, std::nullopt);
        if (!was || !hit || was->row != index.row() || was->button != *hit) return bool(was);
        if (*hit == Button::open)
            emit window_.openRequested(index.row());
        else
            emit window_.revealRequested(index.row());
        return true;
    }

  private:
    struct Pressed {
        int row;
        Button button;
    };

    SearchWindow& window_;
    QFont rowFont_;
    QFont snippetFont_;
    QSize openSize_;
    QSize revealSize_;
    int rowHeight_ = 0;
    std::optional<Pressed> pressed_;
};

SearchWindow::SearchWindow(SearchResultsModel& results, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowSystemMenuHint) {
    setWindowTitle(QStringLiteral("Search Captures by Text"));
    resize(520, 560);

    // The top row keeps its place when the window is resized.
    auto* top = new QWidget;
    top->setFixedHeight(52);
    field_ = new QLineEdit(top);
    field_->setPlaceholderText(QStringLiteral("Type a word from a capture…"));
    field_->setGeometry(12, 14, 300, 26);
    auto* search = new QPushButton(QStringLiteral("Search"), top);
    search->setGeometry(322, 14, 84, 26);
    auto* rebuild = new QPushButton(QStringLiteral("Rebuild Index"), top);
    rebuild->setGeometry(414, 14, 96, 26);
    rebuild->setAutoDefault(false);
    connect(field_, &QLineEdit::returnPressed, this, &SearchWindow::searchRequested);
    connect(search, &QPushButton::clicked, this, &SearchWindow::searchRequested);
    connect(rebuild, &QPushButton::clicked, this, &SearchWindow::rebuildRequested);

    message_ = new QLabel;
    message_->setFont(systemFontOfSize(13));
    message_->setContentsMargins(INSET, 10, INSET, 10);
    message_->hide();

    list_ = new QListView;
    delegate_ = new SearchResultDelegate(*this);
    list_->setItemDelegate(delegate_);
    list_->setModel(&results);
    // Every row has the same height: the view lays out a hundred thousand rows without
    // asking each.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QPalette plain = list_->palette();
    plain.setColor(QPalette::Base, plain.color(QPalette::Window));
    list_->setPalette(plain);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(message_);
    layout->addSpacing(10);
    layout->addWidget(list_, 1);
}

QString SearchWindow::queryText() const {
    return field_->text();
}

void SearchWindow::showMessage(const QString& message) {
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
}

QString SearchWindow::message() const {
    return message_->isHidden() ? QString() : message_->text();
}

void SearchWindow::scrollToTop() {
    list_->scrollToTop();
}

QRect SearchWindow::buttonRect(int row, const QString& title) const {
    const QRect item = list_->visualRect(list_->model()->index(row, 0));
    if (!item.isValid()) return {};
    const SearchResultDelegate::Layout l = delegate_->layout(item);
    return title == OPEN ? l.open : title == REVEAL ? l.reveal : QRect();
}
