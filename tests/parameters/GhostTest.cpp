/*
 * Checks Ghost and GhostGroup. Ghosts and groups draw ids from one shared counter in the app
 * state, including when many threads take ids at once. A copied ghost owns fresh parameters, while
 * a copied group is a value that still points at the same ghost objects. The tests also cover
 * bounds errors on group indices and the position rules of moveGhostTo. Each test begins from
 * resetParameterState().
 */
#include "parameters/Ghost.h"
#include "parameters/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

class GhostTest : public ::testing::Test {
protected:
    void SetUp() override { resetParameterState(); }
};

} // namespace

TEST_F(GhostTest, NewGhostsTakeIdsFromTheSharedCounterAndStartAtDefaults)
{
    auto first = std::make_shared<Ghost>("Untitled Ghost");
    auto second = std::make_shared<Ghost>("Lens Ring");
    // For example, if first gets n, then second gets n+1, the group n+2 and third n+3. The 52
    // parameters inside each ghost take nothing from this counter.
    EXPECT_EQ(second->getId(), first->getId() + 1);
    GhostGroup group;
    auto third = std::make_shared<Ghost>("Third");
    EXPECT_EQ(group.getId(), second->getId() + 1);
    EXPECT_EQ(third->getId(), second->getId() + 2);

    EXPECT_TRUE(first->name->isDefault());
    EXPECT_EQ(second->name->value, "Lens Ring");
    EXPECT_EQ(second->name->defaultValue, "Untitled Ghost");
    EXPECT_EQ(second->selectedTab->value, TabGeneral);
    EXPECT_EQ(second->dispersionType->value, Radial);
    int trueBools = 0;
    for (const auto& parameter : second->parameters)
        if (auto flag = std::get_if<std::shared_ptr<Parameter<bool>>>(&parameter))
            trueBools += (*flag)->value ? 1 : 0;
    // Of all the ghost's bool parameters, only visibility starts true.
    EXPECT_EQ(trueBools, 1);
    EXPECT_TRUE(second->visibility->value);
    // Constructing ghosts requests no render, records no undo step and queues no message.
    EXPECT_FALSE(getAppState().renderRequested);
    EXPECT_TRUE(undoStack.empty());
    EXPECT_TRUE(takeMessages().empty());
}

