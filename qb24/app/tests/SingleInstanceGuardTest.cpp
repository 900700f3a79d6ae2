// The single-instance guard in one process: two guards on the same key stand for two starts.
#include "ProgramTestSupport.h"
#include "app/SingleInstanceGuard.h"

#include <gtest/gtest.h>

using programtest::uniqueInstanceKey;

TEST(SingleInstanceGuard, DerivesTheKeysAsSha1OfBaseAndSalt)
{
    EXPECT_EQ(deriveInstanceKey(QStringLiteral("Zul.Brellix"), QStringLiteral("_memLockKey")),
              QStringLiteral("913643b83dfef87c495c3ba99a4d2a495fe99c80"));
    EXPECT_EQ(deriveInstanceKey(QStringLiteral("Zul.Brellix"), QStringLiteral("_sharedmemKey")),
              QStringLiteral("ddc1577fa0098d8478b2c266a03762da60068630"));
}

TEST(SingleInstanceGuard, RefusesASecondClaimUntilTheFirstIsReleased)
{
    const QString key = uniqueInstanceKey();
    SingleInstanceGuard first(key);
    SingleInstanceGuard second(key);

    ASSERT_TRUE(first.claim());
    EXPECT_FALSE(first.isAnotherInstanceRunning());
    EXPECT_TRUE(second.isAnotherInstanceRunning());
    EXPECT_FALSE(second.claim());

    // Building a guard (as the next start does) must not clear the segment of a live holder.
    {
        SingleInstanceGuard third(key);
    }
    EXPECT_FALSE(second.claim());

    first.release();
    EXPECT_FALSE(second.isAnotherInstanceRunning());
    EXPECT_TRUE(second.claim());

    // Another key is another program.
    SingleInstanceGuard other(uniqueInstanceKey());
    EXPECT_TRUE(other.claim());
}

TEST(SingleInstanceGuard, ReleasesItsClaimWhenItGoes)
{
    const QString key = uniqueInstanceKey();
    {
        SingleInstanceGuard first(key);
        ASSERT_TRUE(first.claim());
    }
    SingleInstanceGuard next(key);
    EXPECT_TRUE(next.claim());
}
