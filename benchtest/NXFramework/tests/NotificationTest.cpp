// Notification IDs, notifications and their pool, registration bookkeeping, delivery order and
// cursors, handler tables and suspenders, posting queues and centers.
#include "TestSupport/NXTestSupport.h"
#include "ObjectBase/Holder.h"
#include "Notification/NotificationCenterManager.h"
#include "Notification/NotificationClient.h"
#include "Notification/NotificationHandler.h"

#include <gtest/gtest.h>

#include <functional>

namespace notification_test {

using NX::ConstRCPtr;
using NX::LNotification;
using NX::LNotificationDistributor;
using NX::RCPtr;

// A client that records what it receives and can run an action from inside its handler.
class Listener : public NX::LNotificationClient
{
public:
    Listener(std::vector<std::string>* log, std::string name) : mLog(log), mName(std::move(name)) {}
    NX::NotificationHandlerResultCode
    HandleNotification(const RCPtr<LNotificationDistributor>&,
                       const ConstRCPtr<LNotification>& n) override
    {
        mLog->push_back(mName + ":" + (n ? NX::GetNotificationName(n->GetID()).GetString() : "?"));
        if (mAction)
            mAction();
        return 1;
    }
    std::function<void()> mAction;

private:
    std::vector<std::string>* mLog;
    std::string mName;
};

class NotificationTest : public ::testing::Test
{
protected:
    RCPtr<LNotificationDistributor> distributor{new LNotificationDistributor};
    std::vector<std::string> log;
    RCPtr<Listener> Make(const char* name) { return RCPtr<Listener>(new Listener(&log, name)); }
};

TEST_F(NotificationTest, NamesInternToOnePointer)
{
    nxtest::AssertionCapture assertions;
    const char* a = NX::GetNotificationID("NID_TEST_INTERN");
    std::string copy = "NID_TEST_INTERN";
    EXPECT_EQ(NX::GetNotificationID(copy.c_str()), a);
    EXPECT_EQ(NX::GetNotificationID(a), a);
    EXPECT_NE(NX::GetNotificationID("NID_TEST_OTHER"), a);
    EXPECT_EQ(NX::GetNotificationID(""), nullptr);
    EXPECT_EQ(NX::GetNotificationID(nullptr), nullptr);
    EXPECT_EQ(assertions.Count("Notification", 75), 2);
    EXPECT_STREQ(NX::GetNotificationName(a).GetString(), "NID_TEST_INTERN");
    EXPECT_TRUE(NX::GetNotificationName("not interned").IsEmpty());
    EXPECT_EQ(assertions.Count("Notification", 55), 1);
    EXPECT_FALSE(LNotification::Create(""));
}

TEST_F(NotificationTest, ReceivableOrdersByDistributorThenID)
{
    LNotificationDistributor* low = reinterpret_cast<LNotificationDistributor*>(0x1000);
    LNotificationDistributor* high = reinterpret_cast<LNotificationDistributor*>(0x2000);
    const char* x = NX::GetNotificationID("NID_R_X");
    const char* y = NX::GetNotificationID("NID_R_Y");
    const char* lower = x < y ? x : y;
    const char* upper = x < y ? y : x;
    EXPECT_TRUE(NX::Receivable(low, lower) < NX::Receivable(low, upper));
    EXPECT_TRUE(NX::Receivable(low, upper) < NX::Receivable(high, lower));
    EXPECT_FALSE(NX::Receivable(high, lower) < NX::Receivable(low, upper));
}

TEST_F(NotificationTest, PoolReusesReleasedNotifications)
{
    LNotification::SetPooling(true);
    RCPtr<LNotification> first = LNotification::Create("NID_POOL_A");
    LNotification* raw = first.Get();
    first = nullptr;
    EXPECT_EQ(LNotification::GetPoolCount(), 1);
    RCPtr<NX::LRefCountedObject> payload(new NX::LRefCountedObject);
    RCPtr<LNotification> second = LNotification::Create("NID_POOL_B", payload);
    EXPECT_EQ(second.Get(), raw);
    EXPECT_STREQ(second->GetID(), NX::GetNotificationID("NID_POOL_B"));
    EXPECT_EQ(second->GetData().Get(), payload.Get());
    EXPECT_EQ(LNotification::GetPoolCount(), 0);
    second = nullptr;
    EXPECT_EQ(payload->GetRefCount(), 1);
    LNotification::SetPooling(false);
    EXPECT_EQ(LNotification::GetPoolCount(), 0);
}

TEST_F(NotificationTest, PostedNotificationRefusesChanges)
{
    RCPtr<LNotification> n = LNotification::Create("NID_POSTED");
    n->SetPosted(true);
    EXPECT_EQ(n->SetID("NID_OTHER"), NX::NX_E_FAIL);
    EXPECT_EQ(n->SetData(RCPtr<NX::LRefCountedObject>()), NX::NX_E_FAIL);
    n->SetPosted(false);
    EXPECT_EQ(n->SetID("NID_OTHER"), NX::NX_OK);
}

TEST_F(NotificationTest, NewestRegistrationHearsFirstAndReregistrationKeepsOrder)
{
    auto a = Make("A"), b = Make("B"), c = Make("C");
    for (auto* l : {&a, &b, &c})
        EXPECT_NE((*l)->RegisterNotification(distributor, "NID_ORDER"), nullptr);
    a->RegisterNotification(distributor, "NID_ORDER", 2);
    EXPECT_EQ(distributor->SendNotification(LNotification::Create("NID_ORDER")), NX::NX_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"C:NID_ORDER", "B:NID_ORDER", "A:NID_ORDER"}));
    int flags = 0;
    EXPECT_EQ(distributor->GetClientFlags(a.Get(), "NID_ORDER", flags), NX::NX_OK);
    EXPECT_EQ(flags, 2);
    EXPECT_EQ(a->GetRegistrationCount(), 1);
    EXPECT_EQ(distributor->SendNotification(LNotification::Create("NID_NOBODY")), 1);
    EXPECT_EQ(distributor->SendNotification(ConstRCPtr<LNotification>()), NX::NX_E_OUT_OF_RANGE);
    for (auto* l : {&a, &b, &c})
        (*l)->UnregisterAll();
    EXPECT_EQ(distributor->SendNotification(LNotification::Create("NID_ORDER")), 1);
}