// A host sets up parameters (copying groups) while a render parses one
// (making ghosts): ids taken on several threads at once must all differ.
TEST_F(GhostTest, IdsTakenOnSeveralThreadsAtOnceAllDiffer)
{
    constexpr int threadCount = 8;
    constexpr int perThread = 20000;
    // Read before any thread starts, for comparison with the smallest id handed out.
    const int first = getAppState().nextObjectId;
    std::vector<std::vector<int>> taken(threadCount);
    std::atomic<bool> go = false;
    std::vector<std::thread> threads;
    for (std::vector<int>& ids : taken)
        threads.emplace_back([&ids, &go] {
            ids.reserve(perThread);
            // Threads spin until go is set, so they all take ids at the same time and overlap as
            // much as possible.
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < perThread; ++i)
                ids.push_back(GhostGroup().getId());
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    std::set<int> distinct;
    for (const std::vector<int>& ids : taken)
        distinct.insert(ids.begin(), ids.end());
    // 8 threads × 20000 ids = 160000, and every one must differ.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(threadCount * perThread));
    EXPECT_EQ(*distinct.begin(), first) << "ids are taken from the counter, then it counts on";
    // The counter advanced once per id taken, with no increments lost.
    EXPECT_EQ(static_cast<int>(getAppState().nextObjectId), first + threadCount * perThread);
}

TEST_F(GhostTest, ACopyOwnsItsParametersAndCarriesEverythingButFavourites)
{
    auto source = std::make_shared<Ghost>("Source");
    source->name->setValue("Renamed");
    source->brightness->setValue(1.7f);
    source->size->setValue(LinkedPair<float>(2, 2, true));
    source->color->setFavorite(true);
    source->color->setValue(Color(1, 0.5f, 0.25f, 1));
    getAppState().renderRequested = false;
    const size_t records = undoStack.size();

    auto copy = std::make_shared<Ghost>(*source);
    // The copy takes a new ghost id, and each of its 52 parameters is a new object with a new id
    // but the same name and value.
    EXPECT_NE(copy->getId(), source->getId());
    ASSERT_EQ(copy->parameters.size(), 52u);
    for (size_t i = 0; i < 52; ++i) {
        EXPECT_NE(getParameterId(copy->parameters[i]), getParameterId(source->parameters[i]));
        EXPECT_NE(copy->parameters[i], source->parameters[i]);
        EXPECT_EQ(getParameterName(copy->parameters[i]), getParameterName(source->parameters[i]));
        EXPECT_FALSE(isParameterFavorited(copy->parameters[i]));
    }
    EXPECT_EQ(copy->name->value, "Renamed");
    EXPECT_EQ(copy->brightness->value, 1.7f);
    EXPECT_TRUE(copy->size->value == LinkedPair<float>(2, 2, true));
    EXPECT_TRUE(copy->color->value == Color(1, 0.5f, 0.25f, 1));
    // The favourite mark is not copied, so the list still holds only the source's colour.
    EXPECT_TRUE(source->color->favorited);
    EXPECT_EQ(favoriteParameters.size(), 1u);
    // Copying adds no undo record and requests no render.
    EXPECT_EQ(undoStack.size(), records);
    EXPECT_FALSE(getAppState().renderRequested);

    copy->brightness->setValue(0.1f);
    // The copy's parameters are separate objects, so editing one leaves the source at 1.7.
    EXPECT_EQ(source->brightness->value, 1.7f);
}

TEST_F(GhostTest, CopyingAParameterOfAnotherTypeIsReportedAndSkipped)
{
    auto ghost = std::make_shared<Ghost>("Ghost");
    ParameterVariant target = ghost->brightness;
    // The value types differ, so one warning is queued and the target keeps its default of 1.0.
    copyParameterValue(target, ParameterVariant(ghost->multiCount));
    auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, Warning);
    EXPECT_EQ(messages[0].title, "Ghost duplication");
    EXPECT_EQ(messages[0].text, "Ghost parameter types do not match!");
    EXPECT_EQ(ghost->brightness->value, 1.0f);
}

TEST_F(GhostTest, GroupsAreValuesThatShareTheirGhosts)
{
    auto ghost = std::make_shared<Ghost>("Ghost");
    GhostGroup source("Source");
    EXPECT_EQ(GhostGroup().getName(), "Untitled Ghost Group");
    source.addGhost(ghost);
    // The copy takes a new id but compares equal by name and ghost pointers.
    GhostGroup copy(source);
    EXPECT_NE(copy.getId(), source.getId());
    EXPECT_TRUE(copy == source);
    copy.addGhost(std::make_shared<Ghost>("Other"));
    // The ghost list itself is copied, so adding to the copy leaves the source with one ghost.
    EXPECT_EQ(source.size(), 1u);
    EXPECT_FALSE(copy == source);
    copy.getGhost(0)->brightness->setValueUnrecorded(0.3f);
    // The ghosts are shared, so a change made through the copy shows in the source.
    EXPECT_EQ(source.getGhost(0)->brightness->value, 0.3f);

    GhostGroup renamed(source);
    renamed.setName("Renamed");
    EXPECT_FALSE(renamed == source);

    const int id = renamed.getId();
    renamed = source;
    // Assignment takes the content but keeps the target's own id.
    EXPECT_EQ(renamed.getId(), id);
    EXPECT_TRUE(renamed == source);
    renamed = renamed;
    EXPECT_TRUE(renamed == source);

    GhostGroup lookalike("Source");
    lookalike.addGhost(std::make_shared<Ghost>(*ghost));
    // Equality compares ghost identity: a copied ghost with equal values does not match.
    EXPECT_FALSE(lookalike == source);
    // Removal matches by pointer and returns false when the ghost is not in the group.
    EXPECT_FALSE(source.removeGhost(lookalike.getGhost(0).get()));
    EXPECT_TRUE(source.removeGhost(ghost.get()));
    EXPECT_EQ(source.size(), 0u);
    source.addGhost(ghost);
    source.clearGhosts();
    EXPECT_EQ(source.size(), 0u);
    // Clearing removes the ghosts but keeps the name.
    EXPECT_EQ(source.getName(), "Source");
}

