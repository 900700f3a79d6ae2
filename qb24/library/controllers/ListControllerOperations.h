// ListControllerOperations: the small operations of the list controllers (the lists of
// playlists, crates and history lists of one source): which database kinds the lists model of a
// source reads, the library's form of a list path, and a text property update that notifies
// only on a real change. Plain functions; any thread (the property update on the thread the
// property is written from).
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class Property;

class ListControllerOperations
{
public:
    // The list sources of the list controllers.
    enum ListSource {
        SourceITunes = 2,
        SourceSerato = 3,
        SourceTraktor = 4,
        SourceRekordbox = 5,
        SourceMainAndFileSystem = 6,
        SourceStreaming = 7,
    };

    // The database-kind mask (librarian::EDatabaseType bits) a lists model of the source reads:
    // 2 iTunes, 3 Serato, 4 Traktor, 5 Rekordbox, 6 main and file system, 7 streaming, any
    // other source the main database.
    static int databaseTypesOfListSource(int source);

    // The library's form of a list path shown by the view: every entry but the first (the
    // view's root), as UTF-8; empty for an empty or one-entry path.
    static std::vector<std::string> toLibraryListPath(const QStringList& path);

    // Sets the property's text when it has a text translator and its text differs; otherwise
    // leaves it alone (no change notification). True when the text was set.
    static bool updateTextProperty(const QString& text, Property* property);
};
