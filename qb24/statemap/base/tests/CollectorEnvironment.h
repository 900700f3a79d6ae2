// CollectorEnvironment: the program's garbage collector in a test executable, as the application
// runs it (released objects are destroyed on its thread). A test executable registers it once:
//   const ::testing::Environment* const kCollector =
//       ::testing::AddGlobalTestEnvironment(new CollectorEnvironment);
// Test thread.
#pragma once

#include "statemap/base/GarbageCollection.h"

#include <gtest/gtest.h>

#include <memory>

class CollectorEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_collector = std::make_unique<zul::GarbageCollection>(20);
        zul::GarbageCollection::setInstance(m_collector.get());
        m_collector->start();
    }
    void TearDown() override
    {
        m_collector->stop();
        zul::GarbageCollection::setInstance(nullptr);
        m_collector.reset();
    }

private:
    std::unique_ptr<zul::GarbageCollection> m_collector;
};
