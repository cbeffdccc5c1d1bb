#include "platform/ui/SmallIcon.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyleFactory>
#include <gtest/gtest.h>
#include <memory>

namespace qv {
namespace {

// The buttons' icons drawn from the small icon are the style's own, pixel
// for pixel, at the sizes a button draws, enabled and disabled; nothing
// larger than asked is kept.
TEST(SmallIcon, DrawsWhatTheStylesIconDrawsAndKeepsNoLargeImage) {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_TRUE(fusion);
    const QStyle::StandardPixmap used[] = {
        QStyle::SP_BrowserReload,     QStyle::SP_DialogSaveButton,   QStyle::SP_ArrowDown,
        QStyle::SP_MediaPause,        QStyle::SP_FileDialogInfoView, QStyle::SP_FileIcon,
        QStyle::SP_MessageBoxWarning,
    };
    for (const QStyle::StandardPixmap which : used) {
        SCOPED_TRACE(int(which));
        const QIcon full = fusion->standardIcon(which);
        const QIcon small = smallStandardIcon(*fusion, which);
        ASSERT_FALSE(small.isNull());
        for (const QSize& s : small.availableSizes())
            EXPECT_LE(std::max(s.width(), s.height()), 32);
        for (const int side : {16, 20, 24, 32})
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                SCOPED_TRACE(side * 10 + int(mode));
                const QImage want = full.pixmap(QSize(side, side), 1.0, mode).toImage();
                const QImage got = small.pixmap(QSize(side, side), 1.0, mode).toImage();
                EXPECT_EQ(got.size(), want.size());
                EXPECT_TRUE(got.convertToFormat(QImage::Format_ARGB32) ==
                            want.convertToFormat(QImage::Format_ARGB32));
            }
    }
}

} // namespace
} // namespace qv
