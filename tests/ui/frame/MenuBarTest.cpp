/*
 * Exercises the editor's menu bar through the EditorTest fixture. It covers the undo and redo
 * buttons, stepping through the public scale list, the tuning name label, the input and retuner
 * texts, the layout with and without a standalone application, the popup buttons and the logo.
 * Button enablement follows the undo manager asynchronously, so those tests pump the message loop,
 * while label and button texts are checked right after the model changes. The last tests compare a
 * resampled logo with a box-filtered reference and write snapshots of the bar at several interface
 * scales.
 */
#include "EditorTestFixture.h"
#include "FrameTestHelpers.h"

#include "ui/frame/InputPopup.h"
#include "ui/frame/OutputPopup.h"

using editortest::EditorTest;
using editortest::ScopedApplicationHook;
using frametest::pumpUntil;

namespace
{
    class MenuBarTest : public EditorTest
    {
    protected:
        MenuBar& bar() { return main().menuBar; }
        TuningData& current() { return *root().currentTuning; }

        // The public database's scales, in the order that next and previous step through them. The
        // tests index into this list.
        std::vector<peladordb::ScaleTitle> publicScales() { return processor->publicDatabase.getScales ({}); }

        // A callout box is added as a child of the main component, so popups are found by scanning
        // its children. Null means none is open.
        juce::CallOutBox* findCallOutBox()
        {
            for (auto* child : main().getChildren())
                if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
                    return box;
            return nullptr;
        }
    };
}

//==============================================================================
TEST_F (MenuBarTest, UndoAndRedoFollowTheUndoManager)
{
    createEditor();
    // Clearing the history first gives a known starting point: undo disabled.
    processor->undoManager.clearUndoHistory();
    ASSERT_TRUE (pumpUntil ([&] { return ! bar().undoButton.isEnabled(); }));
    EXPECT_FALSE (bar().redoButton.isEnabled());

    // Both edits fall in one transaction, so a single undo click returns synth mode to None.
    processor->undoManager.beginNewTransaction();
    root().midiKeyboardSize = 2;
    root().synthMode = SynthMode::MtsEspMaster;
    processor->undoManager.beginNewTransaction();
    ASSERT_TRUE (pumpUntil ([&] { return bar().undoButton.isEnabled(); }));
    EXPECT_FALSE (bar().redoButton.isEnabled());

    bar().undoButton.onClick();
    EXPECT_EQ (root().synthMode.get(), SynthMode::None);
    ASSERT_TRUE (pumpUntil ([&] { return bar().redoButton.isEnabled(); }));

    bar().redoButton.onClick();
    EXPECT_EQ (root().synthMode.get(), SynthMode::MtsEspMaster);
    ASSERT_TRUE (pumpUntil ([&] { return ! bar().redoButton.isEnabled(); }));
}

TEST_F (MenuBarTest, NextAndPreviousWalkThePublicListAndWrap)
{
    createEditor();
    const auto scales = publicScales();
    // At least four scales are needed for the walk below to reach both ends.
    ASSERT_GE (scales.size(), 4u);
    const auto n = scales.size();
    auto currentId = [&] { return current().scale.id.get().toStdString(); };

    // The first tuning is the third public scale.
    ASSERT_EQ (currentId(), scales[2].id);

    // Starting from index 2: next gives 3, two previous give 1, two more give 0 and then wrap to n
    // - 1, and next wraps back to 0.
    bar().nextButton.onClick();
    EXPECT_EQ (currentId(), scales[3].id);
    bar().previousButton.onClick();
    bar().previousButton.onClick();
    EXPECT_EQ (currentId(), scales[1].id);
    bar().previousButton.onClick();
    bar().previousButton.onClick();
    EXPECT_EQ (currentId(), scales[n - 1].id);
    bar().nextButton.onClick();
    EXPECT_EQ (currentId(), scales[0].id);
    EXPECT_EQ (current().scale.title.get().toStdString(), scales[0].title);
}

TEST_F (MenuBarTest, AScaleOutsideTheListCountsAsStandingAtItsStart)
{
    createEditor();
    const auto scales = publicScales();
    ASSERT_GE (scales.size(), 2u);

    // An empty or unknown id counts as index 0: next goes to index 1 and previous wraps to the
    // last scale.
    current().scale.id = juce::String();
    bar().nextButton.onClick();
    EXPECT_EQ (current().scale.id.get().toStdString(), scales[1].id);

    current().scale.id = juce::String ("not-a-listed-id");
    bar().previousButton.onClick();
    EXPECT_EQ (current().scale.id.get().toStdString(), scales.back().id);
}