TEST_F(GhostTest, OutOfBoundsIndicesAreReported)
{
    GhostGroup group("Group");
    struct Case {
        int index;
        bool deleting;
        const char* text;
    };
    const Case cases[] = {
        {0, false, "Can't get ghost from group, index out of bounds"},
        {-1, false, "Can't get ghost from group, index out of bounds"},
        {1, false, "Can't get ghost from group, index out of bounds"},
        {-1, true, "Can't delete ghost from group, index out of bounds"},
        {1, true, "Can't delete ghost from group, index out of bounds"},
    };
    for (const Case& item : cases) {
        group.clearGhosts();
        // Index 0 is tried on an empty group; -1 and 1 are tried on a group with one ghost.
        if (item.index != 0)
            group.addGhost(std::make_shared<Ghost>("Only"));
        takeMessages();
        if (item.deleting)
            group.deleteGhost(item.index);
        else
            EXPECT_EQ(group.getGhost(item.index), nullptr);
        auto messages = takeMessages();
        ASSERT_EQ(messages.size(), 1u) << item.index;
        EXPECT_EQ(messages[0].level, Error);
        EXPECT_EQ(messages[0].title, "GhostGroup");
        EXPECT_EQ(messages[0].text, item.text);
        // Each failure queues exactly one error and leaves the group's size unchanged.
        EXPECT_EQ(group.size(), item.index != 0 ? 1u : 0u);
    }
    group.addGhost(std::make_shared<Ghost>("Second"));
    // Deleting index 1 of ["Only","Second"] removes the last ghost.
    group.deleteGhost(1);
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(group.getGhost(0)->name->value, "Only");
}

TEST_F(GhostTest, MovingGhostsReordersOrCopiesThemIn)
{
    auto g1 = std::make_shared<Ghost>("G1");
    auto g2 = std::make_shared<Ghost>("G2");
    auto g3 = std::make_shared<Ghost>("G3");
    auto outsider = std::make_shared<Ghost>("X");
    struct Case {
        std::shared_ptr<Ghost> ghost;
        int index;
        std::vector<std::string> expected;
    };
    // The index counts slots in the list as it was before the move. Moving g1 to 2 lands it just
    // before G3 (G2,G1,G3), and moving g2 to 1 or 2 changes nothing. Indices past the end go to
    // the end and negative ones to the front. A ghost that is not in the group is inserted as a
    // copy.
    const std::vector<Case> cases = {
        {g1, 2, {"G2", "G1", "G3"}},  {g1, 3, {"G2", "G3", "G1"}},  {g1, 9, {"G2", "G3", "G1"}},
        {g3, 0, {"G3", "G1", "G2"}},  {g2, 1, {"G1", "G2", "G3"}},  {g2, 2, {"G1", "G2", "G3"}},
        {g3, -4, {"G3", "G1", "G2"}}, {outsider, 1, {"G1", "X", "G2", "G3"}},
        {outsider, -1, {"X", "G1", "G2", "G3"}},
    };
    for (const Case& item : cases) {
        GhostGroup group("Group");
        for (const auto& ghost : {g1, g2, g3})
            group.addGhost(ghost);
        group.moveGhostTo(item.ghost, item.index);
        std::vector<std::string> names;
        for (const auto& ghost : group.getGhosts())
            names.push_back(ghost->name->value);
        EXPECT_EQ(names, item.expected) << item.ghost->name->value << " to " << item.index;
        if (item.ghost == outsider) {
            // The outsider is copied in, so the group never holds its pointer.
            for (const auto& ghost : group.getGhosts())
                EXPECT_NE(ghost, outsider);
        }
    }
}
