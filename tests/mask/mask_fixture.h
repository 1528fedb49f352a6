/*
 * Gives each test a fresh 30 x 20 gray document and releases it afterwards. A test draws its
 * selection with select, runs a command on the document, then checks the result with at, picture
 * or countSelected, which look the mask up through the document on each call and so follow a
 * command that replaces it. A test needing another size or pixel type calls make again, before
 * select, because the new document starts without the old one's mask.
 */
#pragma once
// A small gray document for the mask command tests, with helpers to read and set
// its selection mask.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/command_args.h"
#include "image/document.h"
#include "image/mask.h"
#include "image/pixel_buffer.h"

namespace masktest {

class MaskDocument : public testing::Test {
protected:
    void SetUp() override { make(30, 20); }
    void TearDown() override { image::releaseDocument(document); }

    void make(int width, int height, image::PixelType type = image::PixelType::Gray)
    {
        // SetUp has already made a document by the time a test calls make, so the old one is
        // released here. Pointers taken from it earlier, masks included, must not be used
        // afterwards.
        if (document)
            image::releaseDocument(document);
        image::PixelBuffer* buffer = image::createPixelBuffer(type, nullptr, width, height, 75);
        ASSERT_NE(buffer, nullptr);
        image::setFillByte(buffer, 0);
        document = image::createDocument(nullptr, buffer, nullptr, nullptr, 5020, nullptr);
        ASSERT_NE(document, nullptr);
    }

    image::Mask* selection() const { return image::documentMask(document); }
    int width() const { return document->width; }
    int height() const { return document->height; }

    int at(int x, int y) const { return image::maskValueAt(selection(), x, y); }

    // Makes a selection mask from a picture: '#' 255, '.' 0, '+' 128; the rest of
    // the document is 0.
    void select(const std::vector<std::string>& lines, int left = 0, int top = 0)
    {
        bool created = false;
        image::Mask* mask = image::maskOrCreate(document, false, true, &created);
        ASSERT_NE(mask, nullptr);
        for (std::size_t y = 0; y < lines.size(); ++y)
            for (std::size_t x = 0; x < lines[y].size(); ++x) {
                char c = lines[y][x];
                // Picture column x lands on document column left + x, so with left = 4 and top = 2
                // the first character sets (4, 2). The shifted picture must fit inside the
                // document; its lines may differ in length.
                image::maskRow(mask, 0, 0, top + static_cast<int>(y), true)[left + x] =
                    c == '#' ? 255 : c == '+' ? 128 : 0;
            }
        // The values were written straight into the rows, so the mask's bounds have to be worked
        // out again before a command relies on them. The local rectangle just receives the result.
        image::Rect bounds;
        image::recomputeMaskBounds(mask, &bounds);
    }

    // The selection over a rectangle: '#' 255, '.' 0, '+' anything between.
    std::vector<std::string> picture(const image::Rect& r) const
    {
        std::vector<std::string> out;
        // Rectangles include their right and bottom edges: {0, 0, 2, 1} gives two strings of three
        // characters.
        for (int y = r.top; y <= r.bottom; ++y) {
            std::string s;
            for (int x = r.left; x <= r.right; ++x)
                s += at(x, y) == 255 ? '#' : at(x, y) == 0 ? '.' : '+';
            out.push_back(s);
        }
        return out;
    }

    int countSelected() const
    {
        int n = 0;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                n += at(x, y) != 0;
        return n;
    }

    image::Document* document = nullptr;
};

} // namespace masktest
