#include "library/controllers/ListControllerOperations.h"

#include "librarian/EDatabaseType.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/Property.h"

int ListControllerOperations::databaseTypesOfListSource(int source)
{
    using namespace librarian;
    switch (source) {
    case SourceITunes: return ITunesDatabase;
    case SourceSerato: return SeratoDatabase;
    case SourceTraktor: return TraktorDatabase;
    case SourceRekordbox: return RekordboxDatabase;
    case SourceMainAndFileSystem: return MainDatabase | FileSystemDatabase;
    case SourceStreaming: return StreamingDatabase;
    default: return MainDatabase;
    }
}

std::vector<std::string> ListControllerOperations::toLibraryListPath(const QStringList& path)
{
    std::vector<std::string> result;
    for (int i = 1; i < path.size(); ++i)
        result.push_back(path.at(i).toStdString());
    return result;
}

bool ListControllerOperations::updateTextProperty(const QString& text, Property* property)
{
    if (!property)
        return false;
    zul::refptr<StringTranslator> translator = property->translatorAs<StringTranslator>();
    if (!translator || translator->string() == text)
        return false;
    translator->setString(text);
    return true;
}
