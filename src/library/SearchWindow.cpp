/*
 * Builds the search window's widgets and passes user actions on as signals; it runs no search
 * itself. The field, the buttons and the list are wired straight to the window's own signals, so
 * whoever receives searchRequested reads queryText() and reports back through showMessage() or the
 * results model. The message label sits between the top row and the list and takes up room only
 * while it is shown.
 */
#include "library/SearchWindow.h"

#include "library/SearchResultList.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QFont systemFontOfSize(int pixels) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

} // namespace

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
    // Return on the focused button searches too, and the button shows that it is the one
    // Return presses.
    search->setDefault(true);
    auto* rebuild = new QPushButton(QStringLiteral("Rebuild Index"), top);
    rebuild->setGeometry(414, 14, 96, 26);
    // Return on this button, when focused, must not start a rebuild; Space and the mouse still
    // press it.
    rebuild->setAutoDefault(false);
    connect(field_, &QLineEdit::returnPressed, this, &SearchWindow::searchRequested);
    connect(search, &QPushButton::clicked, this, &SearchWindow::searchRequested);
    connect(rebuild, &QPushButton::clicked, this, &SearchWindow::rebuildRequested);

    message_ = new QLabel;
    message_->setFont(systemFontOfSize(13));
    message_->setContentsMargins(12, 10, 12, 10);
    // Hidden explicitly, so showing the window does not bring up an empty label.
    message_->hide();

    list_ = new SearchResultList(results);
    connect(list_, &SearchResultList::openRequested, this, &SearchWindow::openRequested);
    connect(list_, &SearchResultList::revealRequested, this, &SearchWindow::revealRequested);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(message_);
    layout->addSpacing(10);
    // The stretch gives the list all the height left over when the window grows.
    layout->addWidget(list_, 1);

    // Tab order can only link widgets of one window, so this follows the layout, which has made
    // the top row and the list children of this window.
    setTabOrder(field_, search);
    setTabOrder(search, rebuild);
    setTabOrder(rebuild, list_);
}

QListView* SearchWindow::resultList() const {
    return list_;
}

QString SearchWindow::queryText() const {
    return field_->text();
}

void SearchWindow::showMessage(const QString& message) {
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
}

QString SearchWindow::message() const {
    // isHidden() rather than !isVisible(): a message set before the window itself is shown is
    // still returned.
    return message_->isHidden() ? QString() : message_->text();
}

void SearchWindow::scrollToTop() {
    list_->scrollToTop();
}

QRect SearchWindow::buttonRect(int row, const QString& title) const {
    return list_->buttonRect(row, title);
}
