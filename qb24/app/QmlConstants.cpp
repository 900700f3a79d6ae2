#include "app/QmlConstants.h"

#include <QQmlContext>
#include <QVariant>

namespace {

enum class When { Context, Always, LayerModes };

struct Constant
{
    const char* name;
    const char* text; // null: an integer
    int number;
    When when;
};

const Constant kConstants[] = {
    {"MimeTypeBrowser", "semicolon-separated-list/Brellix/Browser", 0, When::Context},
    {"MimeTypeSource", "Brellix/Source", 0, When::Context},
    {"MimeTypeSourceIndex", "Brellix/SourceIndex", 0, When::Context},
    {"MimeTypeSourceDevice", "Brellix/SourceDevice", 0, When::Context},
    {"MimeTypeClip", "Brellix/Clip", 0, When::Context},
    {"MimeTypeDrumPad", "Brellix/DrumPad", 0, When::Context},
    {"MimeTypeLoopRegion", "Brellix/LoopRegion", 0, When::Context},
    {"MimeTypeCue", "Brellix/Cue", 0, When::Context},
    {"MimeTypeTrackDeck", "Brellix/TrackDeck", 0, When::Context},
    {"MimeTypeList", "Brellix/List/", 0, When::Context},
    {"MimeTypeListId", "Brellix/List/Id", 0, When::Context},
    {"MimeTypeListTitle", "Brellix/List/Title", 0, When::Context},
    {"MimeTypeListPath", "Brellix/List/Path", 0, When::Context},
    {"MimeTypeListType", "Brellix/List/Type", 0, When::Context},
    {"MimeTypeListIsFolder", "Brellix/List/IsFolder", 0, When::Context},
    {"MimeTypeListSource", "Brellix/List/Source", 0, When::Context},
    {"MimeTypeListDatabaseType", "Brellix/List/DatabaseType", 0, When::Context},
    {"MimeTypeSystemFileBrowserFolder", "Brellix/SystemFileBrowserFolder", 0, When::Context},
    {"MimeTypeSystemUriList", "text/uri-list", 0, When::Context},
    {"MimeTypeData", "Brellix/Data", 0, When::Context},
    {"MimeDataSeparator", ";", 0, When::Context},
    {"FocusAreaCollectionNavigation", "CollectionNavigation", 0, When::Context},
    {"FocusAreaCollections", "Collections", 0, When::Context},
    {"FocusAreaDevices", "Devices", 0, When::Context},
    {"FocusAreaTracklist", "Tracklist", 0, When::Context},
    {"FocusAreaPrepare", "Prepare", 0, When::Context},
    {"FocusAreaFilterBoxes", "FilterBoxes", 0, When::Context},
    {"FocusAreaFilterBoxGenre", "FilterBoxGenre", 0, When::Context},
    {"FocusAreaFilterBoxArtist", "FilterBoxArtist", 0, When::Context},
    {"FocusAreaFilterBoxAlbum", "FilterBoxAlbum", 0, When::Context},
    {"FocusAreaFilterBoxBPM", "FilterBoxBPM", 0, When::Context},
    {"FocusAreaFilterBoxKey", "FilterBoxKey", 0, When::Context},
    {"FocusAreaSearchField", "SearchField", 0, When::Context},
    {"FocusAreaNone", "None", 0, When::Context},
    {"FileExtensionJsonDrumDeckSet", ".jdrumset", 0, When::Context},
    {"FileExtensionDrumDeckSet", ".drumset", 0, When::Context},
    {"FileExtensionJsonClipDeckSet", ".jclipset", 0, When::Context},
    {"FileExtensionClipDeckSet", ".clipset", 0, When::Context},
    {"TrackTypeRoleTrackAsString", "Track", 0, When::Always},
    {"TrackTypeRoleDrumSetAsString", "Drum Set", 0, When::Always},
    {"TrackTypeRoleClipSetAsString", "Clip Set", 0, When::Always},
    {"TrackTypeRoleUndefinedAsString", "Undefined", 0, When::Always},
    {"CollectionNameCrates", "Crates", 0, When::Always},
    {"CollectionNamePlaylists", "Playlists", 0, When::Always},
    {"CollectionNameITunes", "iTunes", 0, When::Always},
    {"CollectionNameSerato", "Serato", 0, When::Always},
    {"CollectionNameTraktor", "Traktor", 0, When::Always},
    {"CollectionNameRekordBox", "RekordBox", 0, When::Always},
    {"CollectionNameCraylist", "Craylist", 0, When::Always},
    {"CollectionNameFiles", "Files", 0, When::Always},
    {"CollectionNameHotlist", "Hotlist", 0, When::Always},
    {"CollectionNameHistory", "History", 0, When::Always},
    {"CollectionNameSearch", "Search", 0, When::Always},
    {"CollectionNameDevice", "Devices", 0, When::Always},
    {"CollectionNameStreaming", "Streaming", 0, When::Always},
    {"CollectionNameStreamingPlaylists", "StreamingPlaylists", 0, When::Always},
    {"CollectionNameStreamingSearch", "StreamingSearch", 0, When::Always},
    {"CollectionCategoryStreaming", "Streaming", 0, When::Always},
    {"CollectionCategoryBrellix", "Brellix", 0, When::Always},
    {"CollectionsViewIndex", nullptr, 0, When::Always},
    {"TouchDragListToList", "LIST_TO_LIST", 0, When::Always},
    {"TouchDragTracksToList", "TRACKS_TO_LIST", 0, When::Always},
    {"TouchDragReorderLists", "LISTS_REORDER", 0, When::Always},
    {"TouchDragReorderTracks", "TRACKS_REORDER", 0, When::Always},
    {"FilterBoxInvalidModelIndex", nullptr, -1, When::Always},
    {"JobErrorKeyTitle", "title", 0, When::Always},
    {"JobErrorKeyMessage", "message", 0, When::Always},
    {"LayerViewModeDynamic", "Dynamic", 0, When::LayerModes},
    {"LayerViewMode2Decks", "2 Decks", 0, When::LayerModes},
    {"LayerViewMode4Decks", "4 Decks", 0, When::LayerModes},
    {"PreferencesTabUtility", "Utility", 0, When::Context},
    {"PreferencesTabPreferences", "Preferences", 0, When::Context},
    {"PreferencesTabAdvance", "Advance", 0, When::Context},
    {"PreferencesTabDebug", "Debug", 0, When::Context},
};

} // namespace

void setQmlConstants(QQmlContext* context, bool layerViewModes)
{
    if (!context)
        return;
    for (const Constant& c : kConstants) {
        if (c.when == When::LayerModes && !layerViewModes)
            continue;
        const QVariant value = c.text ? QVariant(QString::fromUtf8(c.text)) : QVariant(c.number);
        context->setContextProperty(QString::fromLatin1(c.name), value);
    }
}
