/*
 * Builds a fixed window from a list of records and fills in its pictures as worker threads finish
 * them. A job per row decodes its file on the pool and posts the result to the main thread, where
 * showThumbnail puts it on the button with the same row number. The row number is the only link
 * between a job, its button and the signals, so rows are never added, removed or reordered after
 * construction. The window itself opens, reveals and clears nothing: its buttons only emit signals
 * carrying that number.
 */
#include "library/HistoryWindow.h"

#include "library/ElidedLabel.h"
#include "library/HistoryThumbnail.h"

#include <QApplication>
#include <QDateTime>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Used both as the button's fixed size and as its icon size, so the picture can fill the button.
// showThumbnail fits pictures into the same box.
constexpr QSize THUMBNAIL_BUTTON(36, 48);

QFont systemFontOfSize(int pixels) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

} // namespace

// Keeps the order and tests for an empty path first, so `exists` is never asked about one. Nothing
// is altered in a kept record, so comparing the counts is enough to detect a change: five records
// with one empty path and one missing file give three kept and `changed` true.
TidiedHistory tidyHistory(const std::vector<HistoryItem>& history,
                          const std::function<bool(const QString& path)>& exists) {
    TidiedHistory tidied;
    for (const HistoryItem& record : history)
        if (!record.path.isEmpty() && exists(record.path)) tidied.kept.push_back(record);
    tidied.changed = tidied.kept.size() != history.size();
    return tidied;
}

QString historyRowText(const HistoryItem& record) {
    QString date;
    if (record.date) {
        // The record holds seconds with a fraction and Qt wants whole milliseconds: 1700000000.25
        // becomes 1700000000250.
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*record.date * 1000)));
        date = QLocale::system().toString(when, QLocale::ShortFormat);
    }
    return QFileInfo(record.path).fileName() + QStringLiteral(" — ") + date;
}

HistoryWindow::HistoryWindow(const std::vector<HistoryItem>& rows, QThreadPool& thumbnailPool,
                             QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowSystemMenuHint) {
    setWindowTitle(QStringLiteral("Capture History"));
    resize(480, 560);

    // Thumbnails are decoded on the pool, started before the rows are built so that the
    // decoding runs meanwhile; each result is handed to the main thread through the
    // application object, which outlives every window, and dropped there when this
    // window is gone. None is shown before this constructor has made every row.
    pendingThumbnails_ = int(rows.size());
    QPointer<HistoryWindow> guard(this);
    for (int i = 0; i < int(rows.size()); ++i) {
        // Each job takes its own copy of the path, because `rows` is only borrowed for the length
        // of this constructor.
        const QString path = rows[size_t(i)].path;
        thumbnailPool.start([guard, i, path] {
            QImage thumbnail = historyThumbnail(path);
            QMetaObject::invokeMethod(
                QApplication::instance(),
                [guard, i, path, thumbnail = std::move(thumbnail)] {
                    if (guard) guard->showThumbnail(i, path, thumbnail);
                },
                Qt::QueuedConnection);
        });
    }

    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(12, 10, 12, 10);
    listLayout->setSpacing(6);
    listLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    if (rows.empty()) {
        auto* empty = new QLabel(QStringLiteral("No captures yet — save one and it will appear here."));
        empty->setFont(systemFontOfSize(13));
        listLayout->addWidget(empty);
    }

    QFileIconProvider icons;
    for (int i = 0; i < int(rows.size()); ++i) {
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);

        auto* thumbnail = new QToolButton;
        thumbnail->setAutoRaise(true);
        thumbnail->setFixedSize(THUMBNAIL_BUTTON);
        thumbnail->setIconSize(THUMBNAIL_BUTTON);
        thumbnail->setToolTip(QStringLiteral("Show in Folder"));
        thumbnail->setAccessibleName(QStringLiteral("Show in Folder"));
        connect(thumbnail, &QToolButton::clicked, this, [this, i] { emit revealRequested(i); });

        auto* label = new ElidedLabel(historyRowText(rows[size_t(i)]), Qt::ElideMiddle);
        label->setFont(systemFontOfSize(12));

        auto* open = new QPushButton(QStringLiteral("Open"));
        open->setAutoDefault(false);
        connect(open, &QPushButton::clicked, this, [this, i] { emit openRequested(i); });

        rowLayout->addWidget(thumbnail);
        rowLayout->addWidget(label, 1);
        rowLayout->addWidget(open);
        listLayout->addWidget(row);
        // Pushed in row order, so that index i here is the i of the job started above.
        thumbnailButtons_.push_back(thumbnail);
    }

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);

    auto* strip = new QWidget;
    strip->setFixedHeight(44);
    auto* clear = new QPushButton(QStringLiteral("Clear History"), strip);
    clear->setAutoDefault(false);
    clear->setGeometry(12, 8, 120, 28);
    connect(clear, &QPushButton::clicked, this, &HistoryWindow::clearRequested);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll, 1);
    layout->addWidget(strip);
}

// Runs once per row on the main thread, in whatever order the jobs finish. A null image still
// counts as an answer and gets the file type's icon.
void HistoryWindow::showThumbnail(int row, const QString& path, const QImage& thumbnail) {
    QToolButton* button = thumbnailButtons_[size_t(row)];
    if (thumbnail.isNull()) {
        button->setIcon(QFileIconProvider().icon(QFileInfo(path)));
    } else {
        // Scaled in device pixels to stay sharp: at ratio 2 the box is 72 by 96, so a 144 by 72
        // thumbnail becomes 72 by 36 and shows as 36 by 18 on the button.
        const qreal ratio = devicePixelRatioF();
        QImage fitted =
            thumbnail.scaled(THUMBNAIL_BUTTON * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        fitted.setDevicePixelRatio(ratio);
        button->setIcon(QIcon(QPixmap::fromImage(fitted)));
    }
    // Failed decodes count down too, so the signal comes after the last row whatever happened.
    // With no rows this is never reached and the signal is never sent.
    if (--pendingThumbnails_ == 0) emit thumbnailsReady();
}
