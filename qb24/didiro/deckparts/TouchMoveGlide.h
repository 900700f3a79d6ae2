// TouchMoveGlide: turns position messages that arrive at an irregular, slow rate (a jog wheel, a
// finger or the mouse on the screen) into a smooth per-frame movement. A message starts a glide
// towards the position it asks for (aiming where the current speed would carry the position by
// the message's time, but never more than 0.3 degrees from the asked position); every frame the
// speed approaches the glide's speed and the position integrates it; a glide without a new message
// ends after the maximum glide length. The glide length follows the message rate (about three
// and a half message intervals), re-estimated every quarter second of frames.
// Audio thread only (owned by one scratch control); allocates nothing and takes no lock.
#pragma once

#include <cstdint>

class TouchMoveGlide
{
public:
    // speedSmoothingFactor: the factor on the per-frame speed smoothing (mouse 22, jog wheel 40);
    // baseGlideFrames: the longest glide at 44100 Hz (mouse 4600, jog wheel 1300).
    TouchMoveGlide(int speedSmoothingFactor, int baseGlideFrames);

    // Sets the rate (a positive finite value; others are ignored) and clears everything.
    void setSampleRate(double rate);
    // Back to rest: no speed, no glide, position 0, glide length at its maximum.
    void reset();

    // A message: the position asked for (the sum of all deltas, in hundredths of a degree) moves
    // by `delta`; `time` is the message's time stamp in seconds. `early` is the part of a frame
    // by which the message is taken before its time (it counts towards the next one, so the
    // messages keep the pace of their time stamps).
    void message(double delta, double time, double early = 0.0);
    // The first message after a reset: it is due at once, and the glide length it starts with
    // becomes the smoothed one.
    void firstMessage(double delta, double time);
    // Counts a message towards the glide-length estimate.
    void countMessage() { ++m_messageCount; }
    // Frames until a message with time stamp `time` is due, counted from now (at least 0).
    double framesUntil(double time) const;
    double lastMessageTime() const { return m_lastMessageTime; }
    // A message that is long overdue counts from `time` (it is played at once).
    void rebase(double time) { m_lastMessageTime = time; }

    // Renders `frames` frames into out[index...] (degrees per frame), advancing index.
    void render(double* out, int& index, int frames);

    double position() const { return m_position; }
    double speed() const { return m_speed; }
    double target() const { return m_target; }
    int glideLength() const { return m_glideLength; }
    int maxGlideFrames() const { return m_maxGlideFrames; }
    float smoothedGlideLength() const { return m_smoothedGlideLength; }
    double sampleRate() const { return m_sampleRate; }

private:
    const int m_speedSmoothingFactor;
    const int m_baseGlideFrames;
    float m_sampleRate = 44100.0f;
    double m_position = 0.0;
    double m_targetSpeed = 0.0;
    double m_framesSinceMessage = 0.0;
    double m_lastMessageTime = 0.0;
    int m_glideLength = 0;
    int m_maxGlideFrames = 0;
    float m_smoothedGlideLength = 0.0f;
    int m_messageCount = 0;
    int m_glideFrame = 0;
    double m_speed = 0.0;
    double m_glideEnd = 0.0;
    int m_blockFrames = 0;
    double m_accumulatedDelta = 0.0;
    double m_target = 0.0;
    double m_glideStart = 0.0;
};