TEST_F (MenuBarTest, NextInAnEmptyUserDatabaseChangesNothing)
{
    createEditor();
    // The user database starts empty here. Switching the tuning to it leaves next nothing to step
    // to.
    ASSERT_TRUE (processor->userDatabase.getScales ({}).empty());
    current().scale.database = DatabaseType::User;
    // A deep copy of the tuning state, compared after the click to show that nothing changed at
    // all.
    const auto before = current().state.createCopy();

    bar().nextButton.onClick();
    EXPECT_TRUE (current().state.isEquivalentTo (before));
}

TEST_F (MenuBarTest, NextStepCanBeUndone)
{
    createEditor();
    const auto titleBefore = current().scale.title.get();
    // Transactions on both sides of the click make the step the only action that one undo reverts.
    processor->undoManager.beginNewTransaction();
    bar().nextButton.onClick();
    processor->undoManager.beginNewTransaction();
    ASSERT_NE (current().scale.title.get(), titleBefore);

    // (The row id is written without undo, as database ids are.)
    processor->undoManager.undo();
    EXPECT_EQ (current().scale.title.get(), titleBefore);
}

TEST_F (MenuBarTest, TuningNameShowsTitleUnsavedMarkOrUntitled)
{
    createEditor();
    // Saving the current tuning to the user database and loading it back gives a named, clean
    // scale whose title the label shows.
    const auto id = processor->userDatabase.addScale (current(), "Slendro", "Slendro", "", "", false);
    ASSERT_TRUE (id.has_value());
    main().centre.browser.loadScale (juce::String (*id), DatabaseType::User);
    EXPECT_EQ (bar().tuningNameLabel.getText(), "Slendro");
    EXPECT_TRUE (bar().tuningNameLabel.isEnabled());

    // Any edit to the loaded scale marks it dirty, which appends " *" to the name.
    current().scale.period = "3/1";
    EXPECT_EQ (bar().tuningNameLabel.getText(), "Slendro *");

    // With no title the label shows Untitled and is disabled.
    current().scale.title = juce::String();
    EXPECT_EQ (bar().tuningNameLabel.getText(), "Untitled");
    EXPECT_FALSE (bar().tuningNameLabel.isEnabled());
}

TEST_F (MenuBarTest, AScaleInNoLibraryShowsAsUnsavedAlsoAfterAnUndo)
{
    createEditor();
    auto& browser = main().centre.browser;
    const auto id = processor->userDatabase.addScale (current(), "Mine", "Mine", "", "", false);
    ASSERT_TRUE (id.has_value());
    browser.loadScale (juce::String (*id), DatabaseType::User);
    EXPECT_EQ (bar().tuningNameLabel.getText(), "Mine");

    processor->undoManager.beginNewTransaction();
    current().scale.period = "3/1";
    processor->undoManager.beginNewTransaction();
    EXPECT_EQ (bar().tuningNameLabel.getText(), "Mine *");

    // Its row deleted, the scale is in no library; undoing the edit takes the dirty mark back,
    // yet nothing holds the scale: it still shows as unsaved.
    browser.deleteScale (juce::String (*id));
    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_FALSE (current().dirty.get());
    EXPECT_EQ (bar().tuningNameLabel.getText(), "Mine *");
}

TEST_F (MenuBarTest, InputAndRetunerTextsFollowTheModes)
{
    createEditor();
    struct Case { int input; int synth; int output; const char* inputText; const char* retunerText; };
    // The columns are raw input, synth and output mode numbers. The rows run in order, and the
    // last row relies on the MTS-ESP text left by the row before it.
    const Case cases[] = {
        { 0, 0, 0, "MIDI", "None" },
        { 0, 1, 0, "MIDI", "MIDI" },
        { 0, 1, 1, "MIDI", "MPE" },
        { 0, 1, 2, "MIDI", "Multi" },
        { 1, 1, 2, "MPE", "MPE" },       // MPE input always retunes to MPE
        { 1, 2, 0, "MPE", "MTS-ESP" },
        { 0, 7, 0, "MIDI", "MTS-ESP" },  // an unknown synth mode leaves the text as it was
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input) + " " + juce::String (c.synth) + " " + juce::String (c.output));
        // Raw properties are written on the root node with no undo manager, and the texts are read
        // right after the third write.
        root().state.setProperty (root().inputMidiMode.getPropertyID(), c.input, nullptr);
        root().state.setProperty (root().outputMidiMode.getPropertyID(), c.output, nullptr);
        root().state.setProperty (root().synthMode.getPropertyID(), c.synth, nullptr);
        EXPECT_EQ (bar().inputButton.getButtonText(), c.inputText);
        EXPECT_EQ (bar().retunerButton.getButtonText(), c.retunerText);
    }
}

