/*
 * Checks TVariantList and TNamedVariantList: joining, indexes out of range, first-match IndexOf,
 * case-insensitive name search with duplicates kept, and Fill leaving the list as it was on
 * unequal arrays.
 */
#include "framework/text/xyList.h"

#include <gtest/gtest.h>

using text::Variant;

TEST(VariantList, GetListSeparatesOnlyAfterText) {
    TVariantList l;
    for (const Variant& v : {Variant(), Variant("a"), Variant(), Variant("b")})
        l.Add(v);
    // A separator goes before an item only once the joined text is non-empty. The leading empty
    // item adds nothing, while the empty third item still puts ", " after "a".
    EXPECT_EQ(l.GetList(", "), "a, , b");
}

TEST(VariantList, IndexesOutsideTheRange) {
    TVariantList l;
    EXPECT_EQ(l.Count(), 0);
    l.Clear();
    l.Add(1);
    l.Add(2);
    EXPECT_TRUE(l.GetValue(-1).isNull());
    EXPECT_TRUE(l.GetValue(2).isNull());
    l.Delete(-1);
    l.Delete(2);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_THROW(l.Insert(3, 3), std::out_of_range);
    // The value comes first and the index second. Index 2 equals Count and appends 0 at the end,
    // while index 3 above is past the end and throws.
    l.Insert(0, 2);
    EXPECT_EQ(l.GetValue(2).toInt(), 0);
}

TEST(VariantList, IndexOfFindsTheFirstAndRaisesOnImpossibleComparison) {
    TVariantList l;
    l.Add(3);
    l.Add(7);
    l.Add(7.0);
    EXPECT_EQ(l.IndexOf(7), 1);
    EXPECT_EQ(l.IndexOf("7"), 1);
    EXPECT_EQ(l.IndexOf(8), -1);
    TVariantList ints;
    ints.Add(1);
    EXPECT_THROW(ints.IndexOf("abc"), text::VariantError);
}

TEST(NamedVariantList, DuplicateNamesAndCaseInsensitiveSearch) {
    TNamedVariantList l;
    l.Add("Host", 1);
    l.Add("host", 2);
    EXPECT_EQ(l.Count(), 2);
    int index = -5;
    // The index starts at -5 to show that SearchItem overwrites it whether the name is found or
    // not.
    ASSERT_TRUE(l.SearchItem("HOST", index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(l.GetValue(0).toInt(), 1);
    EXPECT_FALSE(l.SearchItem("port", index));
    EXPECT_EQ(index, -1);
    EXPECT_THROW(l.Delete(2), std::out_of_range);
    EXPECT_EQ(l.Count(), 2);
}

TEST(NamedVariantList, FillWithUnequalArraysKeepsTheOldPairs) {
    TNamedVariantList l;
    l.Add("a", 1);
    try {
        l.Fill({"x", "y"}, {1, 2, 3});
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Кол-во значений в массивах разное");
    }
    EXPECT_EQ(l.Count(), 1);
    l.Fill({"x", "y"}, {1, 2});
    EXPECT_EQ(l.Names, (std::vector<std::string>{"x", "y"}));
}
