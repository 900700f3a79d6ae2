// Controls in a tree: child lists and their orders, names, deferred removal, and rectangles
// computed from layout rules inside a 300 x 200 parent.
#include "FrameworkFixtures.h"
#include "TestSupport/NXTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace control_tree_test {

using NX::LControl;
using NX::RCPtr;

// A control with its own clone of a layout, under a parent (no application needed).
RCPtr<LControl> MakeChild(const RCPtr<LControl>& parent, const char* name,
                          const RCPtr<NX::LLayoutDescriptor>& layout)
{
    RCPtr<LControl> child(new LControl(parent, name));
    RCPtr<NX::LControlDescriptor> descriptor(new NX::LControlDescriptor("Framework.Panel", name));
    descriptor->layout = layout;
    child->ApplyDescriptor(descriptor);
    return child;
}

RCPtr<NX::LLayoutDescriptor> Fixed(double x, double y, double width, double height)
{
    return nxtest::Describe("Framework.Panel", "", x, y, width, height)->layout;
}

class ControlTree : public testing::Test
{
protected:
    void SetUp() override
    {
        parent = MakeChild(RCPtr<LControl>(), "parent", Fixed(0, 0, 300, 200));
        parent->SetBounds(NX::RectD(0, 0, 300, 200));
    }
    void TearDown() override
    {
        if (parent)
            parent->Close();
    }
    std::string Names(int order)
    {
        std::string names;
        for (int i = 0; i < parent->GetChildCount(); ++i)
            names +=
                (i ? " " : "") + std::string(parent->GetChild(i, order)->GetName().GetString());
        return names;
    }
    RCPtr<LControl> parent;
};

TEST_F(ControlTree, NamesAreUniqueAmongSiblingsAndBadIndexesThrow)
{
    RCPtr<LControl> a = MakeChild(parent, "a", Fixed(0, 0, 10, 10));
    nxtest::AssertionCapture assertions;
    RCPtr<LControl> twin(new LControl(RCPtr<LControl>(), "a"));
    EXPECT_EQ(parent->GetChildren().Add(twin), NX::NX_E_FAIL);
    EXPECT_FALSE(twin->GetParent());
    EXPECT_EQ(parent->GetChildCount(), 1);
    EXPECT_EQ(parent->FindChild("a"), a);
    EXPECT_FALSE(parent->FindChild("b"));

    const struct
    {
        int index, order, line;
    } bad[] = {{1, 0, 3330}, {-1, 0, 3330}, {0, 3, 3350}};
    for (const auto& b : bad) {
        try {
            parent->GetChildren().GetAt(b.index, b.order);
            ADD_FAILURE() << b.index << "," << b.order;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("Line " + std::to_string(b.line)),
                      std::string::npos)
                << e.what();
        }
    }
    twin->Close();
}

TEST_F(ControlTree, ZOrderPutsUnclippedChildrenOnTopAndBringToFrontRenumbersAtTheLimit)
{
    RCPtr<NX::LLayoutDescriptor> high = Fixed(0, 0, 10, 10);
    high->Z_Order = 5;
    RCPtr<NX::LLayoutDescriptor> unclipped = Fixed(0, 0, 10, 10);
    unclipped->ClipToParent = false;
    MakeChild(parent, "a", high);
    MakeChild(parent, "b", unclipped);
    RCPtr<LControl> c = MakeChild(parent, "c", Fixed(0, 0, 10, 10));
    EXPECT_EQ(Names(LControl::kListOrder), "a b c");
    EXPECT_EQ(Names(LControl::kZOrder), "c a b");

    EXPECT_EQ(c->BringToFront(), 0);
    EXPECT_EQ(c->GetLayout()->Z_Order, 6);
    EXPECT_EQ(Names(LControl::kZOrder), "a c b");

    parent->FindChild("a")->GetLayout()->Z_Order = INT_MAX;
    parent->GetChildren().Touch();
    EXPECT_EQ(c->BringToFront(), 0);
    EXPECT_EQ(Names(LControl::kZOrder), "a c b");
    EXPECT_LT(parent->FindChild("a")->GetLayout()->Z_Order, INT_MAX);
    EXPECT_EQ(c->GetLayout()->Z_Order, 3);
}

