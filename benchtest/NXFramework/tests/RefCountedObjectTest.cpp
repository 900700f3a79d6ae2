// Reference-counted objects and their pointers: counts, contained references, copy on write of
// unshareable objects, the refused operations and their texts.
#include "TestSupport/NXTestSupport.h"
#include "ObjectBase/RefCountedObject.h"
#include "Utilities/Storage/StringT.h"

#include <gtest/gtest.h>

namespace ref_counted_object_test {

int gDestroyed = 0;

class Counted : public virtual NX::LRefCountedObject
{
public:
    explicit Counted(int v = 0) : value(v) {}
    ~Counted() override { ++gDestroyed; }
    int value;
};

// An object that can be copied on write.
class Copyable : public Counted
{
public:
    explicit Copyable(int v) : Counted(v) {}
    NX::RCPtr<NX::LRefCountedObject> CreateCopy() const override
    {
        return NX::RCPtr<NX::LRefCountedObject>(new Copyable(value + 100));
    }
};

// A copy of the wrong class.
class CopiesAsOther : public Counted
{
public:
    NX::RCPtr<NX::LRefCountedObject> CreateCopy() const override
    {
        return NX::RCPtr<NX::LRefCountedObject>(new Counted(7));
    }
};

class Other : public virtual NX::LRefCountedObject
{
};

// An object whose members point back at it: each holds a reference counted as contained.
class Owner : public virtual NX::LRefCountedObject
{
public:
    struct Part : public virtual NX::LRefCountedObject
    {
        NX::RCPtr<Owner> owner;
    };

    void AddPart()
    {
        NX::RCPtr<Part> part(new Part);
        part->owner = this;
        AdjustContainedRefCount(1);
        parts.push_back(part);
    }
    NX::NXRESULT RemoveContainedReferences() override
    {
        ++removals;
        const size_t drop = parts.size() - (leaveOne ? 1 : 0);
        for (size_t i = 0; i < drop; ++i) {
            AdjustContainedRefCount(-1);
            parts.back()->owner = nullptr;
            parts.pop_back();
        }
        return NX::LRefCountedObject::RemoveContainedReferences();
    }
    ~Owner() override { ++gDestroyed; }

    std::vector<NX::RCPtr<Part>> parts;
    bool leaveOne = false;
    int removals = 0;
};

class RefCountedObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { gDestroyed = 0; }
};

TEST_F(RefCountedObjectTest, OnePointerHoldsOneReferenceAndDeletesOnce)
{
    {
        NX::RCPtr<Counted> p(new Counted);
        EXPECT_EQ(p->GetRefCount(), 1);
        EXPECT_FALSE(p->IsShared());
        {
            NX::RCPtr<Counted> q(p);
            EXPECT_EQ(p->GetRefCount(), 2);
            q = p;
            EXPECT_EQ(p->GetRefCount(), 2);
            p = p;
            EXPECT_EQ(p->GetRefCount(), 2);
        }
        EXPECT_EQ(p->GetRefCount(), 1);
        EXPECT_EQ(gDestroyed, 0);
    }
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(RefCountedObjectTest, AssigningTakesTheNewReferenceBeforeReleasingTheOld)
{
    // The new pointee is only kept alive by the old one.
    NX::RCPtr<Owner> owner(new Owner);
    NX::RCPtr<Owner::Part> part(new Owner::Part);
    NX::RCPtr<Counted> inner(new Counted(5));
    struct Holder : public virtual NX::LRefCountedObject
    {
        NX::RCPtr<Counted> held;
    };
    NX::RCPtr<Holder> holder(new Holder);
    holder->held = inner;
    inner = nullptr;
    NX::RCPtr<NX::LRefCountedObject> p(holder);
    holder = nullptr;
    // p's old pointee (the holder) is the only owner of the counted object.
    p = dynamic_cast<Holder*>(p.Get())->held;
    EXPECT_EQ(dynamic_cast<Counted*>(p.Get())->value, 5);
    EXPECT_EQ(p->GetRefCount(), 1);
}

TEST_F(RefCountedObjectTest, UnshareableObjectIsCopiedBySecondPointer)
{
    NX::RCPtr<Copyable> first(new Copyable(1));
    first->SetUnshareable(true);
    NX::RCPtr<Copyable> second(first);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(second->value, 101);
    EXPECT_TRUE(second->IsShareable());
}

TEST_F(RefCountedObjectTest, CopyOnWriteFailuresThrowTheirTexts)
{
    NX::RCPtr<Counted> plain(new Counted);
    plain->SetUnshareable(true);
    try {
        NX::RCPtr<Counted> copy(plain);
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(),
                     "Logic Error : CreateCopy() not implemented for RefCountedObject :  : "
                     "../NXFramework/Include/../ObjectBase/RefCountedObject : Line 233");
    }
    EXPECT_EQ(plain->GetRefCount(), 1);

    NX::RCPtr<CopiesAsOther> wrong(new CopiesAsOther);
    wrong->SetUnshareable(true);
    try {
        NX::RCPtr<CopiesAsOther> copy(wrong);
        FAIL();
    } catch (const std::logic_error& e) {
        const std::string expected =
            std::string("Logic Error : ") + typeid(CopiesAsOther).name() +
            " :  : ../NXFramework/Include/../ObjectBase/RefCountedObject : Line 377";
        EXPECT_EQ(e.what(), expected);
    }
    EXPECT_EQ(wrong->GetRefCount(), 1);
}

