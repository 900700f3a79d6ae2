// Row classes in memory: their column tables, defaults, copies, the length setter and the list
// tree nodes.
#include "librarian/AlbumArt.h"
#include "librarian/Information.h"
#include "librarian/List.h"
#include "librarian/ListStructureNode.h"
#include "librarian/MetaData.h"
#include "librarian/Track.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace librarian;

namespace {

std::vector<std::string> ownColumnNames(const MappingClassBase& row)
{
    std::vector<std::string> names;
    for (const ValueBase* column : row.getColumns()) {
        if (!column->isReference())
            names.push_back(column->columnName());
    }
    return names;
}

} // namespace

TEST(MappingClassTest, TrackWalksItsFortyFiveValuesInTheTableOrder)
{
    Track track;
    std::vector<const ValueBase*> walked;
    for (ValueIterator<Track> it = track.values(); !it.atEnd(); ++it)
        walked.push_back(&*it);
    ASSERT_EQ(walked.size(), 45u);
    EXPECT_EQ(walked[3], &track.lengthCalculated);
    EXPECT_EQ(walked[41], &track.pdbImportKey);
    EXPECT_EQ(walked[44], &track.uri);
    EXPECT_EQ(walked[16], &track.title);
    EXPECT_EQ(walked[24], &track.key);
    EXPECT_EQ(walked[42], &track.controllerCompatibility);
    for (const ValueBase* value : walked) {
        EXPECT_NE(value, &track.drive);
        EXPECT_NE(value, &track.furtherText14);
        EXPECT_NE(value, &track.packed);
    }
    // The generic walk gives the same columns again.
    std::size_t i = 0;
    for (ValueIterator<MappingClassBase> it = static_cast<MappingClassBase&>(track).getValues();
         !it.atEnd(); ++it)
        EXPECT_EQ(&*it, walked[i++]);
    EXPECT_EQ(ownColumnNames(track),
              (std::vector<std::string>{"id", "playOrder", "length", "lengthCalculated", "bpm",
                                        "year", "path", "filename", "bitrate", "bpmAnalyzed",
                                        "trackType", "isExternalTrack", "uuidOfExternalDatabase",
                                        "idTrackInExternalDatabase", "idAlbumArt", "fileBytes",
                                        "pdbImportKey", "uri"}));
    EXPECT_EQ(track.getTableName(), "Track");
    EXPECT_TRUE(track.key.isReferenceMarked());
    EXPECT_FALSE(track.rating.isReferenceMarked());
    EXPECT_EQ(track.title.referenceTable(), "MetaData");
    EXPECT_EQ(track.rating.referenceValueColumn(), "value");
}

TEST(MappingClassTest, ColumnTablesOfTheOtherClasses)
{
    struct Case
    {
        std::unique_ptr<MappingClassBase> row;
        std::string table;
        std::vector<std::string> columns;
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<AlbumArt>(), "AlbumArt", {"id", "hash", "albumArt"}});
    cases.push_back({std::make_unique<MetaData>(), "MetaData", {"id", "type", "text"}});
    cases.push_back(
        {std::make_unique<Information>(),
         "Information",
         {"id", "uuid", "schemaVersionMajor", "schemaVersionMinor", "schemaVersionPatch",
          "currentPlayedIndiciator", "lastRekordBoxLibraryImportReadCounter"}});
    cases.push_back({std::make_unique<List>(),
                     "List",
                     {"id", "type", "title", "path", "isFolder", "trackCount", "ordering",
                      "isExplicitlyExported"}});
    for (const Case& c : cases) {
        EXPECT_EQ(c.row->getTableName(), c.table);
        EXPECT_EQ(ownColumnNames(*c.row), c.columns) << c.table;
        EXPECT_FALSE(c.row->hasModifiedValues()) << c.table;
    }
    Information information;
    information.currentPlayedIndiciator.setValue(6);
    ValueIterator<MappingClassBase> it = static_cast<MappingClassBase&>(information).getValues();
    for (int i = 0; i < 5; ++i)
        ++it;
    EXPECT_EQ(it->getVariant(), ValueVariant(6LL)) << "the sixth value is the played indicator";
}

