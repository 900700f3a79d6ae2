// The librarian's text search settings (which track columns a search reads) and the search
// through the librarian over drive folders whose libraries the library code created.
#include "SearchFixture.h"

#include "librarian/DatabaseInterruptor.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/Librarian.h"
#include "librarian/TrackCollection.h"
#include "librarian/ValueBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <type_traits>
#include <variant>

using namespace librarian;

namespace {

std::string text(const ValueVariant& value)
{
    return std::visit(
        [](const auto& held) -> std::string {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_arithmetic_v<T>)
                return std::to_string(held);
            else if constexpr (std::is_same_v<T, std::string>)
                return held;
            else
                return "-";
        },
        value);
}

// The (table, column, category) of each column value, comparable across track objects.
std::multiset<std::string> describe(const std::vector<ValueBase*>& columns)
{
    std::multiset<std::string> names;
    for (const ValueBase* column : columns) {
        std::string name = column->tableName() + "." + column->columnName();
        if (column->isReference())
            name += "#" + column->referenceTable() + "/" + text(column->categoryVariant());
        names.insert(name);
    }
    return names;
}

class LibrarianSearchTest : public ::testing::Test
{
protected:
    LibrarianSearchTest()
    {
        usb1 = f.mainDatabase("USB1");
        usb2 = f.mainDatabase("USB2");
        f.insertSpecs(usb1, {{"Blue Night", "Echo Park"}, {"Amber", "Tide"}});
        f.insertSpecs(usb2, {{"Night Drive", "Zero"}, {"Glass", "Echo Chamber"}});
    }

    std::vector<std::string> search(const std::vector<std::string>& words,
                                    std::shared_ptr<TrackCollection> searchIn = nullptr)
    {
        if (!searchIn)
            searchIn =
                f.librarian().getAllTracks(MainDatabase, TrackCollection::MainDatabaseTracks);
        auto result = f.collection();
        auto found =
            f.librarian().searchTracks(words, {{TrackColumnTitle, OrderAscending}}, MainDatabase,
                                       searchIn, result, DatabaseInterruptor());
        EXPECT_FALSE(result) << "the result is handed back";
        return found ? f.titles(*found) : std::vector<std::string>{"<none>"};
    }

    searchtest::SearchFixture f;
    std::shared_ptr<Database> usb1;
    std::shared_ptr<Database> usb2;
};

} // namespace

TEST_F(LibrarianSearchTest, TheSearchableColumnsDecideWhatIsExcluded)
{
    Librarian& librarian = f.librarian();
    EXPECT_EQ(librarian.getSearchableColumns(), Librarian::kDefaultSearchableColumns);

    Track prototype;
    std::vector<ValueBase*> unsearchable;
    for (ValueBase* column : prototype.getColumns()) {
        if (!column->isSearchable())
            unsearchable.push_back(column);
    }
    ASSERT_FALSE(unsearchable.empty());
    std::vector<int> everything;
    for (int n = 0; n <= TrackColumnHighest; ++n)
        everything.push_back(n);

    const struct
    {
        std::vector<int> searchable;
    } cases[] = {{everything}, {{}}, {{TrackColumnTitle, TrackColumnArtist}}};
    for (const auto& c : cases) {
        librarian.setSearchableColumns(c.searchable);
        EXPECT_EQ(librarian.getSearchableColumns(), c.searchable);
        std::vector<ValueBase*> expected = unsearchable;
        for (int n = 0; n <= TrackColumnHighest; ++n) {
            if (std::find(c.searchable.begin(), c.searchable.end(), n) == c.searchable.end())
                expected.push_back(&prototype.valueForColumn(n));
        }
        EXPECT_EQ(describe(librarian.getExcludedSearchColumns()), describe(expected))
            << c.searchable.size();
    }
}

TEST_F(LibrarianSearchTest, SearchesReadOnlyTheSearchableColumnsOfEveryDrive)
{
    // By default titles and artists are searched, on both drives.
    EXPECT_EQ(search({"echo"}), (std::vector<std::string>{"Blue Night", "Glass"}));
    EXPECT_EQ(search({"NIGHT"}), (std::vector<std::string>{"Blue Night", "Night Drive"}));
    f.librarian().setSearchableColumns({TrackColumnTitle});
    EXPECT_EQ(search({"echo"}), std::vector<std::string>{});
    EXPECT_EQ(search({"night"}), (std::vector<std::string>{"Blue Night", "Night Drive"}));
    f.librarian().setSearchableColumns({TrackColumnArtist});
    EXPECT_EQ(search({"echo"}), (std::vector<std::string>{"Blue Night", "Glass"}));
    EXPECT_EQ(search({"night"}), std::vector<std::string>{});

    // Within an empty collection nothing is found; without a collection to search in nothing is
    // asked, and the result comes back as it was.
    EXPECT_EQ(search({"echo"}, f.collection()), std::vector<std::string>{});
    auto result = f.collection();
    auto* given = result.get();
    auto back = f.librarian().searchTracks({"echo"}, {}, MainDatabase, nullptr, result,
                                           DatabaseInterruptor());
    EXPECT_EQ(back.get(), given);
    EXPECT_EQ(back->size(), 0u);
    EXPECT_TRUE(f.fixture.log.contains("searchTracks without collection to search in"));
    EXPECT_EQ(searchtest::SearchFixture::integrity(usb1), "ok");
    EXPECT_EQ(searchtest::SearchFixture::integrity(usb2), "ok");
}
