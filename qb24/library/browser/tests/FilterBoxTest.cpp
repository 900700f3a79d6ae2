// The filter box over a seeded drive library with the real collection controller and job
// controller: how each filter list reads its values (labels for missing ones, rounded tempi, key
// names), a chosen genre narrowing the list and refilling the lists to its right, the tempo
// tolerance and compatible keys widening a choice, and choices that change nothing starting no
// request.
#include "library/browser/DoubleDecorator.h"
#include "library/browser/FilterBoxController.h"
#include "library/browser/FilterCriteriaModel.h"
#include "library/browser/KeyDecorator.h"
#include "library/browser/LibrarianCollectionController.h"
#include "library/browser/LibrarianCollectionModel.h"
#include "library/browser/StringDecorator.h"
#include "library/jobs/JobController.h"
#include "library/jobs/JobEndBeacon.h"
#include "BrowserFixture.h"

#include "librarian/EDatabaseType.h"
#include "librarian/EListType.h"
#include "librarian/KeyNames.h"
#include "librarian/TrackCollection.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "testsupport/LogCapture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <set>

namespace {

using librarian::ValueVariant;
using librarytest::SeededLibrary;

const QStringList kTolerances = {"0", "1", "2", "3", "5", "10", "15"};
const QStringList kKeyCompatibility = {"Match", "Compatible"};

class FilterBoxTest : public ::testing::Test, public browsertest::BrowserFixture
{
protected:
    FilterBoxTest() : BrowserFixture(300)
    {
        setPreference("BpmTolerance", 2, kTolerances);
        setPreference("KeyCompatibility", 0, kKeyCompatibility);
        box = zul::make_ref<FilterBoxController>(client.get(), map.get(), library.librarian,
                                                 controller);
    }
    ~FilterBoxTest() override
    {
        (void)QTest::qWaitFor([this] { return jobs->jobCount() == 0; }, 30000);
        box->detach();
        box.reset();
    }

    void setPreference(const char* name, int index, const QStringList& entries)
    {
        map->getProperty(std::string("/Client/Preferences/Profile/Application/") + name)
            ->setState(State::makeStringList(index, 0, entries, false));
    }
    bool settled() const
    {
        return BrowserFixture::settled([this] { return !box->isWaitingForFilterResult(); });
    }
    void showWholeDrive()
    {
        controller->startNewCollectionJob(wholeDrive());
        ASSERT_TRUE(settled());
    }
    // The row of a list that shows the text.
    int rowOf(int column, const QString& text) const
    {
        FilterCriteriaModel* model = box->modelOf(column);
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == text)
                return row;
        }
        return -1;
    }
    // The seeded tracks that pass a test.
    template <class Test>
    std::set<std::string> seeded(Test test) const
    {
        std::set<std::string> values;
        for (int i = 0; i < library.seeded; ++i) {
            if (test(i))
                values.insert(SeededLibrary::artistOf(i));
        }
        return values;
    }

    zul::refptr<FilterBoxController> box;
};

} // namespace

TEST(FilterCriteriaModelTest, ValuesReadAsTheirColumnAsks)
{
    const std::vector<ValueVariant> values = {
        std::string("House"), librarian::NullValue(), 99.5, 120.4, 2, -1, 30};
    StringDecorator text(QStringLiteral("No Genre"));
    EXPECT_EQ(text.display(values, 0).toString(), QStringLiteral("House"));
    EXPECT_EQ(text.display(values, 1).toString(), QStringLiteral("No Genre"));
    EXPECT_EQ(text.display(values, 99).toString(), QStringLiteral("No Genre"));
    EXPECT_EQ(text.value(values, 1), ValueVariant(std::string()));

    DoubleDecorator tempo(QStringLiteral("No BPM"));
    EXPECT_EQ(tempo.display(values, 2).toString(), QStringLiteral("100"));
    EXPECT_EQ(tempo.display(values, 3).toString(), QStringLiteral("120"));
    EXPECT_EQ(tempo.display(values, 0).toString(), QStringLiteral("No BPM"));
    EXPECT_EQ(tempo.value(values, 3), ValueVariant(120.4));
    EXPECT_TRUE(librarian::isNull(tempo.value(values, 0)));

    auto library =
        std::make_shared<librarian::Librarian>(librarian::Librarian::LogCallback(), nullptr, 1);
    library->setKeyNotationFunction([] { return 4; });
    KeyDecorator key(QStringLiteral("No Key"), library);
    EXPECT_EQ(key.display(values, 4).toString(), librarian::keyName(4, 2));
    EXPECT_EQ(key.display(values, 5).toString(), QStringLiteral("No Key"));
    EXPECT_EQ(key.display(values, 6).toString(), QString());
    EXPECT_EQ(key.display(values, 0).toString(), QString());
    library->setKeyNotationFunction([] { return 5; });
    EXPECT_EQ(key.display(values, 4).toString(), QString());
    EXPECT_EQ(key.value(values, 4), ValueVariant(2));
}

TEST(FilterCriteriaModelTest, AnAllRowOnlyOnDesktopUnits)
{
    for (int allItemIndex : {0, -1}) {
        SCOPED_TRACE(allItemIndex);
        FilterCriteriaModel model(librarian::TrackColumnGenre, nullptr, allItemIndex);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        EXPECT_EQ(model.rowCount(), allItemIndex + 1);
        EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                  QStringLiteral("Genre"));
        if (allItemIndex == 0) {
            EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("All"));
        }
    }
}

