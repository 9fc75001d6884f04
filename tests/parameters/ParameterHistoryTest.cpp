/*
 * Tests how Parameter<T> setters interact with the global undo and redo stacks, the favourites
 * list, the render request flag and the program clock, and how ParameterManager groups parameters.
 * setValue records a ParameterChange holding the previous and new value. Further edits of the same
 * parameter merge into the record on top, and that record is dropped when the value returns to its
 * starting value. setFavorite records a change whose two values are equal. setValueUnrecorded only
 * stores, requesting a render on a real change unless NoRender is set. undo and redo apply
 * records, move them between the stacks and stamp the time.
 */
#include "parameters/Ghost.h"
#include "parameters/ParameterManager.h"
#include "parameters/TestSupport.h"

#include "core/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace {

class ParameterHistoryTest : public ::testing::Test {
protected:
    void SetUp() override { resetParameterState(); }
};

template <class T>
T previousOf(const std::shared_ptr<ParameterChange>& change)
{
    // Unwraps a record's stored value. T must be the record's parameter type.
    return *change->previousAs<T>();
}

template <class T>
T newOf(const std::shared_ptr<ParameterChange>& change)
{
    return *change->newAs<T>();
}

} // namespace

TEST_F(ParameterHistoryTest, ParametersTakeConsecutiveIdsAndCopiesOfTheirDefault)
{
    auto first = makeParameter<std::string>("Text", "a");
    auto second = makeParameter("Count", 1, 0, 5);
    EXPECT_EQ(second->id, first->id + 1);
    // With only a default given, minimum and maximum are copies of it.
    EXPECT_EQ(first->minimum, "a");
    EXPECT_EQ(first->maximum, "a");
    auto flag = makeParameter("Flag", true);
    EXPECT_TRUE(flag->minimum && flag->maximum && flag->value);
    EXPECT_FALSE(flag->favorited);
    EXPECT_TRUE(flag->description.empty());
}

TEST_F(ParameterHistoryTest, UnrecordedStoresRequestRendersOnlyForRealChangesWithoutFlagTwo)
{
    auto plain = makeParameter("Plain", 1, 0, 10);
    auto quiet = makeParameter("Quiet", 1, 0, 10, ParameterFlags::NoRender);
    // The value is unchanged, so no render is requested.
    plain->setValueUnrecorded(1);
    EXPECT_FALSE(getAppState().renderRequested);
    // NoRender stores the value but never asks for a render.
    quiet->setValueUnrecorded(4);
    EXPECT_EQ(quiet->value, 4);
    EXPECT_FALSE(getAppState().renderRequested);
    plain->setValueUnrecorded(20); // no clamping anywhere in the model
    EXPECT_EQ(plain->value, 20);
    EXPECT_TRUE(getAppState().renderRequested);
    EXPECT_TRUE(undoStack.empty());

    auto nan = makeParameter("Nan", std::nanf(""), 0.0f, 1.0f);
    getAppState().renderRequested = false;
    // NaN never equals NaN, so storing NaN over NaN counts as a change and renders.
    nan->setValueUnrecorded(std::nanf(""));
    EXPECT_TRUE(getAppState().renderRequested);

    auto pair = makeParameter("Pair", LinkedPair<int>(1, 2), LinkedPair<int>(0, 0), LinkedPair<int>(9, 9));
    getAppState().renderRequested = false;
    // The connected flag takes part in equality: the same numbers with connected set count as a
    // change.
    pair->setValueUnrecorded(LinkedPair<int>(1, 2, true));
    EXPECT_TRUE(pair->value.connected);
    EXPECT_TRUE(getAppState().renderRequested);
}

TEST_F(ParameterHistoryTest, DraggingThroughValuesLeavesOneRecord)
{
    auto slider = makeParameter("Slider", 0, -10, 10);
    for (int value : {1, 2, 3})
        slider->setValue(value);
    ASSERT_EQ(undoStack.size(), 1u);
    EXPECT_EQ(previousOf<int>(undoStack.back()), 0);
    // The three edits merge into one record running from 0 to 3.
    EXPECT_EQ(newOf<int>(undoStack.back()), 3);
    undo();
    EXPECT_EQ(slider->value, 0);
}

