// The bar's pop-ups show a white arrow pointing down beside their titles.
#include "shell/BarStyle.h"
#include "shell/ShortTitlePopUp.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The widths of the rows of bright pixels in `area` of `image`, top to bottom, rows
// without any left out.
std::vector<int> brightRowWidths(const QImage& image, const QRect& area) {
    std::vector<int> widths;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int width = 0;
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) > 150) ++width;
        if (width > 0) widths.push_back(width);
    }
    return widths;
}

TEST(BarPopupArrow, IsATrianglePointingDown) {
    const int font = QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_GE(font, 0);
    QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(font).first()));
    for (bool shortTitle : {false, true}) {
        SCOPED_TRACE(shortTitle ? "pop-up with a short title" : "plain pop-up");
        std::unique_ptr<QComboBox> popup =
            shortTitle ? std::make_unique<ShortTitlePopUp>() : std::make_unique<QComboBox>();
        popup->addItems({"Pad", "Gradient"});
        styleStylePopup(popup.get());
        popup->resize(90, 22);
        const QImage face = popup->grab().toImage();
        ASSERT_FALSE(face.isNull());
        // The drop-down part, inside the light border.
        const QRect dropDown(face.width() - 15, 3, 12, face.height() - 6);
        const std::vector<int> widths = brightRowWidths(face, dropDown);
        ASSERT_GE(widths.size(), 3u) << "an arrow is drawn";
        EXPECT_LE(widths.size(), 8u);
        EXPECT_GE(widths.front(), 5) << "wide at the top";
        EXPECT_LE(widths.back(), 2) << "a point at the bottom";
        for (size_t row = 1; row < widths.size(); ++row)
            EXPECT_LT(widths[row], widths[row - 1]) << "row " << row;
    }
}

} // namespace
