#include "statemap/base/Node.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Attaches as the program does: store the parent, then the parent's addChild.
void attach(zul::Node& parent, zul::Node& child)
{
    child.setParent(&parent);
    parent.addChild(&child);
}

struct PathCase
{
    const char* rootName;
    const char* childName;
    const char* grandChildName;
    const char* expected;
};

class NodePaths : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(NodePaths, JoinNonEmptyNamesWithSlashes)
{
    const PathCase& c = GetParam();
    zul::Node root(c.rootName), child(c.childName), grandChild(c.grandChildName);
    attach(root, child);
    attach(child, grandChild);
    EXPECT_EQ(grandChild.getPath(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NodePaths,
    ::testing::Values(PathCase{"", "Client", "Quit", "/Client/Quit"},
                      PathCase{"Client", "Deck1", "Play", "/Client/Deck1/Play"},
                      PathCase{"", "", "Quit", "/Quit"}, PathCase{"", "", "", ""},
                      PathCase{"Root", "", "", "/Root"}));

TEST(Node, DetachedNodesHaveTheirOwnPath)
{
    EXPECT_EQ(zul::Node("Client").getPath(), "/Client");
    EXPECT_EQ(zul::Node("").getPath(), "");
}

TEST(Node, DuplicateLinksAndRemovalByPointerAndName)
{
    zul::Node a("A"), b("B"), stranger("S");
    zul::Node parent("P"); // destroyed first: a keeps a second link until then
    attach(parent, a);
    parent.addChild(&a); // a second link to the same node
    attach(parent, b);
    EXPECT_EQ(parent.childCount(), 3u);

    EXPECT_FALSE(parent.removeChild(&stranger));
    EXPECT_EQ(parent.childCount(), 3u);

    EXPECT_TRUE(parent.removeChild(&a));
    EXPECT_EQ(a.getParent(), nullptr);
    EXPECT_EQ(parent.findChildren("A").size(), 1u);

    EXPECT_TRUE(parent.removeChild(std::string("B")));
    EXPECT_EQ(b.getParent(), nullptr);
    EXPECT_FALSE(parent.removeChild(std::string("B")));
    EXPECT_FALSE(parent.hasChild("B"));
    EXPECT_EQ(parent.child("A"), &a);
}

TEST(Node, NamesCompareExactly)
{
    zul::Node parent, upper("Deck"), lower("deck"), longer("Deck1");
    attach(parent, upper);
    attach(parent, lower);
    attach(parent, longer);
    EXPECT_EQ(parent.child("deck"), &lower);
    EXPECT_EQ(parent.findChildren("Deck").size(), 1u);
    EXPECT_EQ(parent.child("Dec"), nullptr);
}

TEST(Node, GetChildrenAppendsByNameAndReplacesForAll)
{
    zul::Node parent, a("A"), b("B");
    attach(parent, a);
    attach(parent, b);
    zul::Node other;
    std::list<zul::INode*> out{&other};
    parent.getChildren(out, "B");
    EXPECT_EQ(out, (std::list<zul::INode*>{&other, &b}));
    parent.getChildren(out, "");
    EXPECT_EQ(out, (std::list<zul::INode*>{&a, &b}));
}

TEST(Node, AttributesAreEmptyByDefault)
{
    zul::Node n("N");
    EXPECT_TRUE(n.attributes().empty());
    EXPECT_EQ(n.attribute("gain"), nullptr);
    EXPECT_FALSE(n.hasAttribute("gain"));
}

TEST(Node, ClearChildrenUnhooksEveryChild)
{
    zul::Node parent, a("A"), b("B");
    attach(parent, a);
    attach(parent, b);
    EXPECT_TRUE(parent.clearChildren());
    EXPECT_EQ(parent.childCount(), 0u);
    EXPECT_EQ(a.getParent(), nullptr);
    EXPECT_EQ(b.getParent(), nullptr);
}

TEST(Node, DestroyedNodesUnhookFromParentAndChildren)
{
    zul::Node root("Root");
    zul::Node child("Child");
    {
        zul::Node middle("Middle");
        attach(root, middle);
        attach(middle, child);
        EXPECT_EQ(child.getPath(), "/Root/Middle/Child");
    }
    // The children stay alive with cleared links; the parent forgot the node.
    EXPECT_EQ(child.getParent(), nullptr);
    EXPECT_EQ(child.getPath(), "/Child");
    EXPECT_EQ(root.childCount(), 0u);
}

// A subclass that overrides removal by pointer changes the name-based operations too.
class CountingNode : public zul::Node
{
public:
    using zul::Node::Node;
    using zul::Node::removeChild;
    bool removeChild(zul::INode* child) override
    {
        ++removals;
        return zul::Node::removeChild(child);
    }
    int removals = 0;
};

TEST(Node, NameOperationsGoThroughTheVirtualRemoval)
{
    CountingNode parent("P");
    zul::Node a("A"), b("B");
    attach(parent, a);
    attach(parent, b);
    parent.removeChild(std::string("A"));
    parent.clearChildren();
    EXPECT_EQ(parent.removals, 2);
}

} // namespace
