#include "didiro/readers/zulAudioFormatWriter.h"

zulAudioFormatWriter::zulAudioFormatWriter(zul::refptr<zulFile> file) : m_file(std::move(file)) {}

zulAudioFormatWriter::~zulAudioFormatWriter() = default;
