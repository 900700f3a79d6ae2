#include "didiro/stream/DirectAccessSource.h"

template class DirectAccessSource<TrackDeckStreamingBuffer>;
template class DirectAccessSource<PlayerStreamingBuffer>;
