/*
 * Checks a table of raw names against their quoted form: C escapes where there is a short one,
 * three-digit octal for other unprintable or malformed bytes, valid UTF-8 untouched.
 */
#include "platform/quote_name.h"

#include <gtest/gtest.h>

namespace {

TEST(QuoteName, AsTheCQuotingStyleShowsNames)
{
    struct Case {
        std::string_view name;
        const char* quoted;
    };
    // The name with a zero byte needs its length given, or it would end after "nul".
    const Case cases[] = {
        {"plain.bcm", "\"plain.bcm\""},
        {"two\nlines.bcm", "\"two\\nlines.bcm\""},
        {"tab\tcr\r\a\b\v\f", "\"tab\\tcr\\r\\a\\b\\v\\f\""},
        {"say \"hi\" \\ back", "\"say \\\"hi\\\" \\\\ back\""},
        {std::string_view("nul\0x\x1b\x7f", 7), "\"nul\\000x\\033\\177\""},
        {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""}, // UTF-8 stays as it is
        {"bad\xff\xc3", "\"bad\\377\\303\""},                         // bytes that are not
        {"over\xc0\xaf long\xed\xa0\x80", "\"over\\300\\257 long\\355\\240\\200\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::quotedName(c.name), c.quoted) << c.quoted;
}

} // namespace
