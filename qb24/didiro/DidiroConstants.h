// DidiroConstants: named texts shared by the deck, recorder, preference and library controls
// (layer view modes, the recordings folder and file suffix, default colours, the other program's
// library file names) and the process-wide list of double registrations. The texts are fixed;
// the list is guarded and may be used from any thread; the per-deck name builder, any thread.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

namespace DidiroConstants {

extern const QString LayerViewModeDynamic;             // "Dynamic"
extern const QString LayerViewMode2Decks;              // "2 Decks"
extern const QString LayerViewMode4Decks;              // "4 Decks"
extern const QString RecordingsFolderName;             // "Sessions"
extern const QString RecordingFileSuffix;              // ".wav"
extern const QString ZeroRecordingTime;                // "00:00:00"
extern const QString EmptyPadColor;                    // "transparent"
extern const QString DefaultSliceColor;                // "#FFFFFF"
extern const QString ITunesLibraryFileName;            // "iTunes Music Library.xml"
extern const QString ITunesLibraryFileNameAlternative; // "iTunes Library.xml"

// The name with the recording suffix appended unless it already ends with it (case-sensitive).
QString withRecordingSuffix(const QString& name);

// The double-registration list shared by every instant-double control of the process.
void addDoubleRegistration(const QString& entry);
// Removes every entry equal to the text.
void removeDoubleRegistration(const QString& entry);
QStringList doubleRegistrations();

// The name of a per-deck node or entry: the text followed by the number index + 1, written as
// an unsigned 32-bit value ("Deck" and 0 give "Deck1").
std::string makeIndexedName(const std::string& text, int index);

} // namespace DidiroConstants
