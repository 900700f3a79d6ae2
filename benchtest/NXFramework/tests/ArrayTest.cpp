// The array family: interface defaults and cursors, value arrays, buffer-backed arrays and MIDI
// messages, and the pointer arrays with their reference rules on both faces.
#include "MidiAndAudio/Midi/MidiMessage.h"
#include "TestSupport/NXTestSupport.h"
#include "Utilities/Storage/ArrayBuffer.h"
#include "Utilities/Storage/NXArray.h"
#include "Utilities/Storage/RCPtrArray.h"

#include <gtest/gtest.h>

namespace array_test {

std::vector<int> Values(const NX::IArray<int>& a)
{
    std::vector<int> v;
    for (int i = 0; i < a.GetCount(); ++i)
        v.push_back(a[i]);
    return v;
}

NX::Array<int> MakeInts(std::initializer_list<int> values)
{
    NX::Array<int> a;
    for (int v : values)
        a.Add(v);
    return a;
}

TEST(ArrayInterface, EmptyArrayPositionsAndCursorsAreNull)
{
    NX::Array<int> a;
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetFirst(), nullptr);
    EXPECT_EQ(a.GetEnd(), nullptr);
    EXPECT_EQ(a.GetLast(), nullptr);
    EXPECT_EQ(a.GetBeforeFirst(), nullptr);
    EXPECT_EQ(a.Begin().position, a.End().position);
    EXPECT_EQ(a.Advance(nullptr, 3), nullptr);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetMaxCount(), 2147483647);
    EXPECT_EQ(a.RemoveAll(), NX::NX_OK);
}

TEST(ArrayInterface, AdvanceClampsAndReverseCursorWalksBack)
{
    NX::Array<int> a = MakeInts({1, 2, 3});
    int* first = a.GetFirst();
    int* last = a.GetLast();
    EXPECT_EQ(a.Advance(last, 1), a.GetEnd());
    EXPECT_EQ(a.Advance(last, 5), a.GetEnd());
    EXPECT_EQ(a.Advance(first, -1), a.GetBeforeFirst());
    EXPECT_EQ(a.Advance(first, -5), a.GetBeforeFirst());
    NX::Iterator<int> r = a.ReverseBegin();
    EXPECT_EQ(r.step, -1);
    EXPECT_EQ(*r.Next(), 3);
    EXPECT_EQ(*r.Next(), 2);
    EXPECT_EQ(*r.Next(), 1);
    EXPECT_EQ(r.position, a.GetBeforeFirst());
    EXPECT_EQ(r.Next(), a.GetBeforeFirst());
}