TEST(MappingClassTest, FreshRowsHoldTheirDefaultsAndReportNoChanges)
{
    Track track;
    EXPECT_FALSE(track.hasModifiedValues());
    EXPECT_FALSE(track.drive.isChanged());
    EXPECT_TRUE(track.id.isNull());
    EXPECT_TRUE(track.id.isGenerated());
    EXPECT_EQ(track.getUniversalId(), -1);
    EXPECT_EQ(track.trackType.getValue(), 1);
    EXPECT_FALSE(track.isExternalTrack.getValue());
    EXPECT_EQ(track.idAlbumArt.getValue(), -1);
    EXPECT_EQ(track.key.getValue(), -1);
    EXPECT_FALSE(track.key.isNull());
    EXPECT_EQ(track.rating.getValue(), 0);
    EXPECT_TRUE(track.fileFound.getValue());
    EXPECT_FALSE(track.addedByBrowser.getValue());
    EXPECT_EQ(track.controllerCompatibility.getValue(), 2);
    EXPECT_TRUE(track.title.isNull());
    EXPECT_TRUE(track.path.isUnique());
    EXPECT_EQ(track.idAlbumArt.columnDefinition(),
              "FOREIGN KEY ( [idAlbumArt] ) REFERENCES AlbumArt ( [id] )  ON DELETE RESTRICT");

    AlbumArt art;
    EXPECT_TRUE(art.id.isNull() && art.id.isGenerated());
    EXPECT_TRUE(art.hash.getValue().empty() && art.albumArt.getValue().empty());
    EXPECT_TRUE(art.hash.isIndexed() && !art.hash.isUnique());

    MetaData metaData;
    EXPECT_EQ(metaData.id.getValue(), 0);
    EXPECT_TRUE(metaData.id.isPrimaryKey());
    EXPECT_TRUE(metaData.type.isNull());
    EXPECT_TRUE(metaData.text.getValue().empty());

    List list;
    EXPECT_TRUE(list.id.isNull() && list.type.isNull());
    EXPECT_TRUE(list.ordering.isNull());
    EXPECT_FALSE(list.isExplicitlyExported.isNull());
    EXPECT_FALSE(list.isExplicitlyExported.getValue());
    EXPECT_EQ(list.getDatabaseType(), 0);
    EXPECT_EQ(List::kDefaultTrackOrdering, (TrackOrdering{{TrackColumnPlayOrder, OrderAscending}}));
    EXPECT_EQ(List::kTriggerAfterInsertPrefix + List::kTableName, "trigger_after_insert_List");
}

TEST(MappingClassTest, SetLengthWritesTheLengthTextWithAtLeastOneSecond)
{
    const struct
    {
        int seconds;
        int calculated;
        const char* text;
    } cases[] = {{0, 1, "00:01"}, {59, 59, "00:59"}, {61, 61, "01:01"}, {3725, 3725, "1:02:05"}};
    for (const auto& c : cases) {
        Track track;
        track.setLength(c.seconds);
        EXPECT_EQ(track.length.getValue(), c.seconds);
        EXPECT_FALSE(track.length.isNull());
        EXPECT_EQ(track.lengthCalculated.getValue(), c.calculated);
        EXPECT_EQ(track.lengthText.getValue(), c.text);
        EXPECT_TRUE(track.length.isChanged() && track.lengthText.isChanged());

        track.clearModifiedFlags();
        track.setLength(c.seconds);
        EXPECT_FALSE(track.length.isChanged()) << c.seconds;
        EXPECT_FALSE(track.lengthCalculated.isChanged()) << c.seconds;
        EXPECT_TRUE(track.lengthText.isChanged()) << "the text value is set again";
    }
}

