// Column values in memory: setters and the changed flag, reads from variants, NULL handling,
// keys and their constraint texts, text forms and SQL type words.
#include "librarian/SearchableValue.h"
#include "librarian/Value.h"
#include "librarian/ValueForeignKeyTuple.h"
#include "librarian/ValueNullable.h"
#include "librarian/ValuePrimaryKey.h"
#include "librarian/ValuePrimaryKeyForeignKey.h"
#include "librarian/ValueToStringHelperSqLite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace librarian;

namespace {

// A referenced row class as the foreign keys embed it.
struct Target
{
    int marker = 7;
};

using TextPairs = ValueBase::ColumnPairs;

} // namespace

// The referenced table and column of the test's row class, as the library names its own.
template <>
struct librarian::ForeignKeyTarget<long long, Target>
{
    static const char* table() { return "List"; }
    static const char* column() { return "id"; }
};
template <>
struct librarian::ForeignKeyTarget<int, Target>
{
    static const char* table() { return "List"; }
    static const char* column() { return "type"; }
};

TEST(ColumnValueTest, SetValueMarksChangedOnlyForADifferentValue)
{
    Value<int> number("T", "n");
    EXPECT_FALSE(number.isChanged());
    number.setValue(0);
    EXPECT_FALSE(number.isChanged()) << "setting the value it holds";
    number = 5;
    EXPECT_TRUE(number.isChanged());
    number.setChanged(false);
    number = 5;
    EXPECT_FALSE(number.isChanged());
    number = 0;
    EXPECT_TRUE(number.isChanged());
    number = 5; // back again: still changed
    EXPECT_TRUE(number.isChanged());

    Value<std::string> text("T", "t");
    text = std::string();
    EXPECT_FALSE(text.isChanged());
    text = "abc";
    text.setChanged(false);
    text = "abc";
    EXPECT_FALSE(text.isChanged());
    text = "abd";
    EXPECT_TRUE(text.isChanged());

    Value<Blob> blob("T", "b");
    blob = Blob{1, 2};
    blob.setChanged(false);
    blob = Blob{1, 2};
    EXPECT_FALSE(blob.isChanged());
    blob = Blob{1, 2, 0};
    EXPECT_TRUE(blob.isChanged());

    Value<double> real("T", "d");
    real = std::nan("");
    real.setChanged(false);
    real = std::nan("");
    EXPECT_TRUE(real.isChanged()) << "a NaN never equals the value held";
}

TEST(ColumnValueTest, SetFromVariantTakesOnlyItsOwnAlternative)
{
    struct Case
    {
        const char* name;
        ValueVariant given;
        int expectedStatus;
        long long expectedValue;
    };
    // A Value<long long> holding 9 before each read.
    const Case cases[] = {
        {"64-bit", ValueVariant(std::in_place_type<long long>, 42LL), 0, 42},
        {"null", NullValue(), 87, 9},
        {"32-bit", ValueVariant(std::in_place_type<int>, 5), 2, 0},
        {"text", std::string("12"), 2, 0},
        {"double", 1.0, 2, 0},
    };
    for (const Case& c : cases) {
        Value<long long> value("T", "v");
        value.setFromVariant(ValueVariant(std::in_place_type<long long>, 9LL));
        EXPECT_EQ(value.setFromVariant(c.given), c.expectedStatus) << c.name;
        EXPECT_EQ(value.getValue(), c.expectedValue) << c.name;
        EXPECT_FALSE(value.isChanged()) << c.name << ": reading never marks a change";
    }

    Value<int> small("T", "i");
    EXPECT_EQ(small.setFromVariant(ValueVariant(std::in_place_type<long long>, 3LL)), 2)
        << "no widening or narrowing";
    EXPECT_EQ(small.getValue(), 0);
    Value<float> single("T", "f");
    EXPECT_EQ(single.setFromVariant(2.5), 2) << "a double is not a float";
    EXPECT_EQ(single.setFromVariant(2.5f), 0);
    EXPECT_EQ(single.getVariant(), ValueVariant(2.5f));
    Value<bool> flag("T", "b");
    EXPECT_EQ(flag.setFromVariant(1), 2);
    EXPECT_EQ(flag.setFromVariant(true), 0);
    EXPECT_EQ(flag.getVariant(), ValueVariant(true));
}

