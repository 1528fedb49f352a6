// The style names that the help page, the manual page, the README and the HTML help
// give are the painter's own table of styles, in its order.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "app/paint_command.h"
#include "paint/painter.h"
#include "paint/styles.h"

namespace {

// The path is taken from two levels above the test data folder. A file that cannot be opened gives
// an empty string, so callers assert on that first and a missing file is not mistaken for a wrong
// list.
std::string readSource(const std::string& relative)
{
    std::ifstream in(std::string(DAUBERY_TEST_DATA) + "/../../" + relative);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string joined(const std::string& between, const std::string& last, bool markDefault,
                   const std::string& open = "", const std::string& close = "")
{
    std::string text;
    for (int i = 0; i < paint::kStyleCount; ++i) {
        // The separator goes before each name but the first, and `last` replaces `between` before
        // the final one: A, B, C with ", " and " or " give "A, B or C".
        if (i > 0)
            text += i + 1 < paint::kStyleCount ? between : last;
        text += open + std::string(paint::styleName(static_cast<paint::Style>(i))) + close;
        if (markDefault && static_cast<paint::Style>(i) == paint::PaintOptions{}.style)
            text += " (default)";
    }
    return text;
}

TEST(StyleNames, TheHelpTextsNameTheTablesStyles)
{
    const std::string help(app::kPaintHelpPage);
    EXPECT_NE(help.find("--style S        " + joined(", ", " or ", true) + "\n"), std::string::npos) << help;
    const std::string manual = readSource("dist/daubery.1");
    ASSERT_FALSE(manual.empty());
    // The page is searched as roff source, where the option's hyphens are written `\-`.
    EXPECT_NE(manual.find(".BR \\-\\-style \" " + joined("|", "|", false) + "\"\n"), std::string::npos);
    const std::string readme = readSource("README.md");
    ASSERT_FALSE(readme.empty());
    EXPECT_NE(readme.find("`--style " + joined("|", "|", false) + "`"), std::string::npos);
    std::string html = readSource("docs/help/daubery.html");
    ASSERT_FALSE(html.empty());
    // The sentence may be wrapped in the HTML source, so line ends become blanks before the
    // search.
    std::replace(html.begin(), html.end(), '\n', ' ');
    EXPECT_NE(html.find("Styles are " + joined(", ", " and ", false, "<code>", "</code>") + ";"), std::string::npos);
}

} // namespace