TEST_F(ParameterHistoryTest, DraggingBackToTheStartLeavesNoRecord)
{
    auto slider = makeParameter("Slider", 0, -10, 10);
    slider->setValue(5);
    slider->setValue(0);
    // 0→5→0 returns to the record's start, so the record is dropped.
    EXPECT_TRUE(undoStack.empty());

    // A record of the same parameter already on top absorbs the drag.
    slider->setValueUnrecorded(-1);
    slider->setValue(0);
    ASSERT_EQ(undoStack.size(), 1u);
    const int id = undoStack.back()->getId();
    slider->setValue(5);
    slider->setValue(0);
    // The record's start is -1, so going back to 0 only updates the existing record rather than
    // dropping it.
    ASSERT_EQ(undoStack.size(), 1u);
    EXPECT_EQ(undoStack.back()->getId(), id);
    EXPECT_EQ(previousOf<int>(undoStack.back()), -1);
    EXPECT_EQ(newOf<int>(undoStack.back()), 0);
}

TEST_F(ParameterHistoryTest, InterleavedEditsAndFavouritesDoNotMerge)
{
    auto a = makeParameter("A", 0, 0, 10);
    auto b = makeParameter("B", 0, 0, 10);
    a->setValue(1);
    b->setValue(1);
    a->setValue(2);
    // An edit of another parameter in between stops merging, so three records remain.
    EXPECT_EQ(undoStack.size(), 3u);

    undoStack.clear();
    a->setValue(3);
    a->setFavorite(true);
    a->setValue(4);
    ASSERT_EQ(undoStack.size(), 3u);
    EXPECT_EQ(previousOf<int>(undoStack[1]), 3);
    // The favourite record carries the same value on both sides and sits between the edits, so the
    // edit after it starts a new record from 3.
    EXPECT_EQ(newOf<int>(undoStack[1]), 3);
    EXPECT_FALSE(undoStack[1]->getPreviousFavorite());
    EXPECT_TRUE(undoStack[1]->getNewFavorite());
    EXPECT_EQ(previousOf<int>(undoStack[2]), 3);
}

TEST_F(ParameterHistoryTest, RedoSurvivesEqualValuesButNotChanges)
{
    auto value = makeParameter("Value", 0, 0, 10);
    value->setValue(1);
    undo();
    ASSERT_EQ(redoStack.size(), 1u);
    value->setValue(0);
    // After the undo the value is already 0, so this set is no change and redo survives.
    EXPECT_EQ(redoStack.size(), 1u);
    redo();
    EXPECT_EQ(value->value, 1);
    ASSERT_EQ(undoStack.size(), 1u);

    // A change that merges into the top record still empties the redo stack.
    auto other = makeParameter("Other", 0, 0, 10);
    other->setValue(1);
    other->setValue(2);
    undo();
    value->setValue(7);
    value->setValue(8);
    // 7 and 8 merge into the record for 7, yet redo is still emptied.
    EXPECT_TRUE(redoStack.empty());
}

TEST_F(ParameterHistoryTest, FavouriteChangesAreRecordedWithoutRenderOrRedoLoss)
{
    auto value = makeParameter("Value", 2, 0, 10);
    value->setValue(3);
    undo();
    getAppState().renderRequested = false;
    value->setFavorite(true);
    EXPECT_FALSE(getAppState().renderRequested);
    // Favouring clears no redo records and requests no render.
    EXPECT_EQ(redoStack.size(), 1u);
    ASSERT_EQ(undoStack.size(), 1u);
    EXPECT_EQ(previousOf<int>(undoStack.back()), 2);
    EXPECT_EQ(newOf<int>(undoStack.back()), 2);
    ASSERT_EQ(favoriteParameters.size(), 1u);

    // Undoing leaves the value alone and only takes the mark away.
    undo();
    EXPECT_FALSE(value->favorited);
    EXPECT_TRUE(favoriteParameters.empty());
    EXPECT_FALSE(getAppState().renderRequested);
}

TEST_F(ParameterHistoryTest, FavouritesListFollowsTheMarks)
{
    auto a = makeParameter("A", 0, 0, 1);
    auto b = makeParameter("B", 0, 0, 1);
    a->setFavoriteUnrecorded(true);
    a->setFavoriteUnrecorded(true);
    b->setFavoriteUnrecorded(true);
    EXPECT_EQ(favoriteParameters.size(), 2u);
    a->setFavoriteUnrecorded(false);
    a->setFavoriteUnrecorded(true);
    ASSERT_EQ(favoriteParameters.size(), 2u);
    EXPECT_EQ(favoriteParameters.back(), ParameterVariant(a));
    // The local pointer plus one list entry: repeated marks add no duplicates, and
    // unmark-then-mark moves the entry to the end.
    EXPECT_EQ(a.use_count(), 2);

    // Undoing the removal of a mark puts it at the end, not at its old place.
    favoriteParameters.clear();
    // The list was cleared by hand, so the marks are cleared by hand too, to keep both in step.
    a->favorited = false;
    b->favorited = false;
    a->setFavorite(true);
    b->setFavorite(true);
    a->setFavorite(false);
    undo();
    // a is re-added after b rather than at its old first place.
    EXPECT_EQ(favoriteParameters.back(), ParameterVariant(a));
    EXPECT_FALSE(undoStack.empty());
}