TEST_F(ControlTree, RemovalLaterHidesNowAndClosesAtTheFlush)
{
    RCPtr<LControl> a = MakeChild(parent, "a", Fixed(0, 0, 10, 10));
    EXPECT_EQ(parent->RemoveChildLater(a), 0);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_TRUE(parent->IsPendingRemoval(a.Get()));
    EXPECT_EQ(parent->GetChildCount(), 1);
    parent->FlushRemovals();
    EXPECT_EQ(parent->GetChildCount(), 0);
    EXPECT_FALSE(a->GetParent());

    nxtest::AssertionCapture assertions;
    EXPECT_EQ(parent->RemoveChildLater(a), NX::NX_E_INVALIDARG);
    EXPECT_TRUE(assertions.Contains("Control", 332));
}

TEST_F(ControlTree, LayoutRulesGiveTheRectangleInTheParent)
{
    const struct
    {
        const char* what;
        int reference; // x position reference
        float rel, anchor;
        double abs;
        int sizeReference;
        float sizeRel;
        double sizeAbs;
        NX::RectD expected;
    } cases[] = {
        {"default client and self sizes", NX::kPositionClient, 0, 0, 0, NX::kSizeSelf, 0, 16,
         NX::RectD(0, 0, 16, 40)},
        {"centred on the parent", NX::kPositionParent, 0.5f, 0.5f, 0, NX::kSizeSelf, 0, 100,
         NX::RectD(100, 0, 100, 40)},
        {"to the client's far edge", NX::kPositionClient, 0, 0, 20, NX::kSizeClient, 1, 0,
         NX::RectD(20, 0, 280, 40)},
        {"far edge with anchor 1", NX::kPositionClient, 0, 1, 20, NX::kSizeClient, 1, 0,
         NX::RectD(20, 0, 0, 40)},
        {"edges rounded, not sizes", NX::kPositionClient, 0, 0, 10.4, NX::kSizeSelf, 0, 10.4,
         NX::RectD(10, 0, 11, 40)},
    };
    int n = 0;
    for (const auto& c : cases) {
        RCPtr<NX::LLayoutDescriptor> layout = Fixed(0, 0, 0, 40);
        layout->XPosition.reference = c.reference;
        layout->XPosition.rel = c.rel;
        layout->XPosition.anchor = c.anchor;
        layout->XPosition.abs = c.abs;
        layout->XSize.reference = c.sizeReference;
        layout->XSize.rel = c.sizeRel;
        layout->XSize.abs = c.sizeAbs;
        RCPtr<LControl> child = MakeChild(parent, ("c" + std::to_string(n++)).c_str(), layout);
        EXPECT_GE(child->Relayout(), 0) << c.what;
        EXPECT_EQ(child->GetRect(), c.expected) << c.what;
    }

    nxtest::AssertionCapture assertions;
    NX::RectD out;
    EXPECT_EQ(NX::CalcRectangle(RCPtr<NX::LLayoutDescriptor>(), parent, NX::RectD(), NX::PointD(),
                                NX::PointD(), out),
              NX::NX_E_OUT_OF_RANGE);
}

TEST_F(ControlTree, ReferenceToAMissingSiblingKeepsOnlyTheAbsoluteOffset)
{
    RCPtr<NX::LLayoutDescriptor> layout = Fixed(25, 0, 10, 10);
    layout->XPosition.reference = NX::kPositionControl;
    layout->XPosition.name = "nobody";
    layout->XPosition.rel = 1.0f;
    nxtest::AssertionCapture assertions;
    RCPtr<LControl> child = MakeChild(parent, "c", layout);
    child->Relayout();
    EXPECT_EQ(child->GetRect().x, 25);
    EXPECT_TRUE(assertions.Contains("CalcRectangle", 108));
}

} // namespace control_tree_test
