/*
 * Gives each drawing test a fresh document, a running stroke engine and a ready command record.
 * SetUp starts the engine and makes a 40 x 30 gray picture of level 100; a test may replace it
 * through make. The test then fills a DrawArgs with drawArgs, runs a command on the document and
 * reads bytes back with pixel. TearDown releases the document first and the engine after it.
 */
#pragma once
// Documents and command records for the drawing command tests.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "brush/stroke.h"
#include "image/color.h"
#include "image/command_args.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/pixel_buffer.h"

namespace drawtest {

// Sets the gray level alone and tells completeColor which space it was given in. The level is cut
// to a byte, so it should lie between 0 and 255.
inline image::ColorSpec gray(int level)
{
    image::ColorSpec c;
    c.gray = static_cast<std::uint8_t>(level);
    image::completeColor(c, image::kSpaceGray);
    return c;
}

inline image::ColorSpec rgb(int r, int g, int b)
{
    image::ColorSpec c;
    c.r = static_cast<std::uint8_t>(r);
    c.g = static_cast<std::uint8_t>(g);
    c.b = static_cast<std::uint8_t>(b);
    image::completeColor(c, image::kSpaceRgb);
    return c;
}

class DrawDocument : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(brush::initStrokeEngine());
        make(40, 30, image::PixelType::Gray, 100);
    }
    void TearDown() override
    {
        image::releaseDocument(document);
        brush::releaseStrokeEngine();
    }

    // Can be called again within a test, since it releases the previous document first; pointers
    // to objects of the old one are then no longer valid. It returns void because the ASSERT
    // macros need that.
    void make(int width, int height, image::PixelType type, std::uint8_t background,
              const image::Palette* palette = nullptr)
    {
        if (document)
            image::releaseDocument(document);
        image::PixelBuffer* buffer = image::createPixelBuffer(type, palette, width, height, 75);
        ASSERT_NE(buffer, nullptr);
        image::setFillByte(buffer, background);
        document = image::createDocument(nullptr, buffer, nullptr, nullptr, 5020, nullptr);
        ASSERT_NE(document, nullptr);
    }

    // A floating object of w x h gray pixels at (x, y), selected.
    image::ImageObject* addObject(int x, int y, int w, int h, std::uint8_t value)
    {
        image::PixelBuffer* buffer = image::createPixelBuffer(image::PixelType::Gray, nullptr, w, h, 75);
        image::setFillByte(buffer, value);
        image::Mask* own = image::createMask(nullptr, w, h, true, true);
        image::Rect r = image::rectOfSize(x, y, w, h);
        image::ImageObject* object = image::appendObject(document, buffer, own, &r);
        object->selected = 1;
        return object;
    }

    // Byte c of pixel (x, y) of an object (the base object by default).
    int pixel(int x, int y, int c = 0, image::ImageObject* object = nullptr) const
    {
        // x and y are document coordinates, so the object's corner is taken off: for an object at
        // (5, 6), pixel (7, 6) is byte column 2 of its row 0. Nothing checks the range; the point
        // must lie inside the object.
        if (!object)
            object = image::baseObject(document);
        image::PixelBuffer* b = object->pixels.current;
        return image::pixelPointer(b, x - object->rect.left, y - object->rect.top)[c];
    }

    // The record points into the caller's vector, so that vector must outlive the record and not
    // grow meanwhile. Black fill and white outline both differ from the background of 100. Mode 0
    // draws the outline, 1 the fill, 2 both.
    image::DrawArgs drawArgs(int fillMode, int size, int feather, std::vector<image::ArgPoint>& points)
    {
        image::DrawArgs args;
        args.id = 30342;
        args.fillMode = fillMode;
        std::strcpy(args.styleName, "Solid");
        args.size = size;
        args.feather = feather;
        args.fillColor = gray(0);
        args.outlineColor = gray(255);
        args.pointCount = static_cast<int>(points.size());
        args.points = points.data();
        return args;
    }

    image::Document* document = nullptr;
};

} // namespace drawtest