TEST_F(ParameterHistoryTest, ParametersOutsideSharedPointersStoreButRecordNothing)
{
    Parameter<int> loose("Loose", 0, 0, 10, 0);
    // A parameter not owned by a shared_ptr still stores its value and renders, but reports one
    // error and records nothing.
    loose.setValue(4);
    EXPECT_EQ(loose.value, 4);
    EXPECT_TRUE(undoStack.empty());
    EXPECT_TRUE(getAppState().renderRequested);
    auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, Error);
    EXPECT_EQ(messages[0].title, "Parameter");
    EXPECT_EQ(messages[0].text, "Operation not possible, Parameter needs to be created as shared pointer.");

    loose.setFavoriteUnrecorded(true);
    EXPECT_TRUE(loose.favorited);
    // The mark is set, but the list is not updated and one message is queued.
    EXPECT_TRUE(favoriteParameters.empty());
    EXPECT_EQ(takeMessages().size(), 1u);
    loose.setFavoriteUnrecorded(false);
    messages = takeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Could not remove parameter from favorites.");
    EXPECT_EQ(messages[1].text, "Was is created using a shared pointer?");
    EXPECT_EQ(messages[1].title, "Remove Parameter from favorites");

    // The recorded setter reports the list's problem, then its own.
    loose.setFavorite(true);
    EXPECT_EQ(takeMessages().size(), 2u);
    EXPECT_TRUE(undoStack.empty());
}

TEST_F(ParameterHistoryTest, FlagTwoChangesAreUndoableWithoutRender)
{
    auto selection = makeParameter("Selection", 0, 0, 99, ParameterFlags::NoRender | ParameterFlags::Hidden);
    selection->setValue(5);
    // Neither setting nor undoing requests a render, yet the change is still recorded.
    EXPECT_FALSE(getAppState().renderRequested);
    undo();
    EXPECT_EQ(selection->value, 0);
    EXPECT_FALSE(getAppState().renderRequested);
}

TEST_F(ParameterHistoryTest, NanOverNanIsAlwaysAChange)
{
    auto value = makeParameter("Value", std::nanf(""), 0.0f, 1.0f);
    // NaN over NaN is a change, so a record is made. The next NaN merges into it and never equals
    // the start, so the record is never dropped.
    value->setValue(std::nanf(""));
    EXPECT_EQ(undoStack.size(), 1u);
    value->setValue(std::nanf(""));
    EXPECT_EQ(undoStack.size(), 1u); // merged, and NaN never equals its start
}

TEST_F(ParameterHistoryTest, UndoRedoOnEmptyStacksChangesNothing)
{
    auto value = makeParameter("Value", 0, 0, 10);
    value->setValue(1);
    undo();
    auto last = lastUndoRedoChange;
    const int64_t time = getAppState().lastUndoRedoTime;
    undo();
    // Undo on an empty stack touches neither the last change, the redo flag nor the time.
    EXPECT_EQ(lastUndoRedoChange, last);
    EXPECT_FALSE(lastUndoRedoWasRedo);
    EXPECT_EQ(getAppState().lastUndoRedoTime, time);
    redo();
    EXPECT_TRUE(lastUndoRedoWasRedo);
    // Redo moves the same record back onto the undo stack and sets the redo flag.
    EXPECT_EQ(undoStack.back(), last);
    redo();
    // A second redo finds an empty redo stack and changes nothing.
    EXPECT_EQ(undoStack.size(), 1u);
}

TEST_F(ParameterHistoryTest, UndoAndRedoAreStampedByTheProgramClock)
{
    auto value = makeParameter("Value", 0, 0, 10);
    value->setValue(1);
    const int64_t start = 1'690'000'000LL * ticksPerSecond;
    // A fixed manual clock makes the recorded times exact.
    setManualTime(start);
    undo();
    EXPECT_EQ(getAppState().lastUndoRedoTime, start);
    advanceManualTime(3 * ticksPerSecond);
    redo();
    EXPECT_EQ(getAppState().lastUndoRedoTime, start + 3 * ticksPerSecond);
    // Restores the real clock so later tests are not left on manual time.
    useSystemTime();
}

