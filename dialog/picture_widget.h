#pragma once
// The dialog's picture: the program's dialog bitmap at the top-left of its area, its
// white background left out so the dialog shows through.

#include <QImage>
#include <QWidget>

namespace dialog {

struct PictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const PictureSize&) const = default;
};

// The size the picture is drawn at in an area of areaWidth x areaHeight. A picture
// that fits is drawn at its own size (the rest of the area is dialog face). One that
// does not is shrunk to the area's width at its own aspect ratio, or to the area's
// height when that is still too tall (integer division, so never larger than the area).
PictureSize scaledPictureSize(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);

class PictureWidget : public QWidget {
public:
    // rgb: width x height pixels, three bytes each, rows top down, no padding.
    PictureWidget(int width, int height, const unsigned char* rgb, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The picture as drawn now, for the given area: white already made transparent.
    QImage pictureFor(QSize area) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;  // ARGB, white pixels fully transparent
};

} // namespace dialog