TEST_F(NotificationTest, HandlersChangingRegistrationsDuringDelivery)
{
    auto a = Make("A"), b = Make("B"), c = Make("C"), d = Make("D");
    for (auto* l : {&a, &b, &c})
        (*l)->RegisterNotification(distributor, "NID_CHANGE");
    c->mAction = [&] {
        b->UnregisterNotification(distributor, NX::GetNotificationID("NID_CHANGE"));
        d->RegisterNotification(distributor, "NID_CHANGE");
    };
    distributor->SendNotification(LNotification::Create("NID_CHANGE"));
    EXPECT_EQ(log, (std::vector<std::string>{"C:NID_CHANGE", "A:NID_CHANGE"}));
    log.clear();
    c->mAction = [&] {
        c->UnregisterNotification(distributor, NX::GetNotificationID("NID_CHANGE"));
    };
    d->mAction = nullptr;
    distributor->SendNotification(LNotification::Create("NID_CHANGE"));
    EXPECT_EQ(log, (std::vector<std::string>{"D:NID_CHANGE", "C:NID_CHANGE", "A:NID_CHANGE"}));
    a->UnregisterAll();
    d->UnregisterAll();
}

TEST_F(NotificationTest, NestedSendOfTheSameIDDoesNotCutTheOuterDeliveryShort)
{
    auto a = Make("A"), b = Make("B"), c = Make("C");
    for (auto* l : {&a, &b, &c})
        l->Get()->RegisterNotification(distributor, "NID_NESTED");
    bool nested = false;
    b->mAction = [&] {
        if (!nested) {
            nested = true;
            distributor->SendNotification(LNotification::Create("NID_NESTED"));
        }
    };
    distributor->SendNotification(LNotification::Create("NID_NESTED"));
    EXPECT_EQ(log, (std::vector<std::string>{"C:NID_NESTED", "B:NID_NESTED", "C:NID_NESTED",
                                             "B:NID_NESTED", "A:NID_NESTED", "A:NID_NESTED"}));
    for (auto* l : {&a, &b, &c})
        (*l)->UnregisterAll();
}