TEST_F(ParameterHistoryTest, ARecordKeepsItsParameterAlive)
{
    std::weak_ptr<Parameter<int>> watched;
    {
        auto ghost = std::make_shared<Ghost>("Short-lived");
        ghost->multiCount->setValue(20);
        watched = ghost->multiCount;
    }
    // The undo record holds the parameter, so it outlives its ghost.
    ASSERT_FALSE(watched.expired());
    undo();
    // Undo restores multiCount's starting value of 10.
    EXPECT_EQ(watched.lock()->value, 10);
    undoStack.clear();
    redoStack.clear();
    // lastUndoRedoChange also holds the record, so all three must be cleared before the parameter
    // expires.
    lastUndoRedoChange.reset();
    EXPECT_TRUE(watched.expired());
}

// One undo/redo round trip for a parameter of each of the 21 value types.
template <class T>
void roundTrip(const std::shared_ptr<Parameter<T>>& parameter, const T& other)
{
    SCOPED_TRACE(parameter->name);
    // Reset per call, so every type starts from empty stacks and a cleared render flag.
    resetParameterState();
    const T start = parameter->value;
    parameter->setValue(other);
    ASSERT_EQ(undoStack.size(), 1u);
    EXPECT_EQ(undoStack.back()->getParameter(), ParameterVariant(parameter));
    // The record's variant index must equal typeIdOf<T> for the type.
    EXPECT_EQ(undoStack.back()->getParameter().index(), static_cast<size_t>(typeIdOf<T>));
    undo();
    EXPECT_TRUE(parameter->value == start);
    EXPECT_TRUE(getAppState().renderRequested);
    redo();
    EXPECT_TRUE(parameter->value == other);
    EXPECT_EQ(undoStack.size(), 1u);
    EXPECT_TRUE(redoStack.empty());
    parameter->setFavorite(true);
    undo();
    // Undoing a favourite record removes the mark but leaves the redone value in place.
    EXPECT_FALSE(parameter->favorited);
    EXPECT_TRUE(parameter->value == other);
}

TEST_F(ParameterHistoryTest, UndoAndRedoWorkForEveryValueType)
{
    auto ghost = std::make_shared<Ghost>("Ghost");
    // A group holding a ghost, so the GhostGroup round trip has a value that differs from the
    // empty start.
    GhostGroup group("Group");
    group.addGhost(ghost);

    roundTrip(makeParameter<std::string>("Text", "before"), std::string("after"));
    roundTrip(makeParameter("Int", 1, 0, 9), 7);
    roundTrip(makeParameter("Float", 0.5f, 0.0f, 1.0f), 0.25f);
    roundTrip(makeParameter("IntPair", LinkedPair<int>(1, 2), LinkedPair<int>(0, 0), LinkedPair<int>(9, 9)),
              LinkedPair<int>(1, 2, true));
    roundTrip(makeParameter("FloatPair", LinkedPair<float>(1, 2), LinkedPair<float>(0, 0), LinkedPair<float>(9, 9)),
              LinkedPair<float>(3, 3, true));
    roundTrip(makeParameter("Bool", false), true);
    roundTrip(makeParameter("Color", Color(1, 0, 0, 1)), Color(0, 1, 0, 0.5f));
    roundTrip(makeParameter("Dispersion", Radial), AngledCross);
    roundTrip(makeParameter("Multiplicity", Single), Multiple);
    roundTrip(makeParameter("Mirror", NoMirror), MirrorDiagonally);
    roundTrip(makeParameter("Axis", MirrorAxisCenter), MirrorAxisHorizontal);
    roundTrip(makeParameter("Gradient", GradientRadial), GradientBilinear);
    roundTrip(makeParameter("Precision", Quarter), Full);
    roundTrip(makeParameter("Extension", Clip), Mirror);
    roundTrip(makeParameter("Output", OutputComposite), OutputSelectedGhost);
    roundTrip(makeParameter("Flaremap", FlaremapCustom), FlaremapGenerateFromBackground);
    roundTrip(makeParameter("Group", GhostGroup("Empty")), group);
    roundTrip(makeParameter("Stage", StageCamera), StageComposite);
    roundTrip(makeParameter("Browser", SingleGhosts), GhostGroups);
    roundTrip(makeParameter("Aspect", Widescreen), UltraWidescreen);
    roundTrip(makeParameter("Tab", TabGeneral), TabDispersion);
}