TEST_F (MenuBarTest, WatchedNamesOnDeeperNodesChangeNothing)
{
    createEditor();
    // The root's property names set on the tuning's own node, one level down, leave both texts at
    // their defaults. The bar reacts to these names only on the root node.
    current().state.setProperty (root().synthMode.getPropertyID(), 2, nullptr);
    current().state.setProperty (root().inputMidiMode.getPropertyID(), 1, nullptr);
    EXPECT_EQ (bar().retunerButton.getButtonText(), "None");
    EXPECT_EQ (bar().inputButton.getButtonText(), "MIDI");
}

TEST_F (MenuBarTest, LaysOutFromBothEnds)
{
    createEditor();
    // At 1090 wide, the logo, undo and input buttons keep to the left, and the settings button
    // ends at 1083, which is also the tuning name label's right edge.
    ASSERT_EQ (bar().getWidth(), 1090);
    EXPECT_EQ (bar().logo.getBounds(), juce::Rectangle<int> (12, 10, 180, 45));
    EXPECT_EQ (bar().undoButton.getBounds(), juce::Rectangle<int> (221, 28, 16, 14));
    EXPECT_EQ (bar().inputButton.getBounds(), juce::Rectangle<int> (292, 24, 59, 22));
    EXPECT_EQ (bar().settingsButton.getBounds(), juce::Rectangle<int> (1038, 15, 45, 41));
    EXPECT_EQ (bar().tuningNameLabel.getBounds(), juce::Rectangle<int> (417, 15, 666, 41));
    // Standalone: no GROUP button; the plug-in chooser sits between RETUNER and the settings.
    EXPECT_FALSE (bar().groupButton.isVisible());
    ASSERT_NE (bar().pluginHostEditor, nullptr);
    EXPECT_EQ (bar().pluginHostEditor->getBounds(), juce::Rectangle<int> (891, 24, 135, 22));
    EXPECT_EQ (bar().retunerButton.getBounds(), juce::Rectangle<int> (767, 24, 102, 22));

    // Shrunk to 424 wide, the label has no width left. At 60 wide the settings button keeps its 45
    // pixels and the retuner collapses to nothing at x 0.
    bar().setSize (424, 75);
    EXPECT_EQ (bar().tuningNameLabel.getWidth(), 0);
    bar().setSize (60, 75);
    EXPECT_EQ (bar().settingsButton.getWidth(), 45);
    EXPECT_EQ (bar().retunerButton.getBounds(), juce::Rectangle<int> (0, 24, 0, 22));
}

TEST_F (MenuBarTest, OutsideAStandaloneApplicationTheGroupButtonShowsTheGroupLetter)
{
    // A null application hook makes the editor lay out as a plug-in, which shows the GROUP button.
    ScopedApplicationHook notStandalone (nullptr);
    createEditor();
    EXPECT_TRUE (bar().groupButton.isVisible());
    EXPECT_EQ (bar().groupButton.getBounds(), juce::Rectangle<int> (978, 24, 48, 22));
    // The 48-pixel group button plus a 28-pixel gap push the controls left by 76: the host
    // editor's right edge moves from 1026 to 950 and the retuner's from 869 to 793.
    EXPECT_EQ (bar().pluginHostEditor->getRight(), 950);
    EXPECT_EQ (bar().retunerButton.getRight(), 793);
    EXPECT_EQ (bar().groupButton.getButtonText(), "");

    // Group index 3 shows the fourth letter. Index -1 means no group and shows an empty text.
    root().tuningGroupIndex = 3;
    EXPECT_EQ (bar().groupButton.getButtonText(), "D");
    root().tuningGroupIndex = -1;
    EXPECT_EQ (bar().groupButton.getButtonText(), "");
}

