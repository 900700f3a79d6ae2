// The packing folder rules: the folder of a copied track from its tags and the destination root,
// and the system folders a gathering walk skips.
#include "library/jobs/PackingFolderRules.h"

#include <gtest/gtest.h>

TEST(PackingFolderRulesTest, CopiedTracksLandInSafeArtistAndAlbumFolders)
{
    struct Case
    {
        QString artist, album, root, folder;
    };
    const std::vector<Case> cases = {
        {"Rock/Pop", "First Light", "/media/usb", "/media/usb/Music/Rock_Pop/First Light/"},
        {"St. Vale ", "A\\B:C*D?E\"F<G>H|I", "/media/usb",
         "/media/usb/Music/St_ Vale_/A_B_C_D_E_F_G_H_I/"},
        {"", "", "/media/usb", "/media/usb/Music/Unknown Artist/Unknown Album/"},
        {"Ärtist", "Tab\t", "/media/usb/", "/media/usb/Music/Ärtist/Tab_/"},
        {"Inner  Blanks", "..", "/", "/Music/Inner  Blanks/__/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackingFolderRules::packedTrackFolder(c.artist, c.album, c.root), c.folder)
            << c.artist.toStdString();
    }
    EXPECT_EQ(PackingFolderRules::musicFolder("/media/usb/"), "/media/usb/Music/");
    EXPECT_EQ(PackingFolderRules::musicFolder("/media/usb"), "/media/usb/Music/");
}

TEST(PackingFolderRulesTest, SystemFoldersAreSkippedByTheirExactName)
{
    for (const char* name : {".Trashes", ".Spotlight-V100", ".fseventsd",
                             "System Volume Information", "FOUND.000", "$RECYCLE.BIN"})
        EXPECT_TRUE(PackingFolderRules::isSkippedFolder(name)) << name;
    for (const char* name : {"system volume information", ".trashes", "Music", "FOUND.001", ""})
        EXPECT_FALSE(PackingFolderRules::isSkippedFolder(name)) << name;
}