TEST_F(FilterBoxTest, AChosenGenreNarrowsTheListAndRefillsTheListsToItsRight)
{
    qbtest::LogCapture log;
    showWholeDrive();
    ASSERT_EQ(box->filterBoxModels().size(), 5);
    FilterCriteriaModel* genres = box->modelOf(librarian::TrackColumnGenre);
    FilterCriteriaModel* artists = box->modelOf(librarian::TrackColumnArtist);
    QAbstractItemModelTester tester(artists,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    // "All", "No Genre" (the tracks without one) and the three genres.
    EXPECT_EQ(genres->rowCount(), 5);
    EXPECT_EQ(artists->rowCount(), 1 + int(seeded([](int) { return true; }).size()));
    EXPECT_GE(rowOf(librarian::TrackColumnGenre, QStringLiteral("No Genre")), 1);

    const int house = rowOf(librarian::TrackColumnGenre, QStringLiteral("House"));
    ASSERT_GT(house, 0);
    const int genreRows = genres->rowCount();
    box->selectFilter(librarian::TrackColumnGenre, house);
    EXPECT_EQ(box->currentFilterModelIndex(), 0);
    EXPECT_TRUE(box->isWaitingForFilterResult());
    EXPECT_EQ(box->filterValues().at(librarian::TrackColumnGenre),
              (librarian::FilterValueSet{std::string("House")}));
    EXPECT_FALSE(controller->collectionJobBeacon().isNull());
    ASSERT_TRUE(settled());

    int houseTracks = 0;
    for (int i = 0; i < library.seeded; ++i)
        houseTracks += SeededLibrary::genreOf(i) == "House" ? 1 : 0;
    EXPECT_EQ(controller->collectionModel()->rowCount(), houseTracks);
    EXPECT_TRUE(controller->isCurrentCollectionFiltered());
    // The genre list keeps its rows and its choice; the artists are those of the house tracks.
    EXPECT_EQ(genres->rowCount(), genreRows);
    const QModelIndexList chosen = box->filterBoxSelectionModels().at(0)->selectedIndexes();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.front().row(), house);
    EXPECT_EQ(artists->rowCount(),
              1 + int(seeded([](int i) { return SeededLibrary::genreOf(i) == "House"; }).size()));
    EXPECT_TRUE(box->filterBoxSelectionModels().at(1)->isSelected(artists->index(0, 0)));
    EXPECT_EQ(map->getProperty("/Client/Librarian/Collection/CurrentIndex")
                  ->translatorAs<IntegerTranslator>()
                  ->unnormalizedValue(),
              0);

    // "All" of the genres again: back to every track; the same "All" once more starts nothing.
    box->selectFilter(librarian::TrackColumnGenre, 0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(controller->collectionModel()->rowCount(), library.seeded);
    box->selectFilter(librarian::TrackColumnGenre, 0);
    EXPECT_TRUE(controller->collectionJobBeacon().isNull());
    EXPECT_FALSE(box->isWaitingForFilterResult());

    // A row that is not there only warns.
    box->selectFilter(librarian::TrackColumnKey, -1);
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("Invalid indexToSelect!")));
    for (const auto& message : log.messages())
        EXPECT_NE(message.category, QLatin1String("qt.modeltest")) << message.text.toStdString();
}

TEST_F(FilterBoxTest, TempoAndKeyChoicesWidenAsThePreferencesAsk)
{
    showWholeDrive();
    const int tempo = rowOf(librarian::TrackColumnBpmAnalyzed, QStringLiteral("127"));
    ASSERT_GT(tempo, 0);
    box->selectFilter(librarian::TrackColumnBpmAnalyzed, tempo);
    ASSERT_TRUE(settled());
    // 127.4 with a tolerance of 2: 125 to 129.
    EXPECT_EQ(box->filterValues().at(librarian::TrackColumnBpmAnalyzed),
              (librarian::FilterValueSet{125.0, 126.0, 127.0, 128.0, 129.0}));
    EXPECT_EQ(controller->collectionModel()->rowCount(), library.seeded / 10 * 5);

    // The tempo list keeps the five tempi chosen; a wider tolerance widens each of them.
    EXPECT_EQ(box->filterBoxSelectionModels().at(3)->selectedIndexes().size(), 5);
    setPreference("BpmTolerance", 4, kTolerances);
    ASSERT_TRUE(settled());
    EXPECT_EQ(box->filterValues().at(librarian::TrackColumnBpmAnalyzed).size(), 15u);
    EXPECT_EQ(controller->collectionModel()->rowCount(), library.seeded);

    box->resetFilters();
    EXPECT_EQ(box->currentFilterModelIndex(), -1);
    EXPECT_TRUE(box->filterValues().at(librarian::TrackColumnBpmAnalyzed).empty());
    controller->search();
    ASSERT_TRUE(settled());

    struct Case
    {
        int key;
        librarian::FilterValueSet expected;
    };
    setPreference("KeyCompatibility", 1, kKeyCompatibility);
    for (const Case& c : {Case{0, {0, 1, 22, 2}}, Case{23, {23, 22, 21, 1}}}) {
        SCOPED_TRACE(c.key);
        const int row = rowOf(librarian::TrackColumnKey, librarian::keyName(0, c.key));
        ASSERT_GT(row, 0);
        box->selectFilter(librarian::TrackColumnKey, row);
        ASSERT_TRUE(settled());
        EXPECT_EQ(box->filterValues().at(librarian::TrackColumnKey), c.expected);
        int tracks = 0;
        for (int i = 0; i < library.seeded; ++i)
            tracks += int(c.expected.count(i % 24));
        EXPECT_EQ(controller->collectionModel()->rowCount(), tracks);
        box->selectFilter(librarian::TrackColumnKey, 0);
        ASSERT_TRUE(settled());
    }
}
