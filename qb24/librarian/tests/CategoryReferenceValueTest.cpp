// Category-referenced values in memory: their changed flag, NULL rules, category and text form.
#include "librarian/SearchableValue.h"
#include "librarian/ValueDateReferenceWithCategory.h"
#include "librarian/ValueReferenceWithCategory.h"
#include "librarian/ValueTimeReferenceWithCategory.h"

#include <gtest/gtest.h>

using namespace librarian;

namespace {

enum class Category : int { Title = 1, Rating = 3 };

const std::string kTable = "MetaData";
const std::string kKey = "id";
const std::string kTypeColumn = "type";
const std::string kTextColumn = "text";

template <class C, class V>
using Reference = ValueReferenceWithCategory<long long, C, V>;

template <class Column, class C>
Column make(const Value<long long>& key, C category)
{
    return Column("Track", "property", &key, &kTable, &kKey, &kTypeColumn, &kTextColumn, category);
}

} // namespace

TEST(CategoryReferenceValueTest, EverySetMarksChangedAndSetNullOnlyWhenNotNull)
{
    Value<long long> key("Track", "id");
    auto flag = make<Reference<Category, bool>>(key, Category::Title);
    EXPECT_TRUE(flag.isNull());
    EXPECT_FALSE(flag.isChanged());
    flag.setNull();
    EXPECT_FALSE(flag.isChanged()) << "already NULL";
    flag = false; // the zero value it already holds
    EXPECT_TRUE(flag.isChanged());
    EXPECT_FALSE(flag.isNull());
    flag.setChanged(false);
    flag = false;
    EXPECT_TRUE(flag.isChanged()) << "no comparison with the value held";
    flag.setChanged(false);
    flag.setNull();
    EXPECT_TRUE(flag.isChanged());
    EXPECT_EQ(flag.getVariant(), ValueVariant(NullValue()));
}

TEST(CategoryReferenceValueTest, ReadsKeepTheValueOnNullAndNeverMarkChanged)
{
    Value<long long> key("Track", "id");
    auto rating = make<Reference<long long, int>>(key, 3LL);
    rating.setFromVariant(5);
    EXPECT_EQ(rating.setFromVariant(NullValue()), 0);
    EXPECT_TRUE(rating.isNull());
    EXPECT_EQ(rating.toString(), "5");
    EXPECT_EQ(rating.setFromVariant(std::string("6")), 2);
    EXPECT_EQ(rating.getValue(), 0);
    EXPECT_TRUE(rating.isNull()) << "another alternative leaves the NULL mark";
    EXPECT_FALSE(rating.isChanged());

    auto title = make<Reference<Category, std::string>>(key, Category::Title);
    title = "x";
    title = std::string();
    EXPECT_TRUE(title.isNull()) << "an empty text is NULL";
    EXPECT_TRUE(title.isChanged());
    title.setFromVariant(std::string("y"));
    EXPECT_FALSE(title.isNull());
    title.setFromVariant(std::string());
    EXPECT_TRUE(title.isNull());
    EXPECT_EQ(title.getVariant(), ValueVariant(NullValue()));

    auto base = ValueReferenceWithCategoryBase<long long, Category, std::string>(
        "Track", "p", &key, &kTable, &kKey, &kTypeColumn, &kTextColumn, Category::Title);
    base = std::string();
    EXPECT_FALSE(base.isNull());
    EXPECT_EQ(base.getVariant(), ValueVariant(std::string()));
}

