/*
 * Turns raw RGB rows into an image with transparent white once, in the constructor, then fits it
 * to the widget's size at every paint. Bad constructor input leaves the image null, which gives
 * zero size hints and an empty paint.
 */
#include "dialog/picture_widget.h"

#include <QPainter>

namespace dialog {

PictureSize scaledPictureSize(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight)
{
    // A null picture has width 0 and ends here, before the divisions below.
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    if (areaWidth >= pictureWidth && areaHeight >= pictureHeight)
        return {pictureWidth, pictureHeight};
    // A 200 x 100 picture in a 120 x 90 area becomes 120 x 60. In 150 x 50 the first try is 150 x
    // 75, too tall, so the height becomes 50 and the width 100.
    int w = areaWidth;
    int h = static_cast<int>(static_cast<long long>(areaWidth) * pictureHeight / pictureWidth);
    if (h > areaHeight) {
        h = areaHeight;
        w = static_cast<int>(static_cast<long long>(areaHeight) * pictureWidth / pictureHeight);
    }
    return {w, h};
}

PictureWidget::PictureWidget(int width, int height, const unsigned char* rgb, QWidget* parent)
    : QWidget(parent)
{
    if (width <= 0 || height <= 0 || rgb == nullptr)
        return;
    picture_ = QImage(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture_.scanLine(y));
        const unsigned char* src = rgb + static_cast<long long>(y) * width * 3;
        for (int x = 0; x < width; ++x, src += 3) {
            // Only exact white is dropped; 254, 255, 255 stays opaque.
            bool white = src[0] == 255 && src[1] == 255 && src[2] == 255;
            row[x] = white ? qRgba(255, 255, 255, 0) : qRgb(src[0], src[1], src[2]);
        }
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize PictureWidget::sizeHint() const
{
    return picture_.isNull() ? QSize(0, 0) : picture_.size();
}

QSize PictureWidget::minimumSizeHint() const
{
    // Lets a layout narrow the widget to half the picture's width, where pictureFor() shrinks the
    // picture to match.
    return picture_.isNull() ? QSize(0, 0) : picture_.size() / 2;
}

QImage PictureWidget::pictureFor(QSize area) const
{
    PictureSize size = scaledPictureSize(picture_.width(), picture_.height(), area.width(), area.height());
    if (size.width <= 0 || size.height <= 0)
        return {};
    if (size.width == picture_.width() && size.height == picture_.height())
        return picture_;
    // The white background was made transparent before scaling, so the shrunk
    // picture's edges blend into the dialog instead of keeping a pale fringe.
    return picture_.scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void PictureWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QImage shown = pictureFor(size());
    if (!shown.isNull())
        painter.drawImage(0, 0, shown);
}

} // namespace dialog