TEST_F(NotificationTest, RegistrationBookkeepingKeepsBothSidesAlive)
{
    auto a = Make("A");
    EXPECT_EQ(a->UnregisterNotification(RCPtr<LNotificationDistributor>(), nullptr), 1);
    const int distributorRefs = distributor->GetRefCount();
    a->RegisterNotification(distributor, "NID_BOOK_1");
    a->RegisterNotification(distributor, "NID_BOOK_1");
    EXPECT_EQ(a->GetRegistrationCount(), 1);
    EXPECT_EQ(a->GetContainedRefCount(), 1);
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(distributor->GetRefCount(), distributorRefs + 2);
    EXPECT_TRUE(LNotificationDistributor::IsActive(distributor.Get()));
    a->RegisterNotification(distributor, "NID_BOOK_2");
    EXPECT_EQ(a->GetDistributors().GetCount(), 1);
    EXPECT_EQ(a->UnregisterNotification(distributor, NX::GetNotificationID("NID_BOOK_1")),
              NX::NX_OK);
    EXPECT_EQ(a->GetDistributors().GetCount(), 1);
    EXPECT_EQ(a->UnregisterNotification(distributor, NX::GetNotificationID("NID_BOOK_1")), 1);
    EXPECT_EQ(a->UnregisterNotification(distributor, NX::GetNotificationID("NID_BOOK_2")),
              NX::NX_OK);
    EXPECT_EQ(a->GetDistributors().GetCount(), 0);
    EXPECT_FALSE(LNotificationDistributor::IsActive(distributor.Get()));
    EXPECT_EQ(distributor->GetRefCount(), distributorRefs);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(a->GetContainedRefCount(), 0);
}

TEST_F(NotificationTest, LastOutsideReleaseOfAClientUnregistersItEverywhere)
{
    static int destroyed = 0;
    struct Counting : Listener
    {
        using Listener::Listener;
        ~Counting() override { ++destroyed; }
    };
    RCPtr<LNotificationDistributor> other(new LNotificationDistributor);
    RCPtr<Counting> a(new Counting(&log, "A"));
    a->RegisterNotification(distributor, "NID_GONE_1");
    a->RegisterNotification(other, "NID_GONE_2");
    destroyed = 0;
    a = nullptr;
    EXPECT_EQ(destroyed, 1);
    // The pool of the ID stays, empty.
    EXPECT_EQ(distributor->SendNotification(LNotification::Create("NID_GONE_1")), 1);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(LNotificationDistributor::IsActive(other.Get()));
}

TEST_F(NotificationTest, UnregisterAllClientsAsksEveryReceiver)
{
    auto a = Make("A"), b = Make("B");
    a->RegisterNotification(distributor, "NID_ALL_1");
    b->RegisterNotification(distributor, "NID_ALL_1");
    b->RegisterNotification(distributor, "NID_ALL_2");
    EXPECT_EQ(distributor->UnregisterAllClients(), NX::NX_OK);
    EXPECT_EQ(a->GetRegistrationCount(), 0);
    EXPECT_EQ(b->GetRegistrationCount(), 0);
    EXPECT_FALSE(distributor->HasClient(a.Get()));
    EXPECT_EQ(distributor->GetRegistrationCount(), 0);
}

