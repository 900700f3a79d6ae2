// Decoder of the cue points and loops that Serato keeps inside audio file tags ("Serato Markers2"
// objects). The tag readers find the object (ID3v2 GEOB frames, MP4 items, Vorbis comments) and
// hand its bytes here in one of three forms. Pure functions over the given bytes: no file access,
// no state; reentrant, any thread. Warnings go to the "SeratoDB" category.
#pragma once

#include "didiro/readers/SeratoMarkers.h"

#include <QtCore/QByteArray>

#include <cstddef>

// The decoder that MetaDataReader::setSeratoMarkersParser takes: dispatches by form.
SeratoMarkers readSeratoMarkers(SeratoMarkersForm form, const char* data, std::size_t size);

// The binary object: "application/octet-stream", a file name, "Serato Markers2" (each ending in
// a 0 byte), two bytes, then the Base64 payload.
SeratoMarkers parseSeratoMarkersObject(const QByteArray& bytes);
// The binary object Base64-encoded as a whole.
SeratoMarkers parseSeratoMarkersBase64Object(const QByteArray& bytes);
// The Base64 payload alone.
SeratoMarkers parseSeratoMarkersPayload(const QByteArray& bytes);
// The decoded payload after its two version bytes: named entries ("CUE", "LOOP", ...) of a
// big-endian length and data each.
SeratoMarkers parseSeratoMarkersEntries(const QByteArray& entries);

// Entry kinds by name at the cursor (which moves past the name): 1 "CUE", 2 "LOOP",
// 3 "COLOR"/"BPMLOCK"/"FLIP", 0 anything else (the cursor then stands somewhere after the name's
// start).
int seratoMarkersEntryType(const char*& cursor, const char* end);

struct SeratoMarkersEntry
{
    const char* data = nullptr;
    int length = 0;
};
// Reads an entry's length and finds its end (the declared one when a known entry or the end of
// the data follows it, else the next known entry name); the cursor is left at the entry's end.
SeratoMarkersEntry readSeratoMarkersEntry(const char*& cursor, const char* end);
