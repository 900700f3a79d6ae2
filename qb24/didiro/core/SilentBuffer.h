// isSilentBuffer: whether a stereo block holds nothing audible, used by the didiro's audio block
// to decide whether the unit is silent. Plain function; any thread (the audio thread), no
// allocation.
#pragma once

// True when every sample of both channels of `buffer` (left, right; non-interleaved) over
// `frames` frames has a magnitude at or below `threshold`. A missing buffer or channel, or no
// frames, counts as silent. A sample that is not a number counts as not silent.
bool isSilentBuffer(float* const* buffer, int frames, float threshold);
