#include "didiro/stream/BeatAudioReaderSampleProvider.h"

BeatAudioReaderSampleProvider::~BeatAudioReaderSampleProvider() = default;
