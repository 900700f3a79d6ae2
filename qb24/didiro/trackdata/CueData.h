// CueData: the eight quick cues and the main cue of a loaded track, with change signals, and the
// quick-cue blob in which the library's performance data stores them. Owned by the track data and
// shared by zul::refptr; it belongs to the main thread (the track data moves it there), where the
// transport, the cue controls and the pads change it. Signals are emitted on the caller's thread.
#pragma once

#include "statemap/base/refptr.h"

#include <QByteArray>
#include <QColor>
#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

// One quick cue: position in track samples (-1.0: not set), name and colour bytes.
struct CueEntry
{
    std::string name;
    double position = -1.0;
    uint8_t alpha = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    QColor color() const { return QColor(red, green, blue, alpha); }
};

class CueData : public QObject, public zul::refcounted
{
    Q_OBJECT

public:
    static constexpr uint32_t cueCount = 8;

    CueData();
    ~CueData() override;

    // Every indexed operation throws std::out_of_range for an index not below 8.
    const CueEntry& cue(uint32_t index) const;
    double position(uint32_t index) const { return cue(index).position; }
    const std::string& name(uint32_t index) const { return cue(index).name; }
    QColor color(uint32_t index) const { return cue(index).color(); }
    const std::vector<CueEntry>& cues() const { return m_cues; }

    // Stores the position and emits changed() unless it lies within a relative 1e-12 of the
    // current one (|x - current| x 10^12 <= min(|x|, |current|)); NaN always counts as a change.
    void setPosition(uint32_t index, double position);
    // Stores the name and emits nameChanged() unless it is equal byte for byte.
    void setName(uint32_t index, const std::string& name);
    // Stores the colour's alpha, red, green and blue and emits colorChanged() unless they are
    // the stored ones.
    void setColor(uint32_t index, const QColor& color);
    // Every cue unnamed, not set and without colour; emits nameChanged() and changed().
    void clearCues();

    // Main cue in track samples, -1.0 when not set.
    double mainCuePosition() const { return m_mainCuePosition; }
    // Stores the position and emits mainCueChanged(sourceIndex) when it differs from the current
    // one by more than a relative 1e-12 (sample-exact for any track length); returns whether it
    // changed.
    bool setMainCuePosition(double position, int sourceIndex);
    // The main cue derived from beat 0 of the beat grid, restored when the grid is reset.
    double defaultMainCuePosition() const { return m_defaultMainCuePosition; }
    void setDefaultMainCuePosition(double position) { m_defaultMainCuePosition = position; }
    // Whether the user placed the main cue (rather than it being derived from the grid).
    bool mainCueSetByUser() const { return m_mainCueSetByUser; }
    void setMainCueSetByUser(bool byUser) { m_mainCueSetByUser = byUser; }
    // The beat-grid reset: the default main cue becomes the main cue, mainCueChanged(-1) is
    // emitted and the cue counts as not placed by the user.
    void resetMainCueToDefault();

    // The quick-cue blob (uncompressed; the library column holds it qCompress'ed): the cue count
    // (8, signed 64-bit), per cue a name length byte (255 for longer names), that many name bytes,
    // the position and the colour bytes alpha, red, green, blue; then the main cue, the
    // set-by-user flag and the default main cue. Numbers big-endian, doubles as 8 bytes.
    QByteArray toByteArray() const;
    // Reads a quick-cue blob into this object without emitting signals. A count other than 8
    // ("Wrong number of quick cues in database") or a blob shorter than its layout is logged as a
    // warning in "zul.brellix.database" and leaves the object unchanged (false). A NULL or empty
    // column holds no cues and is not passed here.
    bool decodeFrom(const QByteArray& blob);

signals:
    void changed();
    // Emitted by the track data after it reloaded the cues from the library.
    void changedRemotely();
    void nameChanged();
    void colorChanged();
    void mainCueChanged(int sourceIndex);

private:
    CueEntry& cueAt(uint32_t index);

    std::vector<CueEntry> m_cues;
    double m_mainCuePosition = -1.0;
    double m_defaultMainCuePosition = -1.0;
    bool m_mainCueSetByUser = false;
};
