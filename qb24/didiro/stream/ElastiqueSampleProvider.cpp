#include "didiro/stream/ElastiqueSampleProvider.h"

ElastiqueSampleProvider::ElastiqueSampleProvider()
    : m_translator(std::make_unique<DirectionTranslator>())
{}

ElastiqueSampleProvider::~ElastiqueSampleProvider() = default;
