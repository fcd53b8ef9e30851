#include "library/SearchWindow.h"

#include "library/ElidedLabel.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

QFont systemFontOfSize(int pixels) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

QString resultRowText(const SearchResult& result) {
    QString date;
    if (result.date > 0) {
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(result.date * 1000)));
        date = QLocale::system().toString(when, QLocale::ShortFormat);
    }
    return QFileInfo(result.path).fileName() + QStringLiteral(" — ") + date;
}

} // namespace

SearchWindow::SearchWindow(QWidget* parent)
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

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setFrameShape(QFrame::NoFrame);
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(12, 10, 12, 10);
    listLayout_->setSpacing(6);
    listLayout_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll_->setWidget(list_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(scroll_, 1);
}

QString SearchWindow::queryText() const {
    return field_->text();
}

void SearchWindow::clearList() {
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void SearchWindow::showResults(const SearchOutcome& outcome, const QString& query) {
    clearList();
    auto addLabel = [this](const QString& text) {
        auto* label = new QLabel(text);
        label->setFont(systemFontOfSize(13));
        listLayout_->addWidget(label);
    };
    if (outcome.noCandidates) {
        addLabel(QStringLiteral("No index yet — press Rebuild Index."));
    } else if (outcome.results.empty()) {
        addLabel(noMatchText(query));
    }

    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    for (int i = 0; i < int(outcome.results.size()); ++i) {
        const SearchResult& result = outcome.results[size_t(i)];
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        auto* label = new ElidedLabel(resultRowText(result), Qt::ElideMiddle);
        label->setFont(systemFontOfSize(12));
        auto* open = new QPushButton(QStringLiteral("Open"));
        open->setAutoDefault(false);
        connect(open, &QPushButton::clicked, this, [this, i] { emit openRequested(i); });
        auto* reveal = new QPushButton(QStringLiteral("Reveal"));
        reveal->setAutoDefault(false);
        connect(reveal, &QPushButton::clicked, this, [this, i] { emit revealRequested(i); });
        rowLayout->addWidget(label, 1);
        rowLayout->addWidget(open);
        rowLayout->addWidget(reveal);
        listLayout_->addWidget(row);

        auto* snippet = new ElidedLabel(result.snippet, Qt::ElideRight);
        snippet->setFont(systemFontOfSize(11));
        snippet->setPalette(secondary);
        listLayout_->addWidget(snippet);
    }
    scroll_->verticalScrollBar()->setValue(0);
}