TEST_F(ParameterHistoryTest, GhostGroupValuesKeepTheirIdAndCompareByContent)
{
    auto ghost = std::make_shared<Ghost>("Ghost");
    auto parameter = makeParameter("Group", GhostGroup("Empty"), ParameterFlags::Hidden);
    // The default, minimum and maximum are separate copies, each taking the next group id after
    // the value's.
    EXPECT_EQ(parameter->defaultValue.getId(), parameter->value.getId() + 1);
    EXPECT_EQ(parameter->minimum.getId(), parameter->value.getId() + 2);
    EXPECT_EQ(parameter->maximum.getId(), parameter->value.getId() + 3);
    const int id = parameter->value.getId();

    GhostGroup sameContent(parameter->value);
    EXPECT_NE(sameContent.getId(), id);
    parameter->setValue(sameContent);
    // Same content with a different id is no change: no record and no render.
    EXPECT_TRUE(undoStack.empty());
    EXPECT_FALSE(getAppState().renderRequested);

    GhostGroup withGhost("Active");
    withGhost.addGhost(ghost);
    parameter->setValue(withGhost);
    // setValue copies name and ghosts into the value but keeps the value's own id.
    EXPECT_EQ(parameter->value.getId(), id);
    EXPECT_EQ(parameter->value.getName(), "Active");
    ASSERT_EQ(parameter->value.size(), 1u);

    // Undo brings back the membership, not the ghosts' own values.
    ghost->brightness->setValue(1.5f);
    // The first undo reverts brightness; the second reverts the group.
    undo();
    undo();
    EXPECT_EQ(parameter->value.size(), 0u);
    EXPECT_EQ(parameter->value.getName(), "Empty");
    EXPECT_EQ(parameter->value.getId(), id);
    redo();
    EXPECT_EQ(parameter->value.getGhost(0), ghost);
    // Redo reapplies only the group change, so brightness keeps its undone value of 1.0.
    EXPECT_EQ(ghost->brightness->value, 1.0f);
}

TEST_F(ParameterHistoryTest, GroupsReportDuplicateNamesAndResetOnlyTheirOwnParameters)
{
    ParameterManager parent("Parent");
    auto x = parent.addParameter(makeParameter("X", 1, 0, 9));
    auto child = parent.addSubManager(std::make_shared<ParameterManager>("Child"));
    // A name may repeat in a nested group without any message.
    auto y = child->addParameter(makeParameter("X", 2, 0, 9));
    auto z = parent.addParameter(makeParameter("Z", 3, 0, 9));
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(parent.items, (std::vector<ParameterManagerItem>{ManagerItemParameter, ManagerItemSubManager,
                                                               ManagerItemParameter}));
    auto collected = parent.collectParameters();
    ASSERT_EQ(collected.size(), 3u);
    EXPECT_EQ(collected[0], ParameterVariant(x));
    EXPECT_EQ(collected[1], ParameterVariant(z));
    // The parent's own X and Z come before the child's Y, whatever order the items were added in.
    EXPECT_EQ(collected[2], ParameterVariant(y));

    // A duplicate name in the same group raises an ErrorPopup, but the parameter is still added.
    parent.addParameter(makeParameter("Z", 0, 0, 9));
    auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, ErrorPopup);
    EXPECT_EQ(messages[0].title, "Adding Parameter");
    EXPECT_EQ(messages[0].text, "Parameter with the same name already exists: Z!");
    EXPECT_EQ(parent.collectParameters().size(), 4u);

    parent.resetToDefault();
    EXPECT_TRUE(undoStack.empty());
    // Everything is already at its default, so the reset records nothing and requests no render.
    EXPECT_FALSE(getAppState().renderRequested);
    x->setValue(5);
    y->setValue(5);
    undoStack.clear();
    parent.resetToDefault();
    EXPECT_EQ(x->value, 1);
    EXPECT_EQ(y->value, 5);
    // Reset covers only the parent's own parameters, not the child's. It goes through the recorded
    // setter, giving one record for x alone.
    EXPECT_EQ(undoStack.size(), 1u);

    ParameterManager empty("Empty");
    EXPECT_TRUE(empty.collectParameters().empty());
    EXPECT_TRUE(empty.items.empty());
}
