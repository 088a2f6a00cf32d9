/*
 * Checks text::Variant. An empty value and Null compare unequal yet both print as empty text.
 * Equality converts between numbers, strings and booleans, and throws VariantError when a string
 * cannot become a number. Values print with a comma as the decimal separator, True for booleans
 * and dd.mm.yyyy for dates.
 */
#include "framework/text/Variant.h"

#include <gtest/gtest.h>

using text::Variant;
using text::VariantError;

TEST(Variant, EmptyAndNullDiffer) {
    EXPECT_TRUE(Variant().isEmpty());
    EXPECT_TRUE(Variant::Null().isNull());
    EXPECT_FALSE(Variant() == Variant::Null());
    EXPECT_TRUE(Variant::Null() == Variant::Null());
    EXPECT_EQ(Variant::Null().toString(), "");
    EXPECT_EQ(Variant().toString(), "");
}

TEST(Variant, EqualityAcrossKinds) {
    struct Case {
        Variant a, b;
        bool equal;
    } cases[] = {
        {Variant(5), Variant(5.0), true},   {Variant(5), Variant("5"), true},   {Variant("abc"), Variant("abc"), true},
        {Variant("abc"), Variant("ABC"), false}, {Variant(), Variant(""), true}, {Variant(), Variant(0), true},
        {Variant(1), Variant::Null(), false}, {Variant(true), Variant(1), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.toString() << " vs " << c.b.toString();
    // No common form exists for a non-numeric string and an integer, so the comparison throws
    // instead of giving an answer.
    EXPECT_THROW((void)(Variant("abc") == Variant(1)), VariantError);
}

TEST(Variant, TextForms) {
    EXPECT_EQ(Variant(static_cast<int64_t>(1) << 40).toString(), "1099511627776");
    EXPECT_EQ(Variant(2.5).toString(), "2,5");
    EXPECT_EQ(Variant(true).toString(), "True");
    EXPECT_EQ(Variant(text::EncodeDateTime({2022, 3, 5, 0, 0, 0, 0})).toString(), "05.03.2022");
    EXPECT_EQ(Variant("42").toInt(), 42);
    EXPECT_THROW(Variant("x").toInt(), VariantError);
}