TEST(CategoryReferenceValueTest, InterfaceAnswers)
{
    Value<long long> key("Track", "id");
    key = 42;
    const struct
    {
        const char* name;
        std::function<std::unique_ptr<ValueBase>()> make;
        int typeCode;
        bool numeric;
        std::string sqlType;
        ValueVariant category;
    } cases[] = {
        {"text",
         [&] {
             return std::make_unique<Reference<Category, std::string>>(
                 make<Reference<Category, std::string>>(key, Category::Title));
         },
         3, false, "TEXT", ValueVariant(1)},
        {"bool",
         [&] {
             return std::make_unique<Reference<Category, bool>>(
                 make<Reference<Category, bool>>(key, Category::Rating));
         },
         6, true, "NUMERIC", ValueVariant(3)},
        {"int of a 64-bit category",
         [&] {
             return std::make_unique<Reference<long long, int>>(
                 make<Reference<long long, int>>(key, 9LL));
         },
         1, true, "INTEGER", ValueVariant(std::in_place_type<long long>, 9LL)},
        {"long long",
         [&] {
             return std::make_unique<Reference<Category, long long>>(
                 make<Reference<Category, long long>>(key, Category::Rating));
         },
         2, true, "INTEGER", ValueVariant(3)},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<ValueBase> value = c.make();
        EXPECT_TRUE(value->isReference()) << c.name;
        EXPECT_TRUE(value->isNullable()) << c.name;
        EXPECT_TRUE(value->isNull()) << c.name;
        EXPECT_FALSE(value->isReferenceMarked()) << c.name;
        EXPECT_EQ(value->typeCode(), c.typeCode) << c.name;
        EXPECT_EQ(value->isNumeric(), c.numeric) << c.name;
        EXPECT_EQ(value->getSqlType(std::shared_ptr<DatabaseConnectionInterface>()), c.sqlType)
            << c.name;
        EXPECT_EQ(value->categoryVariant(), c.category) << c.name;
        EXPECT_EQ(value->referenceTable(), "MetaData") << c.name;
        EXPECT_EQ(value->referenceKeyColumn(), "id") << c.name;
        EXPECT_EQ(value->categoryColumn(), "type") << c.name;
        EXPECT_EQ(value->referenceValueColumn(), "text") << c.name;
        EXPECT_EQ(value->tableName(), "Track") << c.name;
        EXPECT_FALSE(value->isIndexed()) << c.name;
        EXPECT_EQ(value->setTextFromVariant(std::string("x")), 88) << c.name;
    }
}

TEST(CategoryReferenceValueTest, CategoryIsTakenFromA32BitVariant)
{
    Value<long long> key("Track", "id");
    auto wide = make<Reference<long long, bool>>(key, 4LL);
    EXPECT_EQ(wide.setCategoryFromVariant(ValueVariant(std::in_place_type<long long>, 8LL)), 2);
    EXPECT_EQ(wide.getCategory(), 4);
    EXPECT_EQ(wide.setCategoryFromVariant(-1), 0);
    EXPECT_EQ(wide.getCategory(), -1) << "widened with its sign";
    EXPECT_EQ(wide.categoryVariant(), ValueVariant(std::in_place_type<long long>, -1LL));
    EXPECT_EQ(wide.setCategoryFromVariant(NullValue()), 87);
    EXPECT_EQ(wide.getCategory(), -1);
}

TEST(CategoryReferenceValueTest, DateAndTimeCarryATextForm)
{
    Value<long long> key("Track", "id");
    auto date = make<ValueDateReferenceWithCategory<Category>>(key, Category::Rating);
    auto time =
        make<SearchableValue<ValueTimeReferenceWithCategory<Category>>>(key, Category::Rating);
    EXPECT_EQ(date.typeCode(), 9);
    EXPECT_TRUE(date.isDate());
    EXPECT_FALSE(date.isTime());
    EXPECT_EQ(time.typeCode(), 10);
    EXPECT_FALSE(time.isDate());
    EXPECT_TRUE(time.isTime());
    EXPECT_TRUE(time.isSearchable());
    EXPECT_EQ(date.getSqlType(std::shared_ptr<DatabaseConnectionInterface>()), "INTEGER");

    date = 1700000000LL;
    EXPECT_EQ(date.toString(), "") << "empty until the text form is filled";
    EXPECT_EQ(date.setTextFromVariant(std::string("14/11/2023")), 0);
    EXPECT_EQ(date.toString(), "14/11/2023");
    EXPECT_EQ(date.getVariant(), ValueVariant(std::in_place_type<long long>, 1700000000LL))
        << "binds the number";
    EXPECT_EQ(date.setTextFromVariant(NullValue()), 0);
    EXPECT_EQ(date.toString(), "");
    date.setTextFromVariant(std::string("x"));
    EXPECT_EQ(date.setTextFromVariant(5), 2);
    EXPECT_EQ(date.toString(), "");
}