TEST_F(NotificationTest, RegistrationFailuresAssert)
{
    nxtest::AssertionCapture assertions;
    auto a = Make("A");
    EXPECT_EQ(a->RegisterNotification(RCPtr<LNotificationDistributor>(), "NID_X"), nullptr);
    EXPECT_EQ(a->RegisterNotification(distributor, ""), nullptr);
    EXPECT_EQ(distributor->AddClient(RCPtr<NX::LNotificationReceiver>(), "NID_X", 0),
              NX::NX_E_OUT_OF_RANGE);
    EXPECT_TRUE(assertions.Contains("NotificationClient", 24));
    EXPECT_TRUE(assertions.Contains("NotificationClient", 29));
    EXPECT_TRUE(assertions.Contains("NotificationDistributor", 31));
    a->RegisterNotification(distributor, "NID_X");
    EXPECT_EQ(a->UnregisterNotification(RCPtr<LNotificationDistributor>(), "NID_X"),
              NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(a->UnregisterNotification(distributor, nullptr), NX::NX_E_OUT_OF_RANGE);
    EXPECT_TRUE(assertions.Contains("NotificationClient", 65));
    EXPECT_TRUE(assertions.Contains("NotificationClient", 69));
    a->UnregisterAll();
}

// A class with a handler table, as controls and views have.
class Owner : public NX::LNotificationClient
{
public:
    Owner() : mTable(new NX::LNotificationHandler<Owner>(this)) {}
    NX::NotificationHandlerResultCode
    HandleNotification(const RCPtr<LNotificationDistributor>& d,
                       const ConstRCPtr<LNotification>& n) override
    {
        return mTable->Dispatch(d, n);
    }
    NX::NXRESULT UnregisterNotification(const RCPtr<LNotificationDistributor>& d,
                                        const char* id) override
    {
        mTable->EraseHandler(d.Get(), id);
        return LNotificationClient::UnregisterNotification(d, id);
    }
    NX::NXRESULT RemoveContainedReferences() override
    {
        mTable = nullptr;
        return LNotificationClient::RemoveContainedReferences();
    }
    NX::NotificationHandlerResultCode OnFirst(const RCPtr<LNotificationDistributor>&,
                                              const ConstRCPtr<LNotification>&)
    {
        calls.push_back("first");
        return 1;
    }
    NX::NotificationHandlerResultCode OnSecond(const RCPtr<LNotificationDistributor>&,
                                               const ConstRCPtr<LNotification>&)
    {
        calls.push_back("second");
        return 1;
    }
    RCPtr<NX::LNotificationHandler<Owner>> mTable;
    std::vector<std::string> calls;
};

TEST_F(NotificationTest, HandlerTableBindsAndDispatches)
{
    RCPtr<Owner> owner(new Owner);
    NX::LNotificationHandler<Owner>& table = *owner->mTable;
    EXPECT_EQ(table.AddHandler(&Owner::OnFirst, RCPtr<LNotificationDistributor>(), "NID_H"),
              NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(table.AddHandler(&Owner::OnFirst, distributor, "NID_H", 0), NX::NX_OK);
    EXPECT_EQ(table.AddHandler(&Owner::OnSecond, distributor, "NID_H", 4), NX::NX_OK);
    EXPECT_EQ(table.Dispatch(distributor, LNotification::Create("NID_NOT_BOUND")), 0);
    distributor->SendNotification(LNotification::Create("NID_H"));
    EXPECT_EQ(owner->calls, std::vector<std::string>{"first"});
    NX::LNotificationHandler<Owner>::Member member = nullptr;
    int flags = -1;
    EXPECT_EQ(table.GetHandler(distributor, "NID_H", member, flags), NX::NX_OK);
    EXPECT_EQ(member, &Owner::OnFirst);
    EXPECT_EQ(flags, 4);
    {
        NX::NotificationHandlerSuspender<Owner> suspend(owner->mTable, distributor, "NID_H");
        distributor->SendNotification(LNotification::Create("NID_H"));
        EXPECT_EQ(owner->calls.size(), 1u);
    }
    distributor->SendNotification(LNotification::Create("NID_H"));
    EXPECT_EQ(owner->calls.size(), 2u);
    EXPECT_EQ(table.GetHandler(distributor, "NID_H", member, flags), NX::NX_OK);
    EXPECT_EQ(flags, 4);
    EXPECT_EQ(table.RemoveHandler(distributor, "NID_NEVER_ADDED"), NX::NX_E_FAIL);
    EXPECT_EQ(table.RemoveHandler(distributor, "NID_H"), NX::NX_OK);
    EXPECT_THROW((NX::NotificationHandlerSuspender<Owner>(owner->mTable, distributor, "NID_H")),
                 NX::FailedResultException);
    EXPECT_EQ(table.AddHandler(&Owner::OnSecond, "NID_DIRECT"), NX::NX_OK);
    owner->HandleNotification(RCPtr<LNotificationDistributor>(),
                              LNotification::Create("NID_DIRECT"));
    EXPECT_EQ(owner->calls.back(), "second");
}

TEST_F(NotificationTest, OwnerWithHandlersIsFreedWithItsLastOutsideReference)
{
    RCPtr<Owner> owner(new Owner);
    owner->mTable->AddHandler(&Owner::OnFirst, distributor, "NID_FREE", 0);
    owner = nullptr;
    EXPECT_EQ(distributor->GetRegistrationCount(), 0);
}

TEST(NotificationQueueTest, PostedOnlyRegistrationsGetTheLastPost)
{
    std::vector<std::string> log;
    RCPtr<NX::LNotificationCenter> center =
        NX::LNotificationCenter::CreateCenter(NX::String("queue test"));
    RCPtr<Listener> normal(new Listener(&log, "normal"));
    RCPtr<Listener> postedOnly(new Listener(&log, "posted"));
    normal->RegisterNotification(RCPtr<LNotificationDistributor>(center.Get()), "NID_Q");
    postedOnly->RegisterNotification(RCPtr<LNotificationDistributor>(center.Get()), "NID_Q", 1);
    // A send is never delivered to a posted-only registration.
    center->SendNotification(LNotification::Create("NID_Q"));
    EXPECT_EQ(log, std::vector<std::string>{"normal:NID_Q"});
    log.clear();
    RCPtr<LNotification> first = LNotification::Create("NID_Q");
    RCPtr<LNotification> second = LNotification::Create("NID_Q");
    EXPECT_EQ(center->PostNotification(first), NX::NX_OK);
    nxtest::AssertionCapture assertions;
    EXPECT_EQ(center->PostNotification(first), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(assertions.Count("NotificationCenter", 87), 1);
    EXPECT_EQ(center->PostNotification(second), NX::NX_OK);
    EXPECT_FALSE(center->ProcessQueue(false));
    EXPECT_EQ(log, (std::vector<std::string>{"normal:NID_Q", "posted:NID_Q", "normal:NID_Q"}));
    EXPECT_FALSE(first->IsPosted());
    EXPECT_EQ(center->PostNotification(first), NX::NX_OK);
    center->Flush();
    normal->UnregisterAll();
    postedOnly->UnregisterAll();
    center = nullptr;
}

TEST(NotificationQueueTest, HandlerPostsWaitForTheNextPassAndIdleComesAfter)
{
    std::vector<std::string> log;
    RCPtr<NX::LNotificationCenter> center =
        NX::LNotificationCenter::CreateCenter(NX::String("pass test"));
    RCPtr<Listener> l(new Listener(&log, "l"));
    RCPtr<LNotificationDistributor> d(center.Get());
    l->RegisterNotification(d, "NID_PASS");
    l->RegisterNotification(d, "NID_IDLE");
    bool reposted = true;
    l->mAction = [&] {
        if (!reposted) {
            reposted = true;
            center->PostNotification(LNotification::Create("NID_PASS"));
        }
    };
    EXPECT_FALSE(center->ProcessQueue(true));
    EXPECT_EQ(log, std::vector<std::string>{"l:NID_IDLE"});
    log.clear();
    center->PostNotification(LNotification::Create("NID_PASS"));
    reposted = false;
    EXPECT_TRUE(center->ProcessQueue(true));
    EXPECT_EQ(log, (std::vector<std::string>{"l:NID_PASS", "l:NID_IDLE"}));
    log.clear();
    l->mAction = nullptr;
    EXPECT_FALSE(center->ProcessQueue(false));
    EXPECT_EQ(log, std::vector<std::string>{"l:NID_PASS"});
    l->UnregisterAll();
}

TEST(NotificationQueueTest, ManyPostsKeepTheirOrderAndTheRingGrows)
{
    struct Numbers : NX::LNotificationClient
    {
        std::vector<int> seen;
        NX::NotificationHandlerResultCode
        HandleNotification(const RCPtr<LNotificationDistributor>&,
                           const ConstRCPtr<LNotification>& n) override
        {
            seen.push_back(dynamic_cast<const NX::LHolder<int>&>(*n->GetData()).Get());
            return 1;
        }
    };
    RCPtr<NX::LNotificationCenter> center =
        NX::LNotificationCenter::CreateCenter(NX::String("order test"));
    RCPtr<Numbers> numbers(new Numbers);
    numbers->RegisterNotification(RCPtr<LNotificationDistributor>(center.Get()), "NID_MANY");
    for (int i = 0; i < 300; ++i)
        center->PostNotification(LNotification::Create(
            "NID_MANY", RCPtr<NX::LRefCountedObject>(new NX::LHolder<int>(i))));
    EXPECT_EQ(center->GetQueuedCount(), 300);
    center->ProcessQueue(false);
    ASSERT_EQ(numbers->seen.size(), 300u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(numbers->seen[i], i);
    numbers->UnregisterAll();
}

TEST(NotificationQueueTest, UnattachedQueueRefusesAndPostingReceiverCopies)
{
    RCPtr<NX::LNotificationQueue> queue(new NX::LNotificationQueue);
    RCPtr<LNotification> n = LNotification::Create("NID_UNATTACHED");
    EXPECT_EQ(queue->PostNotification(n), NX::NX_E_FAIL);
    EXPECT_FALSE(n->IsPosted());
    queue->Detach();

    std::vector<std::string> log;
    RCPtr<NX::LNotificationCenter> center =
        NX::LNotificationCenter::CreateCenter(NX::String("receiver test"));
    RCPtr<Listener> l(new Listener(&log, "r"));
    l->RegisterNotification(RCPtr<LNotificationDistributor>(center.Get()), "NID_HANDED");
    RCPtr<LNotification> handed = LNotification::Create("NID_HANDED");
    center->GetPostingReceiver()->HandleNotification(RCPtr<LNotificationDistributor>(), handed);
    EXPECT_FALSE(handed->IsPosted());
    EXPECT_TRUE(log.empty());
    center->ProcessQueue(false);
    EXPECT_EQ(log, std::vector<std::string>{"r:NID_HANDED"});
    l->UnregisterAll();
}

TEST(NotificationQueueTest, ThrowingHandlerLeavesBothMarksCleared)
{
    RCPtr<NX::LNotificationCenter> center =
        NX::LNotificationCenter::CreateCenter(NX::String("throw test"));
    std::vector<std::string> log;
    RCPtr<Listener> l(new Listener(&log, "t"));
    l->mAction = [] { throw std::runtime_error("handler failed"); };
    l->RegisterNotification(RCPtr<LNotificationDistributor>(center.Get()), "NID_THROW");
    RCPtr<LNotification> n = LNotification::Create("NID_THROW");
    center->PostNotification(n);
    EXPECT_THROW(center->ProcessQueue(false), std::runtime_error);
    EXPECT_FALSE(n->IsPosted());
    l->mAction = nullptr;
    center->PostNotification(n);
    EXPECT_FALSE(center->ProcessQueue(false));
    EXPECT_EQ(log.size(), 2u);
    l->UnregisterAll();
}

TEST(NotificationCenterTest, ManagerFindsAndMakesCentersByName)
{
    nxtest::AssertionCapture assertions;
    RCPtr<NX::LNotificationCenterManager> manager = NX::LNotificationCenterManager::GetInstance();
    RCPtr<NX::LNotificationCenter> app = manager->GetCenter(NX::String("application"));
    EXPECT_EQ(manager->GetCenter(NX::String("application")).Get(), app.Get());
    EXPECT_FALSE(manager->FindCenter(NX::String("Application")));
    EXPECT_FALSE(manager->GetCenter(NX::String("")));
    EXPECT_TRUE(assertions.Contains("NotificationCenter", 153));
    std::vector<std::string> log;
    RCPtr<Listener> l(new Listener(&log, "app"));
    EXPECT_NE(l->RegisterNotification(NX::String("application"), "NID_TO_APP"), nullptr);
    EXPECT_EQ(NX::PostToNamedCenter("NID_TO_APP", RCPtr<NX::LRefCountedObject>(), NX::String("")),
              NX::NX_OK);
    EXPECT_FALSE(manager->ProcessAllQueues(false));
    EXPECT_EQ(log, std::vector<std::string>{"app:NID_TO_APP"});
    EXPECT_EQ(
        l->UnregisterNotification(NX::String("application"), NX::GetNotificationID("NID_TO_APP")),
        NX::NX_OK);
}

TEST(NotificationCenterTest, TornDownCenterRefusesPostsAndUnregistersClients)
{
    std::vector<std::string> log;
    RCPtr<NX::LNotificationCenter> center =
        NX::LNotificationCenter::CreateCenter(NX::String("teardown"));
    RCPtr<Listener> l(new Listener(&log, "x"));
    l->RegisterNotification(RCPtr<LNotificationDistributor>(center.Get()), "NID_TEARDOWN");
    center->PostNotification(LNotification::Create("NID_TEARDOWN"));
    NX::LNotificationCenter* raw = center.Get();
    RCPtr<NX::LNotificationQueue> stillHeld(raw);
    nxtest::AssertionCapture assertions;
    center->RemoveContainedReferences();
    EXPECT_EQ(l->GetRegistrationCount(), 0);
    EXPECT_EQ(raw->GetQueuedCount(), 0);
    EXPECT_EQ(raw->PostNotification(LNotification::Create("NID_TEARDOWN")), NX::NX_E_FAIL);
}

} // namespace notification_test
