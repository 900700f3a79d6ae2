// Filters on real properties of a real state map: vetoes, order, release, detach, timed reset.
#include "statemap/tree/PropertyFilter.h"
#include "statemap/tree/SimpleFilter.h"
#include "statemap/tree/TimedSimpleFilter.h"
#include "statemap/tree/tests/TreeNodesTestSupport.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace treenodes_test {

namespace {

// Records the offers it sees and answers with a fixed answer.
class RecordingFilter : public Property::Filter
{
public:
    explicit RecordingFilter(bool answer) : m_answer(answer) {}
    bool checkStateOperation(StateChannel::MessageType type, const State& state) override
    {
        seen.push_back({type, state.type()});
        return m_answer;
    }
    std::vector<std::pair<StateChannel::MessageType, int32_t>> seen;

private:
    bool m_answer;
};

State setValueRequest(int32_t v)
{
    uint8_t* p = nullptr;
    State r(1016, 4, p);
    std::memcpy(p, &v, 4);
    return r;
}

class PropertyFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        map = makeMap();
        property = zul::refptr<Property>(map->getProperty("/Deck1/Play"));
        property->setState(integerWithValue(3));
        ASSERT_EQ(property->getType(), kInteger);
    }

    zul::refptr<StateMap> map;
    zul::refptr<Property> property;
};

struct OfferCase
{
    const char* name;
    bool answer;
    bool asRequest; // a change request instead of a full state
    bool accepted;
};

class FilterOfferTest : public PropertyFilterTest, public ::testing::WithParamInterface<OfferCase>
{
};

TEST_P(FilterOfferTest, SimpleFilterDecidesEveryOffer)
{
    const OfferCase c = GetParam();
    zul::refptr<SimpleFilter> filter(new SimpleFilter(c.answer));
    property->addFilter(filter.get());
    QSignalSpy rejected(property->translator().get(), &Translator::stateRejected);

    const bool result = c.asRequest ? property->requestChange(setValueRequest(9), true)
                                    : property->requestState(integerWithValue(9), true);

    EXPECT_EQ(result, c.accepted);
    EXPECT_EQ(intValue(property->getState()), c.accepted ? 9 : 3);
    EXPECT_EQ(rejected.count(), c.accepted ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Offers, FilterOfferTest,
                         ::testing::Values(OfferCase{"RefusedSet", false, false, false},
                                           OfferCase{"RefusedRequest", false, true, false},
                                           OfferCase{"PassedSet", true, false, true},
                                           OfferCase{"PassedRequest", true, true, true}),
                         [](const ::testing::TestParamInfo<OfferCase>& info) {
                             return info.param.name;
                         });

TEST_F(PropertyFilterTest, FirstRefusalStopsTheWalk)
{
    zul::refptr<RecordingFilter> first(new RecordingFilter(false));
    zul::refptr<RecordingFilter> second(new RecordingFilter(true));
    property->addFilter(first.get());
    property->addFilter(second.get());

    EXPECT_FALSE(property->requestState(integerWithValue(5), true));
    EXPECT_EQ(first->seen.size(), 1u);
    EXPECT_TRUE(second->seen.empty());
}

TEST_F(PropertyFilterTest, RequestIsSeenAsRequestThenAsSet)
{
    zul::refptr<RecordingFilter> filter(new RecordingFilter(true));
    property->addFilter(filter.get());

    EXPECT_TRUE(property->requestChange(setValueRequest(4), true));
    ASSERT_EQ(filter->seen.size(), 2u);
    EXPECT_EQ(filter->seen[0].first, StateChannel::Request);
    EXPECT_EQ(filter->seen[0].second, 1016);
    EXPECT_EQ(filter->seen[1].first, StateChannel::Set);
    EXPECT_EQ(filter->seen[1].second, kInteger);
}

TEST_F(PropertyFilterTest, ReleasedFilterNoLongerVetoes)
{
    zul::refptr<SimpleFilter> filter(new SimpleFilter(false));
    property->addFilter(filter.get());
    ASSERT_FALSE(property->requestState(integerWithValue(5), true));

    filter.reset(); // the owner lets go: the property's weak entry no longer yields it

    EXPECT_TRUE(property->requestState(integerWithValue(5), true));
    EXPECT_EQ(intValue(property->getState()), 5);
    // Only removeFilter lowers the count.
    EXPECT_EQ(property->filterCount(), 1);
}

TEST_F(PropertyFilterTest, DetachRemovesTheFilterOnce)
{
    zul::refptr<SimpleFilter> filter(new SimpleFilter(false));
    EXPECT_FALSE(filter->detach()); // on no property: nothing to do
    EXPECT_EQ(property->filterCount(), 0);

    property->addFilter(filter.get());
    EXPECT_EQ(filter->property(), property);
    EXPECT_EQ(property->filterCount(), 1);

    EXPECT_TRUE(filter->detach());
    EXPECT_EQ(filter->property(), nullptr);
    EXPECT_EQ(property->filterCount(), 0);
    EXPECT_EQ(property->filterEntries(), 0);
    EXPECT_TRUE(property->requestState(integerWithValue(7), true));

    EXPECT_FALSE(filter->detach());
    EXPECT_EQ(property->filterCount(), 0);
}

TEST_F(PropertyFilterTest, FilterOutlivingItsPropertyDetachesSafely)
{
    zul::refptr<SimpleFilter> filter(new SimpleFilter(false));
    zul::refptr<Property> lone(map->getProperty("/Lone"));
    lone->addFilter(filter.get());
    map->removeProperty("/Lone");
    lone.reset();
    map.reset(); // the map kept the removed property alive until now
    property.reset();

    EXPECT_EQ(filter->property(), nullptr);
    EXPECT_FALSE(filter->detach());
}

TEST_F(PropertyFilterTest, SimpleFilterAnswerCanChange)
{
    zul::refptr<SimpleFilter> filter(new SimpleFilter(true));
    property->addFilter(filter.get());
    EXPECT_TRUE(property->requestState(integerWithValue(1), true));
    filter->setAnswer(false);
    EXPECT_FALSE(property->requestState(integerWithValue(2), true));
    EXPECT_EQ(intValue(property->getState()), 1);
}

TEST_F(PropertyFilterTest, TimedFilterReturnsToItsResetAnswer)
{
    zul::refptr<TimedSimpleFilter> filter(new TimedSimpleFilter);
    EXPECT_TRUE(filter->answer());
    EXPECT_TRUE(filter->timer()->isSingleShot());
    property->addFilter(filter.get());

    filter->setAnswer(false);
    filter->setResetAnswer(true);
    filter->setInterval(1);
    QSignalSpy reset(filter.get(), &TimedSimpleFilter::reset);
    filter->start();
    EXPECT_FALSE(property->requestState(integerWithValue(8), true));

    ASSERT_TRUE(reset.wait(5000));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_FALSE(filter->isActive());
    EXPECT_TRUE(property->requestState(integerWithValue(8), true));
    EXPECT_EQ(intValue(property->getState()), 8);
}

TEST_F(PropertyFilterTest, TimedFilterResetCanRefuse)
{
    zul::refptr<TimedSimpleFilter> filter(new TimedSimpleFilter);
    property->addFilter(filter.get());
    filter->setResetAnswer(false);
    QSignalSpy reset(filter.get(), &TimedSimpleFilter::reset);

    filter->delayedReset();

    EXPECT_EQ(reset.count(), 1);
    EXPECT_FALSE(property->requestState(integerWithValue(8), true));
}

} // namespace

} // namespace treenodes_test