TEST(ArrayInterface, SwapAppendAssignAndEquality)
{
    NX::Array<int> a = MakeInts({1, 2});
    EXPECT_EQ(a.Swap(1, 1), NX::NX_OK);
    EXPECT_EQ(a.Swap(-1, 0), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(a.Swap(0, 2), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(a.Swap(0, 1), NX::NX_OK);
    EXPECT_EQ(Values(a), (std::vector<int>{2, 1}));
    NX::Array<int> empty;
    EXPECT_EQ(a.Append(empty), 2);
    EXPECT_EQ(a.Append(a), 4);
    EXPECT_EQ(Values(a), (std::vector<int>{2, 1, 2, 1}));
    NX::Array<int> b = MakeInts({1, 2});
    EXPECT_EQ(b.AppendArray(b), 4);
    EXPECT_EQ(Values(b), (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(a.Assign(MakeInts({9})), 1);
    EXPECT_EQ(Values(a), (std::vector<int>{9}));
    EXPECT_TRUE(MakeInts({1, 2}).IsEqual(MakeInts({1, 2})));
    EXPECT_FALSE(MakeInts({1, 2}).IsEqual(MakeInts({2, 1})));
    EXPECT_FALSE(MakeInts({1}).IsEqual(MakeInts({1, 1})));
    EXPECT_TRUE(NX::Array<int>().IsEqual(NX::Array<int>()));
}

TEST(ValueArray, CheckedAccessThrows)
{
    NX::Array<int> a;
    EXPECT_THROW(a.GetPointerAt(0), std::out_of_range);
    a = MakeInts({4, 5});
    EXPECT_THROW(a.GetPointerAt(-1), std::out_of_range);
    EXPECT_THROW(a.GetPointerAt(2), std::out_of_range);
    EXPECT_EQ(a.GetPointerAt(1), a.GetLast());
    *a.GetPointerAt(0) = 7;
    EXPECT_EQ(a[0], 7);
    int removed = -1;
    NX::Array<int> empty;
    EXPECT_THROW(empty.RemoveLast(removed), std::out_of_range);
    EXPECT_EQ(removed, -1);
}

TEST(ValueArray, InsertionAndRemovalTable)
{
    nxtest::AssertionCapture assertions;
    NX::Array<int> a = MakeInts({7, 8});
    EXPECT_EQ(a.InsertRange(1, 3), 5);
    EXPECT_EQ(Values(a), (std::vector<int>{7, 0, 0, 0, 8}));
    EXPECT_EQ(a.InsertRange(2, 0), 5);
    EXPECT_EQ(a.InsertRange(6, 1), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(assertions.Count("NXArray", 78), 1);
    EXPECT_EQ(a.InsertAt(6, 1), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(a.InsertAt(-1, 1), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(assertions.Count("NXArray", 94), 2);
    EXPECT_EQ(a.Add(9), 5);

    NX::Array<int> r = MakeInts({1, 2, 3, 4});
    EXPECT_EQ(r.RemoveRange(1, 2), 2);
    EXPECT_EQ(Values(r), (std::vector<int>{1, 4}));
    NX::Array<int> four = MakeInts({1, 2, 3, 4});
    EXPECT_EQ(four.RemoveRange(4, 0), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(four.RemoveRange(3, 2), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(NX::Array<int>().RemoveRange(0, 0), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(Values(four), (std::vector<int>{1, 2, 3, 4}));

    NX::Array<int> three = MakeInts({5, 6, 7});
    int removed = 0;
    EXPECT_EQ(three.RemoveAt(1, removed), 2);
    EXPECT_EQ(removed, 6);
    NX::Array<int> one = MakeInts({5});
    EXPECT_EQ(one.RemoveLast(removed), 0);
    EXPECT_EQ(removed, 5);
}

TEST(ValueArray, InsertingAnElementOfTheSameArrayCopiesItFirst)
{
    NX::Array<std::string> a;
    a.Add("a0");
    a.Add("a1");
    a.Add("a2");
    EXPECT_EQ(a.InsertAt(0, a[2]), 0);
    EXPECT_EQ(a[0], "a2");
    EXPECT_EQ(a[3], "a2");
}

TEST(ValueArray, NegativeAndOversizeCountsAreRefusedWithoutAllocating)
{
    nxtest::AssertionCapture assertions;
    NX::Array<int> a = MakeInts({1});
    EXPECT_EQ(a.SetCount(-1), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(a.InsertRange(0, -5), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(a.SetCount(0x7FFFFFFF), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(assertions.Lines().size(), 3u);
}

TEST(ValueArray, SetCountValueInitialisesAndCopiesAreIndependent)
{
    struct Rect
    {
        float x, y, w, h;
        bool operator==(const Rect& o) const
        {
            return x == o.x && y == o.y && w == o.w && h == o.h;
        }
    };
    NX::Array<Rect> rects;
    EXPECT_EQ(rects.SetCount(3), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rects[i], (Rect{0, 0, 0, 0}));
    NX::Array<Rect> copy(rects);
    copy[0].x = 5;
    EXPECT_EQ(rects[0].x, 0);
    EXPECT_EQ(rects.SetCount(1), 1);
    NX::Array<int> e;
    NX::Array<int> ecopy(e);
    EXPECT_EQ(ecopy.GetData(), nullptr);
    NX::Array<int> fromIterable(static_cast<const NX::IIterable<int>&>(MakeInts({3, 4, 5})));
    EXPECT_EQ(Values(fromIterable), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(MakeInts({3, 4, 5}).Find(4), 1);
    EXPECT_EQ(MakeInts({3, 4, 5}).Find(6), -1);
}

typedef NX::ArrayBuffer<signed char, 1, 0, true> Bytes;

std::vector<int> ByteValues(const Bytes& a)
{
    std::vector<int> v;
    for (int i = 0; i < a.GetCount(); ++i)
        v.push_back(a[i]);
    return v;
}

TEST(BufferArray, CountsRangesAndZeroFill)
{
    nxtest::AssertionCapture assertions;
    Bytes a;
    EXPECT_EQ(a.SetCount(3), 3);
    EXPECT_EQ(ByteValues(a), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(a.SetCount(1), 1);
    EXPECT_EQ(a.GetStorageCapacity(), 1u);
    Bytes b;
    b.Add(5);
    b.Add(6);
    Bytes c(b);
    EXPECT_EQ(c.InsertRange(0, 2), 4);
    EXPECT_EQ(ByteValues(c), (std::vector<int>{0, 0, 5, 6}));
    Bytes d(b);
    EXPECT_EQ(d.InsertRange(3, 1), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(assertions.Count("ArrayBuffer", 118), 1);
    EXPECT_EQ(d.InsertRange(2, 1), 3);
    EXPECT_EQ(ByteValues(d), (std::vector<int>{5, 6, 0}));
    Bytes e;
    for (int v : {1, 2, 3, 4})
        e.Add(static_cast<signed char>(v));
    Bytes f(e);
    EXPECT_EQ(f.RemoveRange(1, 2), 2);
    EXPECT_EQ(ByteValues(f), (std::vector<int>{1, 4}));
    EXPECT_EQ(e.RemoveRange(3, 2), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(assertions.Count("ArrayBuffer", 157), 1);
    EXPECT_EQ(e.RemoveRange(99, 0), 4);
    EXPECT_EQ(e.SetCount(-2), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(e.InsertRange(0, -2), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(e.RemoveRange(0, -2), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(e.GetCount(), 4);
}

TEST(BufferArray, PointsWithoutZeroFillKeepTheGapBytes)
{
    struct Point
    {
        float x, y;
    };
    NX::ArrayBuffer<Point, 8, 2048, false> points;
    points.SetCount(2);
    points[0] = {1, 1};
    points[1] = {2, 2};
    EXPECT_EQ(points.InsertRange(1, 1), 3);
    EXPECT_EQ(points[2].x, 2);
    EXPECT_EQ(points[1].x, 2);
}

TEST(MidiMessageStorage, InlineUpToThreeBytesThenHeap)
{
    nxtest::AssertionCapture assertions;
    NX::MidiMessage m;
    EXPECT_EQ(m.GetCount(), 0);
    EXPECT_NE(m.GetData(), nullptr);
    EXPECT_TRUE(m.IsInline());
    m.SetCount(3);
    m[0] = 1;
    m[1] = 2;
    m[2] = 3;
    EXPECT_TRUE(m.IsInline());
    m.SetCount(4);
    EXPECT_FALSE(m.IsInline());
    EXPECT_EQ(m.GetStorageCapacity(), 4u);
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[2], 3);
    EXPECT_EQ(m[3], 0);
    m.SetCount(2);
    EXPECT_TRUE(m.IsInline());
    EXPECT_EQ(m.GetStorageCapacity(), 0u);
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[1], 2);
    EXPECT_EQ(m.Fill(0x90, 0, -1), NX::NX_OK);
    EXPECT_EQ(m.GetByte(0), 0x90);
    EXPECT_EQ(m.GetByte(1), 0x90);
    EXPECT_EQ(m.Fill(0, 3, -1), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(assertions.Count("ArrayBuffer", 331), 1);
}

TEST(MidiMessageStorage, EqualityIgnoresWhereTheBytesLive)
{
    NX::MidiMessage inlineMessage(0xB0, 66, 0);
    NX::MidiMessage heap;
    heap.SetCount(4);
    heap.SetCount(3);
    EXPECT_TRUE(heap.IsInline());
    NX::MidiMessage sysex;
    sysex.SetCount(5);
    for (int i = 0; i < 5; ++i)
        sysex[i] = static_cast<signed char>(i);
    NX::MidiMessage copy(sysex);
    EXPECT_TRUE(copy == sysex);
    EXPECT_FALSE(copy.IsInline());
    EXPECT_TRUE(NX::MidiMessage(0xB0, 66, 0) == inlineMessage);
    EXPECT_FALSE(NX::MidiMessage(0xB0, 66, 1) == inlineMessage);
    NX::MidiMessage two;
    two.SetCount(2);
    EXPECT_FALSE(two == inlineMessage);
}

struct Pointee : public virtual NX::LRefCountedObject
{
    explicit Pointee(int v = 0) : value(v) {}
    int value;
};

struct Unshareable : public Pointee
{
    explicit Unshareable(int v) : Pointee(v) {}
    NX::RCPtr<NX::LRefCountedObject> CreateCopy() const override
    {
        return NX::RCPtr<NX::LRefCountedObject>(new Unshareable(value + 1));
    }
};

typedef NX::RCPtrArray<Pointee, 1, 0> Pointers;

TEST(PointerArray, AddRemoveAndReferenceCounts)
{
    nxtest::AssertionCapture assertions;
    Pointers a;
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
    NX::RCPtr<Pointee> p(new Pointee(1));
    EXPECT_EQ(a.Add(p), 0);
    EXPECT_EQ(p->GetRefCount(), 2);
    EXPECT_EQ(a.Add(p), 1);
    EXPECT_EQ(p->GetRefCount(), 3);
    EXPECT_EQ(a.InsertAt(3, p), NX::NX_E_OUT_OF_RANGE);
    EXPECT_EQ(p->GetRefCount(), 3);
    EXPECT_TRUE(assertions.Contains("ConstRCPtrArray", 151));
    // Both faces see the same element.
    EXPECT_EQ(a.GetConstFace().GetPointerAt(1)->Get(), p.Get());
    EXPECT_EQ(a.GetConstFace().GetCount(), 2);

    NX::RCPtr<Pointee> held(new Pointee(9));
    NX::RCPtr<Pointee> removed(held);
    held = nullptr;
    EXPECT_EQ(a.RemoveAt(0, removed), 1);
    EXPECT_EQ(removed.Get(), p.Get());
    EXPECT_EQ(p->GetRefCount(), 3);
    try {
        a.RemoveAt(1, removed);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(
            e.what(),
            "Out of Range :  : ../NXFramework/Include/../Utilities/Storage/RCPtrArray : Line 175");
    }
    EXPECT_EQ(removed.Get(), p.Get());
    EXPECT_EQ(a.RemoveLast(removed), 0);
    EXPECT_EQ(removed.Get(), p.Get());
    EXPECT_EQ(a.RemoveLast(removed), NX::NX_E_FAIL);
    EXPECT_TRUE(removed.IsNull());
    EXPECT_TRUE(assertions.Contains("RCPtrArray", 124));
    EXPECT_EQ(p->GetRefCount(), 1);
}

TEST(PointerArray, NullElementsAndUnshareablePointees)
{
    Pointers a;
    EXPECT_EQ(a.Add(nullptr), 0);
    NX::RCPtr<Pointee> removed(new Pointee);
    EXPECT_EQ(a.RemoveAt(0, removed), 0);
    EXPECT_TRUE(removed.IsNull());
    NX::RCPtr<Pointee> u(new Unshareable(1));
    u->SetUnshareable(true);
    a.Add(u);
    EXPECT_EQ(u->GetRefCount(), 1);
    EXPECT_EQ(a[0]->value, 2);
}

TEST(PointerArray, RemoveRangePastTheEndReleasesThenThrows)
{
    Pointers a;
    std::vector<NX::RCPtr<Pointee>> items;
    for (int i = 0; i < 3; ++i) {
        items.emplace_back(new Pointee(i));
        a.Add(items.back());
    }
    try {
        a.RemoveRange(0, 4);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(),
                     "Out of Range :  : "
                     "../NXFramework/Include/../Utilities/Storage/ConstRCPtrArray : Line 216");
    }
    EXPECT_EQ(a.GetCount(), 0);
    for (const auto& item : items)
        EXPECT_EQ(item->GetRefCount(), 1);
}

TEST(PointerArray, SwapOnBothFacesKeepsCounts)
{
    Pointers a;
    NX::RCPtr<Pointee> x(new Pointee(1)), y(new Pointee(2));
    a.Add(x);
    a.Add(y);
    EXPECT_EQ(a.GetConstFace().Swap(0, 1), NX::NX_OK);
    EXPECT_EQ(a[0]->value, 2);
    EXPECT_EQ(a.Swap(0, 1), NX::NX_OK);
    EXPECT_EQ(a[0]->value, 1);
    EXPECT_EQ(x->GetRefCount(), 2);
    EXPECT_EQ(y->GetRefCount(), 2);
}

TEST(PointerArray, CopiesAndDestructionThroughEitherFace)
{
    NX::RCPtr<Pointee> x(new Pointee(1)), y(new Pointee(2));
    {
        Pointers a;
        a.Add(x);
        a.Add(nullptr);
        a.Add(y);
        Pointers copy(a);
        EXPECT_EQ(copy.GetCount(), 3);
        EXPECT_TRUE(copy[1].IsNull());
        EXPECT_EQ(x->GetRefCount(), 3);
        EXPECT_EQ(copy.GetSlotCapacity(), 3u);
        NX::ConstRCPtrArray<Pointee, 1, 0>* asConst = new Pointers(a);
        EXPECT_EQ(y->GetRefCount(), 4);
        delete asConst;
        EXPECT_EQ(y->GetRefCount(), 3);
    }
    EXPECT_EQ(x->GetRefCount(), 1);
    EXPECT_EQ(y->GetRefCount(), 1);
}

TEST(PointerArray, GrowthStepsOfTheQueueStorage)
{
    NX::RCPtrArray<Pointee, 256, 256> queue(3, 0);
    EXPECT_EQ(queue.GetCount(), 3);
    EXPECT_EQ(queue.GetSlotCapacity(), 256u);
    queue.SetCount(257);
    EXPECT_EQ(queue.GetSlotCapacity(), 512u);
    queue.SetCount(256);
    EXPECT_EQ(queue.GetSlotCapacity(), 512u);
    queue.SetCount(255);
    EXPECT_EQ(queue.GetSlotCapacity(), 256u);
    queue.SetCount(0);
    EXPECT_EQ(queue.GetSlotCapacity(), 256u);
    Pointers exact(3, 0);
    EXPECT_EQ(exact.GetSlotCapacity(), 3u);
    exact.SetCount(0);
    EXPECT_EQ(exact.GetSlotCapacity(), 0u);
}

TEST(PointerArray, TaggableArrayReleasesItsElementsWithItself)
{
    NX::RCPtr<Pointee> x(new Pointee(1));
    {
        NX::RCPtr<NX::LRCPtrArray<Pointee, 1, 0>> shared(new NX::LRCPtrArray<Pointee, 1, 0>(3, 0));
        EXPECT_EQ(shared->GetCount(), 3);
        *shared->GetPointerAt(1) = x;
        EXPECT_EQ(x->GetRefCount(), 2);
    }
    EXPECT_EQ(x->GetRefCount(), 1);
}

} // namespace array_test