TEST_F (MenuBarTest, PopupButtonOpensItsPopupAndGoesOffWhenItCloses)
{
    createEditor();
    struct Case { PopupButton* button; bool (*isRightPopup) (juce::Component*); };
    const Case cases[] = {
        { &bar().inputButton,   [] (juce::Component* c) { return dynamic_cast<InputPopup*> (c) != nullptr; } },
        { &bar().retunerButton, [] (juce::Component* c) { return dynamic_cast<OutputPopup*> (c) != nullptr; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button->getButtonText());
        c.button->setToggleState (true, juce::dontSendNotification);   // the click's own toggle
        // With the button already on, onClick opens its popup in a modal callout box.
        c.button->onClick();

        auto* box = findCallOutBox();
        ASSERT_NE (box, nullptr);
        ASSERT_EQ (box->getNumChildComponents(), 1);
        EXPECT_TRUE (c.isRightPopup (box->getChildComponent (0)));
        EXPECT_TRUE (box->isCurrentlyModal());

        // Dismissing the box turns its button off once the box has gone.
        box->dismiss();
        ASSERT_TRUE (pumpUntil ([&] { return findCallOutBox() == nullptr; }));
        EXPECT_FALSE (c.button->getToggleState());
    }

    // A click that switches the button off opens nothing.
    bar().inputButton.setToggleState (false, juce::dontSendNotification);
    bar().inputButton.onClick();
    EXPECT_EQ (findCallOutBox(), nullptr);
}

TEST_F (MenuBarTest, PopupClosingAfterTheMenuBarIsGoneTouchesNoButton)
{
    createEditor();
    bar().retunerButton.setToggleState (true, juce::dontSendNotification);
    bar().retunerButton.onClick();
    auto* box = findCallOutBox();
    ASSERT_NE (box, nullptr);
    auto* popup = dynamic_cast<Popup*> (box->getChildComponent (0));
    ASSERT_NE (popup, nullptr);

    // The flag is shared so it outlives the popup and the editor and can still be read after both
    // are deleted.
    auto closed = std::make_shared<bool> (false);
    // The bar's own close handler runs first, so its check for a missing button is what gets
    // exercised.
    popup->onClose = [closed, closeAsTheBarWould = popup->onClose]
    {
        closeAsTheBarWould();
        *closed = true;
    };

    // Deleting the editor deletes the box (a child of the main component) and with it the
    // popup, whose close callback must notice that its button is gone (a use after free
    // otherwise, which AddressSanitizer reports).
    editor = nullptr;
    EXPECT_TRUE (frametest::pumpUntil ([closed] { return *closed; })) << "the close callback ran";
}

//==============================================================================
namespace
{
    // The exact average of the source pixels that each target pixel covers (a box filter),
    // the reference for a resampled picture; only the alpha channel, which carries the
    // letters of the logo.
    float boxFilteredAlpha (const juce::Image& source, int x, int y, int width, int height)
    {
        // The ratio from target to source pixels. For a 300-wide source and a 150-wide target, sx
        // is 2, and target column 3 covers source columns 6 and 7 (x0 is 6, x1 is ceil(8) = 8).
        const double sx = (double) source.getWidth() / width, sy = (double) source.getHeight() / height;
        // x1 is rounded up and clamped to the source, so a column that the target pixel only
        // partly covers counts in full.
        const int x0 = (int) (x * sx), x1 = juce::jmin (source.getWidth(), (int) std::ceil ((x + 1) * sx));
        const int y0 = (int) (y * sy), y1 = juce::jmin (source.getHeight(), (int) std::ceil ((y + 1) * sy));
        double sum = 0.0;
        int count = 0;

        for (int j = y0; j < y1; ++j)
            for (int i = x0; i < x1; ++i, ++count)
                sum += source.getPixelAt (i, j).getFloatAlpha();

        // An empty area yields 0 rather than a division by zero.
        return count > 0 ? (float) (sum / count) : 0.0f;
    }
}

TEST_F (MenuBarTest, LogoIsResampledFaithfullyAtEveryInterfaceScale)
{
    createEditor();
    const auto& source = bar().logo.image;
    ASSERT_TRUE (source.isValid());

    // 150 x 40 is the logo's size in the bar; 225 x 60 is that at 150 %, 75 x 20 at 50 %.
    for (const auto size : { juce::Point<int> (150, 40), juce::Point<int> (225, 60), juce::Point<int> (75, 20) })
    {
        SCOPED_TRACE (size.toString());
        // The resampled image must have exactly the requested size before its pixels are compared.
        const auto resampled = MenuBar::Logo::resample (source, size.x, size.y);
        ASSERT_EQ (resampled.getWidth(), size.x);
        ASSERT_EQ (resampled.getHeight(), size.y);

        // Every pixel stays close to the exact average of what it covers, the thin letters of
        // "STUDIO" in the lower third included.
        float worst = 0.0f;

        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                worst = juce::jmax (worst, std::abs (resampled.getPixelAt (x, y).getFloatAlpha()
                                                     - boxFilteredAlpha (source, x, y, size.x, size.y)));

        // The largest absolute alpha difference of any pixel must stay below 0.3.
        EXPECT_LT (worst, 0.3f);
    }
}

TEST_F (MenuBarTest, GalleryShowsTheMenuBarAtEachInterfaceScale)
{
    createEditor();

    for (const int percent : { 50, 75, 100, 125, 150 })
    {
        SCOPED_TRACE (percent);
        const auto scale = (float) percent / 100.0f;
        // The third argument renders at the interface scale, so the image size grows with the
        // percentage.
        const auto image = bar().createComponentSnapshot (bar().getLocalBounds(), true, scale);
        ASSERT_TRUE (image.isValid());
        // Each snapshot is written as frame-menu-bar-<percent>.png, and the test checks only that
        // the file exists.
        EXPECT_TRUE (frametest::writeSnapshot (image, "frame-menu-bar-" + juce::String (percent) + ".png").existsAsFile());
    }
}