TEST(MappingClassTest, CopiesAndTakeOver)
{
    Track source;
    source.path.setValue("Music/a.mp3");
    source.title.setValue("A");
    source.rating.setValue(80);
    source.dateAdded.setValue(1700000000LL);
    source.drive.setValue("/media/usb");
    source.setUniversalId(12);
    source.setAlbumArt({1, 2, 3}, "h");

    const Track copy(source);
    EXPECT_FALSE(copy.path.isUnique()) << "a copied row's path is not declared unique";
    EXPECT_EQ(copy.path.getValue(), "Music/a.mp3");
    EXPECT_EQ(copy.title.getValue(), "A");
    EXPECT_TRUE(copy.title.isChanged());
    EXPECT_EQ(copy.rating.getValue(), 80);
    EXPECT_EQ(copy.drive.getValue(), "/media/usb");
    EXPECT_EQ(copy.getUniversalId(), 12);
    EXPECT_EQ(copy.getAlbumArtHash(), "h");
    EXPECT_EQ(copy.title.rowKey(), &copy.id) << "category values of the copy refer to its own key";

    Track target;
    target.title.setValue("unsaved");
    target.artist.setChanged(false);
    Track::takeOverValues(source, target, true);
    EXPECT_EQ(target.title.getValue(), "unsaved") << "unsaved changes survive";
    EXPECT_EQ(target.rating.getValue(), 80);
    EXPECT_TRUE(target.rating.isChanged());
    EXPECT_FALSE(target.trackType.isChanged()) << "an equal value is not marked";
    Track::takeOverValues(source, target, false);
    EXPECT_EQ(target.title.getValue(), "A");
}

TEST(MappingClassTest, ListCopyOfValuesKeepsTheChangedMarks)
{
    List source;
    source.title.setValue("Crates");
    source.ordering.setValue(4);
    List target;
    target.ordering.setValue(2);
    target.ordering.setChanged(false);
    target.copyValuesFrom(source);
    EXPECT_EQ(target.title.getValue(), "Crates");
    EXPECT_FALSE(target.title.isChanged());
    EXPECT_EQ(target.ordering.getValue(), 4);

    List nullOrdering;
    target.copyValuesFrom(nullOrdering);
    EXPECT_TRUE(target.ordering.isNull());
    EXPECT_FALSE(target.ordering.isChanged());
}

namespace {

int g_destroyedNodes = 0;

class CountedNode : public ListStructureNode
{
public:
    using ListStructureNode::ListStructureNode;
    ~CountedNode() override { ++g_destroyedNodes; }
};

} // namespace

TEST(MappingClassTest, DestroyingATreeFreesEveryNodeOnceAndOnlyListsHeldByIt)
{
    g_destroyedNodes = 0;
    auto kept = List::create();
    std::weak_ptr<List> dropped;
    {
        auto* root = new CountedNode(nullptr, nullptr);
        auto* folder = new CountedNode(kept, root);
        root->addChild(folder);
        root->addChild(folder); // held once
        root->addChild(nullptr);
        for (int i = 0; i < 3; ++i) {
            auto list = List::create();
            list->title.setValue("Leaf " + std::to_string(i));
            if (i == 0)
                dropped = list;
            auto* leaf = new CountedNode(list, folder);
            folder->addChild(leaf);
            leaf->addChild(new CountedNode(List::create(), leaf));
        }
        EXPECT_EQ(root->children().size(), 2u);
        EXPECT_EQ(folder->hasChildWithTitle("Leaf 2"), 1);
        EXPECT_EQ(folder->hasChildWithTitle("Leaf 3"), 0);
        EXPECT_EQ(root->hasChildWithTitle("anything"), 0);
        EXPECT_FALSE(dropped.expired());
        delete root;
    }
    EXPECT_EQ(g_destroyedNodes, 1 + 1 + 3 + 3);
    EXPECT_TRUE(dropped.expired()) << "a list held only by the tree goes with it";
    EXPECT_EQ(kept.use_count(), 1) << "a list held elsewhere stays";
}