TEST_F(RefCountedObjectTest, RefusedOperationsThrowAndChangeNothing)
{
    NX::RCPtr<Counted> a(new Counted);
    NX::RCPtr<Counted> b(a);
    try {
        a->SetUnshareable(true);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Runtime Error :  : ObjectBase/RefCountedObject : Line 29");
    }
    EXPECT_TRUE(a->IsShareable());
    b = nullptr;
    a->SetUnshareable(true);
    EXPECT_FALSE(a->IsShareable());
    NX::RCPtr<Counted> c(new Counted);
    c->SetUnshareable(false);
    try {
        *a = *c;
        FAIL();
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Domain Error : Invalid Assignment of RefCountedObject :  : "
                               "ObjectBase/RefCountedObject : Line 21");
    }
    try {
        a->Undo();
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Logic Error : Undo() not implemented for RefCountedObject :  : "
                               "../NXFramework/Include/../ObjectBase/RefCountedObject : Line 155");
    }
}

TEST_F(RefCountedObjectTest, ToStringDefaultNamesTheDynamicType)
{
    NX::RCPtr<NX::LRefCountedObject> p(new Counted);
    const std::string text = p->ToString().GetString();
    EXPECT_EQ(text,
              std::string("LRefCountedObject::ToString() not overridden. Returning TypeName: ") +
                  typeid(Counted).name());
}

TEST_F(RefCountedObjectTest, ContainedReferencesAreDroppedWhenOnlyTheyRemain)
{
    NX::RCPtr<Owner> owner(new Owner);
    owner->AddPart();
    owner->AddPart();
    EXPECT_EQ(owner->GetRefCount(), 3);
    EXPECT_EQ(owner->GetContainedRefCount(), 2);
    owner = nullptr;
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(RefCountedObjectTest, ReferenceLeftAfterRemovalIsTracedAndAssertedAndKeepsTheObject)
{
    nxtest::AssertionCapture assertions;
    nxtest::TraceCapture trace;
    NX::RCPtr<Owner> owner(new Owner);
    owner->AddPart();
    owner->AddPart();
    owner->leaveOne = true;
    Owner* raw = owner.Get();
    owner = nullptr;
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_EQ(raw->GetRefCount(), 1);
    EXPECT_EQ(raw->removals, 1);
    EXPECT_TRUE(assertions.Contains("RefCountedObject", 186));
    EXPECT_TRUE(assertions.Contains("RefCountedObject", 217));
    ASSERT_EQ(trace.Lines().size(), 1u);
    EXPECT_EQ(trace.Lines()[0],
              std::string(raw->GetTypeName()) +
                  " RefCount == 2 after RemoveContainedReferences (ContainedRefCount == 1)");
    // The one part left still holds the owner; dropping it frees both.
    raw->AdjustContainedRefCount(-1);
    raw->parts.back()->owner = nullptr;
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(RefCountedObjectTest, ReleaseDuringRemovalDoesNotStartAnotherRemoval)
{
    NX::RCPtr<Owner> owner(new Owner);
    for (int i = 0; i < 3; ++i)
        owner->AddPart();
    owner = nullptr;
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(RefCountedObjectTest, DowncastOfAnotherClassIsNullAndTakesNoReference)
{
    NX::RCPtr<NX::LRefCountedObject> base(new Other);
    NX::RCPtr<Counted> counted(base);
    EXPECT_TRUE(counted.IsNull());
    EXPECT_EQ(base->GetRefCount(), 1);
    NX::RCPtr<NX::LRefCountedObject> b2(new Counted(3));
    NX::RCPtr<Counted> c2(b2);
    ASSERT_FALSE(c2.IsNull());
    EXPECT_EQ(c2->value, 3);
    EXPECT_EQ(b2->GetRefCount(), 2);
    EXPECT_TRUE(c2 == b2);
}

TEST_F(RefCountedObjectTest, ConstPointerSharesTheCount)
{
    NX::RCPtr<Counted> p(new Counted(4));
    NX::ConstRCPtr<Counted> c(p);
    NX::ConstRCPtr<NX::LRefCountedObject> base(c);
    EXPECT_EQ(p->GetRefCount(), 3);
    EXPECT_EQ(c->value, 4);
}

} // namespace ref_counted_object_test