TEST(ColumnValueTest, TextFormsAndTypeCodes)
{
    Value<bool> flag("T", "b");
    flag = true;
    Value<double> tenth("T", "d");
    tenth = 0.1;
    Value<double> large("T", "d");
    large = 1234567.0;
    Value<float> single("T", "f");
    single = 0.25f;
    Value<int> negative("T", "i");
    negative = -3;
    Value<long long> wide("T", "l");
    wide = 8589934592LL;
    Value<std::string> text("T", "t");
    text = "Title";
    Value<Blob> blob("T", "x");
    blob = Blob{65, 66};

    const struct
    {
        const ValueBase& value;
        std::string text;
        int typeCode;
        bool numeric;
        std::string sqlType;
    } cases[] = {
        {flag, "1", 6, true, "NUMERIC"},         {tenth, "0.1", 4, true, "REAL"},
        {large, "1.23457e+06", 4, true, "REAL"}, {single, "0.25", 5, true, "REAL"},
        {negative, "-3", 1, true, "INTEGER"},    {wide, "8589934592", 2, true, "INTEGER"},
        {text, "Title", 3, false, "TEXT"},       {blob, "", 7, false, "BLOB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.toString(), c.text) << c.text;
        EXPECT_EQ(c.value.typeCode(), c.typeCode) << c.text;
        EXPECT_EQ(c.value.isNumeric(), c.numeric) << c.text;
        EXPECT_EQ(c.value.getSqlType(std::shared_ptr<DatabaseConnectionInterface>()), c.sqlType)
            << c.text;
    }
    EXPECT_EQ(ValueToStringHelperSqLite::timestampType(), "TIMESTAMP");
}

TEST(ColumnValueTest, ConstructorsSetIndexedAndUniqueFlags)
{
    const Value<int> plain("T", "a");
    EXPECT_FALSE(plain.isIndexed());
    EXPECT_FALSE(plain.isUnique());
    const Value<int> indexed("T", "a", false);
    EXPECT_TRUE(indexed.isIndexed());
    EXPECT_FALSE(indexed.isUnique());
    const Value<int> unique("T", "a", true);
    EXPECT_TRUE(unique.isIndexed());
    EXPECT_TRUE(unique.isUnique());
    const Value<int> explicitFlags("T", "a", false, true);
    EXPECT_FALSE(explicitFlags.isIndexed());
    EXPECT_TRUE(explicitFlags.isUnique());
    EXPECT_EQ(plain.tableName(), "T");
    EXPECT_EQ(plain.columnName(), "a");
    EXPECT_TRUE(plain.hasKeyOption());
}

TEST(ColumnValueTest, CopiesNeverTakeTheUniqueFlagOrTheNullMark)
{
    ValueNullable<int> source("Source", "s", true);
    source = 4;
    ValueNullable<int> target("Target", "t", false, false);
    target.copyFrom(source);
    EXPECT_EQ(target.tableName(), "Source");
    EXPECT_EQ(target.columnName(), "s");
    EXPECT_TRUE(target.isIndexed());
    EXPECT_FALSE(target.isUnique());
    EXPECT_TRUE(target.isChanged());
    EXPECT_EQ(target.getValue(), 4);
    EXPECT_TRUE(target.isNull()) << "the target's NULL mark stays";

    Value<std::string> other("Other", "o", false, false);
    other.setChanged(true);
    Value<std::string> definition("D", "d", true);
    definition.copyDefinitionFrom(other);
    EXPECT_EQ(definition.tableName(), "Other");
    EXPECT_FALSE(definition.isIndexed());
    EXPECT_TRUE(definition.isUnique());
    EXPECT_TRUE(definition.isChanged());
}

TEST(ColumnValueTest, NullableValuesBecomeNonNullWhenSetAndNullWhenReadNull)
{
    ValueNullable<int> number("T", "n");
    EXPECT_TRUE(number.isNull());
    EXPECT_TRUE(number.isNullable());
    EXPECT_EQ(number.getVariant(), ValueVariant(NullValue()));
    number = 0; // the value it holds, but no longer NULL
    EXPECT_FALSE(number.isNull());
    EXPECT_TRUE(number.isChanged());
    EXPECT_EQ(number.getVariant(), ValueVariant(0));
    number.setChanged(false);
    number = 0;
    EXPECT_FALSE(number.isChanged());

    number = 8;
    number.setChanged(false);
    EXPECT_EQ(number.setFromVariant(NullValue()), 0);
    EXPECT_TRUE(number.isNull());
    EXPECT_EQ(number.getValue(), 0);
    EXPECT_FALSE(number.isChanged());

    ValueNullable<double> real("T", "r");
    EXPECT_EQ(real.setFromVariant(std::string("x")), 2);
    EXPECT_FALSE(real.isNull());
    EXPECT_EQ(real.getValue(), 0.0);

    ValueNullable<Blob> blob("T", "b");
    blob = Blob{1};
    EXPECT_EQ(blob.setFromVariant(NullValue()), 0);
    EXPECT_TRUE(blob.isNull());
    EXPECT_TRUE(blob.getValue().empty());
}

TEST(ColumnValueTest, EmptyTextIsNullOnlyForTheNullableText)
{
    ValueNullableBase<std::string> base("T", "a");
    base = std::string();
    EXPECT_FALSE(base.isNull());
    EXPECT_TRUE(base.isChanged());
    EXPECT_EQ(base.getVariant(), ValueVariant(std::string()));
    EXPECT_EQ(base.setFromVariant(std::string()), 0);
    EXPECT_FALSE(base.isNull());

    ValueNullable<std::string> text("T", "b");
    text = std::string();
    EXPECT_TRUE(text.isNull());
    EXPECT_TRUE(text.isChanged()) << "storing into a NULL value marks it changed";
    EXPECT_EQ(text.getVariant(), ValueVariant(NullValue()));
    text = "x";
    EXPECT_FALSE(text.isNull());
    for (const ValueVariant& read :
         {ValueVariant(std::string()), ValueVariant(NullValue()), ValueVariant(3)}) {
        text = "x";
        text.setFromVariant(read);
        EXPECT_TRUE(text.isNull()) << "read alternative " << read.index();
        EXPECT_EQ(text.getVariant(), ValueVariant(NullValue()));
    }
}

TEST(ColumnValueTest, PrimaryKeyMarks)
{
    ValuePrimaryKey<long long> key("Track", "id", true, false, true);
    EXPECT_TRUE(key.isPrimaryKey());
    EXPECT_TRUE(key.isNull());
    EXPECT_TRUE(key.isGenerated());
    EXPECT_FALSE(key.isUnique());
    EXPECT_TRUE(key.isIndexed());
    EXPECT_FALSE(key.hasKeyOption());
    EXPECT_EQ(key.getValue(), 0);
    EXPECT_EQ(key.getVariant(), ValueVariant(std::in_place_type<long long>, 0LL))
        << "binds its number even while NULL";
    EXPECT_EQ(key.columnDefinition(), "PRIMARY KEY AUTOINCREMENT NOT NULL");
    EXPECT_EQ(ValuePrimaryKey<int>("T", "id", false, true, false).columnDefinition(),
              "PRIMARY KEY AUTOINCREMENT");

    key.setValue(0); // the value it holds: marks cleared, no change
    EXPECT_FALSE(key.isNull());
    EXPECT_FALSE(key.isGenerated());
    EXPECT_FALSE(key.isChanged());
    key = 7;
    EXPECT_TRUE(key.isChanged());
    key.setChanged(false);

    EXPECT_EQ(key.setFromVariant(NullValue()), 87);
    EXPECT_TRUE(key.isNull());
    EXPECT_TRUE(key.isGenerated());
    EXPECT_EQ(key.getValue(), 7);
    EXPECT_EQ(key.setFromVariant(std::string("x")), 2);
    EXPECT_EQ(key.getValue(), 0);
    EXPECT_FALSE(key.isGenerated());
    EXPECT_TRUE(key.isNull()) << "another alternative leaves the NULL mark";
    EXPECT_EQ(key.setFromVariant(ValueVariant(std::in_place_type<long long>, 12LL)), 0);
    EXPECT_FALSE(key.isNull());
    key.setNull();
    EXPECT_TRUE(key.isNull());
    EXPECT_TRUE(key.isGenerated());
    EXPECT_FALSE(key.isChanged());
}

TEST(ColumnValueTest, ForeignKeyClauses)
{
    ValueForeignKey<long long, Target> track("ListTrackList", "trackId", "Track", "id",
                                             ForeignKeyCascade, ForeignKeyNoAction);
    EXPECT_TRUE(track.isForeignKey());
    EXPECT_TRUE(track.isIndexed());
    EXPECT_FALSE(track.isUnique());
    EXPECT_EQ(track.foreignTable(), "Track");
    EXPECT_EQ(track.foreignColumn(), "id");
    EXPECT_EQ(track.columnDefinition(),
              "FOREIGN KEY ( [trackId] ) REFERENCES Track ( [id] )  ON DELETE CASCADE");
    EXPECT_EQ(track.createReferencedRow().marker, 7);
    EXPECT_EQ(track.referencedVariant(), ValueVariant(0));

    const struct
    {
        EForeignKeyAction onDelete;
        EForeignKeyAction onUpdate;
        std::string ending;
    } actions[] = {
        {ForeignKeyNoAction, ForeignKeyNoAction, "] ) "},
        {ForeignKeyNoAction, ForeignKeyCascade, "] )  ON UPDATE CASCADE"},
        {ForeignKeySetNull, ForeignKeyRestrict, "] )  ON DELETE SET NULL ON UPDATE RESTRICT"},
        {ForeignKeySetDefault, static_cast<EForeignKeyAction>(9), "] )  ON DELETE SET DEFAULT"},
    };
    for (const auto& a : actions) {
        const std::string clause =
            ValueForeignKey<int, Target>("T", "c", "R", "r", a.onDelete, a.onUpdate)
                .columnDefinition();
        ASSERT_GE(clause.size(), a.ending.size());
        EXPECT_EQ(clause.substr(clause.size() - a.ending.size()), a.ending) << clause;
    }

    ValueForeignKey<long long, Target> copy("X", "x", "Y", "y", ForeignKeyNoAction,
                                            ForeignKeyNoAction);
    track = 5;
    track.referencedRow().marker = 3;
    copy.copyFrom(track);
    EXPECT_EQ(copy.getValue(), 5);
    EXPECT_EQ(copy.columnName(), "trackId");
    EXPECT_EQ(copy.columnDefinition(), track.columnDefinition());
    EXPECT_EQ(copy.referencedRow().marker, 3);
    EXPECT_TRUE(copy.foreignKeyTupleColumns().empty());
    EXPECT_EQ(&copy.foreignKeyTupleColumns(), &Value<int>("T", "c").foreignKeyTupleColumns())
        << "one shared empty list";

    ValuePrimaryKeyForeignKey<long long, Target> keyAndReference(
        "PerformanceData", "id", "Track", "id", ForeignKeyCascade, ForeignKeyNoAction);
    EXPECT_TRUE(keyAndReference.isPrimaryKey());
    EXPECT_TRUE(keyAndReference.isForeignKey());
}

TEST(ColumnValueTest, CompositeForeignKeyListsEveryColumnOnBothSides)
{
    // Both columns of the composite key of a list link, each naming the other as companion.
    ValueForeignKeyTuple<long long, Target> listId("ListTrackList", "listId", ForeignKeyCascade,
                                                   ForeignKeyNoAction,
                                                   TextPairs{{"listType", "type"}});
    ValueForeignKeyTuple<int, Target> listType("ListTrackList", "listType", ForeignKeyCascade,
                                               ForeignKeyNoAction, TextPairs{{"listId", "id"}});
    EXPECT_EQ(
        listId.columnDefinition(),
        "FOREIGN KEY ( [listId], [listType] ) REFERENCES List ( [id], [type] )  ON DELETE CASCADE");
    EXPECT_EQ(
        listType.columnDefinition(),
        "FOREIGN KEY ( [listType], [listId] ) REFERENCES List ( [type], [id] )  ON DELETE CASCADE");
    EXPECT_TRUE(listId.isForeignKeyTuple());
    EXPECT_EQ(listId.foreignKeyTupleColumns(), (TextPairs{{"listType", "type"}}));

    ValueForeignKeyTuple<long long, Target> three("T", "a", ForeignKeyNoAction, ForeignKeyNoAction,
                                                  TextPairs{{"b", "y"}, {"c", "z"}});
    EXPECT_EQ(three.columnDefinition(),
              "FOREIGN KEY ( [a], [b], [c] ) REFERENCES List ( [id], [y], [z] ) ");

    ValueForeignKeyTuple<long long, Target> copy("X", "x", ForeignKeyNoAction, ForeignKeyNoAction,
                                                 TextPairs{});
    copy.copyFrom(three);
    EXPECT_EQ(copy.foreignKeyTupleColumns(), three.foreignKeyTupleColumns());
    EXPECT_EQ(copy.columnDefinition(), three.columnDefinition());
}

TEST(ColumnValueTest, SearchableValueIsOtherwiseItsColumn)
{
    SearchableValue<ValueNullable<std::string>> title("Track", "title");
    EXPECT_TRUE(title.isSearchable());
    EXPECT_FALSE(ValueNullable<std::string>("Track", "title").isSearchable());
    title = std::string();
    EXPECT_TRUE(title.isNull());
    title = "Song";
    EXPECT_FALSE(title.isNull());
    EXPECT_TRUE(title.isChanged());
    EXPECT_EQ(title.getVariant(), ValueVariant(std::string("Song")));
}

TEST(ColumnValueTest, ChangedValuesOfARow)
{
    Value<int> a("T", "a");
    ValueNullable<std::string> b("T", "b");
    Value<double> outside("T", "c");
    const std::vector<ValueBase*> columns = {&a, nullptr, &b};
    EXPECT_FALSE(hasChangedValues(columns));
    outside = 2.0;
    EXPECT_FALSE(hasChangedValues(columns)) << "columns outside the list are not looked at";
    b = "x";
    EXPECT_TRUE(hasChangedValues(columns));
    clearModifiedFlags(columns);
    EXPECT_FALSE(hasChangedValues(columns));
    EXPECT_FALSE(b.isChanged());
    EXPECT_TRUE(outside.isChanged());
}
