/*
 * Tests the plugin editor window and its main component through the EditorTest fixture. The areas
 * covered are how the saved window size is clamped to the display and to the editor limits, how
 * the stored global scale becomes a transform on the main component, how the footer height follows
 * the keyboard size, how the piano and MPE keyboards centre the root octave, and how dialog
 * overlays sit above the main component. Most tests set root state or settings first and then call
 * createEditor. Tests that need a fresh editor for each case set editor to nullptr before building
 * again. Some changes show up on the editor at once, while others need pumpUntil to run the
 * message loop.
 */
#include "EditorTestFixture.h"
#include "FrameTestHelpers.h"

#include "engine/MidiKeyboardInputState.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/MidiKeyboard.h"
#include "ui/views/InfoTab.h"
#include "ui/views/RadialTab.h"

using editortest::EditorTest;
using frametest::pumpUntil;

namespace
{
    using Rect = juce::Rectangle<int>;

    // Builds a Dialog::Overlay around a 300 x 200 dialog. A counter passed in is incremented by
    // the matching callback, and a null counter leaves that callback unset. The lambdas keep the
    // raw pointers, so each counter must outlive the overlay.
    std::unique_ptr<Dialog::Overlay> makeDialogOverlay (int* confirmed = nullptr, int* cancelled = nullptr)
    {
        auto dialog = std::make_unique<Dialog> ("Title", "OK", "Cancel");
        dialog->setSize (300, 200);
        if (confirmed != nullptr) dialog->onConfirm = [confirmed] { ++*confirmed; };
        if (cancelled != nullptr) dialog->onCancel = [cancelled] { ++*cancelled; };
        return std::make_unique<Dialog::Overlay> (std::move (dialog));
    }

    // Looks only at direct children and returns the first one that is a Viewport, or nullptr when
    // there is none. The MPE tests use it to reach the scrolling view inside the footer keyboard.
    juce::Viewport* findViewport (juce::Component& component)
    {
        for (auto* child : component.getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
                return viewport;
        return nullptr;
    }
}

//==============================================================================
TEST_F (EditorTest, OpensAtTheSavedSizeWithTheMainComponentFillingIt)
{
    // No saved size is set beforehand, so this is the size the fixture starts from.
    auto& e = createEditor();
    EXPECT_EQ (e.getWidth(), 1100);
    EXPECT_EQ (e.getHeight(), 600);
    EXPECT_EQ (root().windowSize.get(), juce::Point<int> (1100, 600));
    EXPECT_EQ (main().getBounds(), Rect (0, 0, 1100, 600));
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &e.defaultLookAndFeel->lookAndFeel);

    // The menu bar and footer keep a 5 pixel margin. The footer is 80 high and ends at 595, which
    // is 5 above the bottom edge. The centre fills 80 to 510 and is 5 pixels narrower than the
    // bars on each side.
    EXPECT_EQ (main().menuBar.getBounds(), Rect (5, 5, 1090, 75));
    EXPECT_EQ (main().footer.getBounds(), Rect (5, 515, 1090, 80));
    EXPECT_EQ (main().centre.getBounds(), Rect (5, 80, 1085, 430));
}

TEST_F (EditorTest, SavedSizeIsClampedToTheDisplayAndToTheEditorLimits)
{
    // The cases depend on this 1920 x 1055 user area. Width and height are clamped separately. For
    // example, 3000 x 2000 is cut to 1920 x 1055, 200 x 100 is raised to the 1100 x 530 minimum,
    // and 5000 x 450 becomes 1920 x 530.
    ASSERT_EQ (userArea(), Rect (0, 25, 1920, 1055));
    struct Case { juce::Point<int> saved; juce::Point<int> expected; };
    const Case cases[] = {
        { { 3000, 2000 }, { 1920, 1055 } },
        { { 1200, 700 },  { 1200, 700 } },
        { { 200, 100 },   { 1100, 530 } },          // a damaged state: too small to use
        { { -50, 0 },     { 1100, 530 } },
        { { 5000, 450 },  { 1920, 530 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.saved.x) + " x " + juce::String (c.saved.y));
        // The old editor is dropped first, so the new saved size is read by a freshly built
        // editor. Assigning windowSize to a live editor would instead resize that editor directly.
        editor = nullptr;
        root().windowSize = c.saved;
        auto& e = createEditor();
        EXPECT_EQ (juce::Point<int> (e.getWidth(), e.getHeight()), c.expected);
        // The clamped size is written back into the saved state, not just applied to the window.
        EXPECT_EQ (root().windowSize.get(), c.expected);
    }
}

TEST_F (EditorTest, SizeOnANarrowDisplayOrWithoutAnyStaysWithinTheEditorLimits)
{
    struct Case
    {
        const char* name;
        juce::Array<juce::Displays::Display> displays;
        juce::Point<int> saved, expected;
    };

    // This display is 1024 wide, which is narrower than the 1100 minimum. The minimum still wins
    // over the display width, and only the height is held to the 740 user area. With no display
    // known, the size is held between 1100 x 530 and 4000 x 4000.
    const auto narrow = editortest::ScopedDisplays::makeDisplay ({ 0, 0, 1024, 768 }, { 0, 0, 1024, 740 });
    const Case cases[] = {
        { "narrower than the editor's minimum", { narrow }, { 1100, 600 }, { 1100, 600 } },
        { "narrower, larger saved size",        { narrow }, { 3000, 2000 }, { 1100, 740 } },
        { "no display known",                   {},         { 1300, 700 }, { 1300, 700 } },
        { "no display, saved size too large",   {},         { 9000, 9000 }, { 4000, 4000 } },
        { "no display, saved size too small",   {},         { 10, 10 }, { 1100, 530 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor = nullptr;
        // The replacement displays last only for this case. The editor is destroyed at the end of
        // the loop body, while they are still in place.
        editortest::ScopedDisplays screen (c.displays);
        root().windowSize = c.saved;

        auto& e = createEditor();
        EXPECT_EQ (juce::Point<int> (e.getWidth(), e.getHeight()), c.expected);
        EXPECT_EQ (root().windowSize.get(), c.expected);
        editor = nullptr;
    }
}

TEST_F (EditorTest, WindowSizeFromElsewhereResizesTheEditorAndUserResizesAreRecorded)
{
    auto& e = createEditor();
    // Assigning windowSize from outside resizes the live editor immediately, with no message
    // pumping. Resizing the editor itself writes the new size back into windowSize.
    root().windowSize = juce::Point<int> (1300, 700);
    EXPECT_EQ (e.getWidth(), 1300);
    EXPECT_EQ (e.getHeight(), 700);

    e.setSize (1250, 650);
    EXPECT_EQ (root().windowSize.get(), juce::Point<int> (1250, 650));
    EXPECT_EQ (main().getBounds(), Rect (0, 0, 1250, 650));

    // Larger than the display: set back to the display's user area.
    e.setSize (userArea().getWidth() + 500, userArea().getHeight() + 300);
    EXPECT_EQ (e.getWidth(), 1920);
    EXPECT_EQ (e.getHeight(), 1055);
}

TEST_F (EditorTest, GlobalScaleShrinksOrGrowsTheMainComponentAndFallsBackOutsideTheMenuRange)
{
    // At 150 % the 1100 x 530 minimum needs 1650 x 795. The width grows from 1500 to 1650 while
    // 900 is already enough height, so main gets 1650/1.5 x 900/1.5 = 1100 x 600. At 125 % main
    // gets 1500/1.25 x 900/1.25 = 1200 x 720. Zero, negative, 900 and non-numeric values all fall
    // back to 1.0.
    root().windowSize = juce::Point<int> (1500, 900);
    auto& e = createEditor();
    ASSERT_EQ (e.getWidth(), 1500);

    // The editor asked for is 1500 x 900 each time; a larger scale grows it (within the
    // 1920 x 1055 display) so that the main component never drops below its 1100 x 530.
    struct Case { juce::var stored; juce::Point<int> editorSize; juce::Point<int> mainSize; float scale; };
    const Case cases[] = {
        { 150, { 1650, 900 }, { 1100, 600 }, 1.5f },
        { 125, { 1500, 900 }, { 1200, 720 }, 1.25f },
        { 100, { 1500, 900 }, { 1500, 900 }, 1.0f },
        { 75,  { 1500, 900 }, { 2000, 1200 }, 0.75f },
        { 50,  { 1500, 900 }, { 3000, 1800 }, 0.5f },
        { 0,   { 1500, 900 }, { 1500, 900 }, 1.0f },     // would make the interface vanish
        { -20, { 1500, 900 }, { 1500, 900 }, 1.0f },
        { 900, { 1500, 900 }, { 1500, 900 }, 1.0f },     // would blow it far past the window
        { "abc", { 1500, 900 }, { 1500, 900 }, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        // The scale arrives through the message loop, so the test waits for the transform's x
        // scale to reach the case's value. After that, 1500 x 900 is asked for again because an
        // earlier case may have grown the editor.
        settings().setValue (ApplicationSettings::globalScaleKey, c.stored);
        ASSERT_TRUE (pumpUntil ([&] { return juce::approximatelyEqual (main().getTransform().mat00, c.scale); }));
        e.setSize (1500, 900);

        EXPECT_EQ (juce::Point<int> (e.getWidth(), e.getHeight()), c.editorSize);
        EXPECT_EQ (juce::Point<int> (main().getWidth(), main().getHeight()), c.mainSize);
        EXPECT_GE (main().getWidth(), KelvaraStudioAudioProcessorEditor::minimumWidth);
        EXPECT_GE (main().getHeight(), KelvaraStudioAudioProcessorEditor::minimumHeight);
    }
}

TEST (EditorScale, ADisplayTooSmallForTheScaleLowersItButNeverBelowOneHundredPercent)
{
    using Editor = KelvaraStudioAudioProcessorEditor;
    // On the laptop area, 150 % would need 1650 pixels, which is more than 1366. The scale is
    // lowered to 1366/1100 ≈ 1.2418, and the minimum height 530 × 1.2418 ≈ 658.2 is given as 659.
    // On the 800 wide area even 100 % does not fit, but the scale stays at 1.0. Scales below 1.0
    // are kept as asked, and the minimum editor size then stays 1100 x 530.
    const Rect fullHd (0, 0, 1920, 1055), laptop (0, 0, 1366, 728), tiny (0, 0, 800, 600);

    struct Case { int percent; Rect area; float scale; juce::Point<int> minimumEditor; };
    const Case cases[] = {
        { 150, fullHd, 1.5f, { 1650, 795 } },
        { 125, fullHd, 1.25f, { 1375, 663 } },
        { 100, fullHd, 1.0f, { 1100, 530 } },
        { 75, fullHd, 0.75f, { 1100, 530 } },
        { 50, fullHd, 0.5f, { 1100, 530 } },
        { 150, laptop, 1366.0f / 1100.0f, { 1366, 659 } },
        { 125, laptop, 1366.0f / 1100.0f, { 1366, 659 } },   // 1375 wide would not fit
        { 150, tiny, 1.0f, { 1100, 530 } },
        { 150, {}, 1.5f, { 1650, 795 } },                // no display known: no limit
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.percent) + " on " + c.area.toString());
        const auto scale = Editor::getEffectiveScale (c.percent, c.area);
        EXPECT_FLOAT_EQ (scale, c.scale);
        EXPECT_EQ (Editor::getMinimumSizeForScale (scale, c.area), c.minimumEditor);
    }
}

TEST_F (EditorTest, FooterHeightFollowsTheKeyboardSize)
{
    createEditor();
    struct Case { int size; int footerHeight; };
    // Each keyboard size adds 80 pixels of footer height, and size 0 gives a footer of height 0.
    // The out-of-range values 7 and -1 get the 80 pixels of size 1. The centre always ends 5
    // pixels above the footer's top edge, and the keyboard component still exists at size 0.
    const Case cases[] = { { 0, 0 }, { 1, 80 }, { 2, 160 }, { 3, 240 }, { 7, 80 }, { -1, 80 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        root().midiKeyboardSize = c.size;
        const int bottom = main().getHeight() - 5;
        EXPECT_EQ (main().footer.getHeight(), c.footerHeight);
        EXPECT_EQ (main().footer.getBottom(), bottom);
        EXPECT_EQ (main().centre.getBottom(), bottom - c.footerHeight - 5);
        EXPECT_NE (main().footer.keyboard, nullptr);
    }
}

namespace
{
    /** Where each tuning view stops being usable: the Info tab's title must lie inside the tab
        above its description, and the graph's circle must leave its dots clear of their labels. */
    void expectUsableViews (PluginEditor& main)
    {
        // These are reference dynamic_casts, so a tab whose content is some other type throws
        // std::bad_cast and fails the test.
        auto& tabs = main.centre.tabbedView;
        auto& info = dynamic_cast<InfoTab&> (*tabs.infoTab->content);
        auto& graph = dynamic_cast<RadialTab&> (*tabs.graphTab->content).radialGraph;

        EXPECT_GE (main.centre.getHeight(), PluginEditor::minimumCentreHeight);
        EXPECT_GE (info.titleArea.getY(), 0) << info.titleArea.toString();
        EXPECT_LE (info.titleArea.getBottom(), info.descriptionEditor.getY());
        EXPECT_LE (info.authorArea.getBottom(), juce::roundToInt (info.pitchBarArea.getY()));
        EXPECT_GE (graph.circleBounds.getWidth(), 300.0f) << graph.circleBounds.toString();
    }
}

TEST_F (EditorTest, EveryViewKeepsAUsableSizeWithAnyKeyboardAtEveryScale)
{
    // The window grows with the keyboard wherever the display has room for it.
    const auto large = editortest::ScopedDisplays::makeDisplay ({ 0, 0, 2000, 1300 }, { 0, 0, 2000, 1300 });

    // The large display has room for any keyboard size, while the helper's full-HD set may not.
    for (const auto& displays : { juce::Array<juce::Displays::Display> { large }, editortest::ScopedDisplays::fullHd() })
    {
        editortest::ScopedDisplays screen (displays);

        for (const int percent : { 100, 125, 150 })
        {
            for (const bool sizeKnownAtStart : { false, true })
            {
                // The scale is stored before the rebuild so the new editor starts at it. The saved
                // size is reset to 1100 x 600 for each combination, so every run starts from the
                // same point.
                settings().setValue (ApplicationSettings::globalScaleKey, percent);
                editor = nullptr;
                root().midiKeyboardSize = sizeKnownAtStart ? 3 : 1;
                root().windowSize = juce::Point<int> (1100, 600);
                auto& e = createEditor();

                // The sizes grow, shrink, hide the keyboard, then grow it again, checking each
                // transition from a different starting footer.
                for (const int size : { 3, 2, 0, 3 })
                {
                    SCOPED_TRACE (juce::String (percent) + " % on " + userArea().toString() + ", keyboard " + juce::String (size)
                                  + (sizeKnownAtStart ? " from the start" : ""));
                    root().midiKeyboardSize = size;

                    EXPECT_EQ (main().footer.getHeight(), PluginEditor::getFooterHeight (size));
                    // The window never outgrows the display's user area, even when the keyboard
                    // grows.
                    EXPECT_TRUE (userArea().withZeroOrigin().contains (e.getLocalBounds()));
                    expectUsableViews (main());
                }
            }
        }
    }
}

TEST_F (EditorTest, OnADisplayTooLowForTheWindowTheKeyboardGivesWay)
{
    struct Case { juce::Rectangle<int> userArea; int percent; };
    // Each of these areas is too low for a size-3 footer at its scale.
    const Case cases[] = { { { 0, 0, 1366, 728 }, 125 }, { { 0, 0, 1280, 600 }, 100 }, { { 0, 0, 1920, 1000 }, 150 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.percent) + " % on " + c.userArea.toString());
        editortest::ScopedDisplays screen (juce::Array<juce::Displays::Display> { editortest::ScopedDisplays::makeDisplay (c.userArea, c.userArea) });
        settings().setValue (ApplicationSettings::globalScaleKey, c.percent);
        editor = nullptr;
        root().midiKeyboardSize = 1;
        auto& e = createEditor();

        // The keyboard is enlarged on an editor that was built at size 1. The window then takes
        // the display's full height, and the footer settles between the size-1 and size-3 heights.
        root().midiKeyboardSize = 3;
        EXPECT_EQ (e.getHeight(), c.userArea.getHeight());
        EXPECT_LT (main().footer.getHeight(), PluginEditor::getFooterHeight (3));
        EXPECT_GE (main().footer.getHeight(), PluginEditor::getFooterHeight (1));
        expectUsableViews (main());
    }
}

TEST_F (EditorTest, TinyMainComponentKeepsEveryPartAtZeroOrMore)
{
    createEditor();
    // Clearing the transform makes the 8 x 8 size apply in plain pixels. There the 5 pixel margins
    // and the bar heights alone exceed the size, so each part has to be clamped at zero.
    main().setTransform ({});
    main().setSize (8, 8);
    for (auto* part : { (juce::Component*) &main().menuBar, (juce::Component*) &main().centre, (juce::Component*) &main().footer })
    {
        EXPECT_GE (part->getWidth(), 0);
        EXPECT_GE (part->getHeight(), 0);
    }
}

//==============================================================================
TEST_F (EditorTest, FooterLaysOutItsButtonsAndKeyboard)
{
    createEditor();
    auto& footer = main().footer;
    // In the 80 high footer the two buttons are (80 − 10 − 10 − 4) / 2 = 28 high. At size 3 the
    // footer is 240 high, giving (240 − 24) / 2 = 108, and the second button starts at 10 + 108 +
    // 4 = 122. The keyboard starts at x 100 and takes the remaining 990 pixels.
    EXPECT_EQ (footer.normalKeysButton.getBounds(), Rect (10, 10, 60, 28));
    EXPECT_EQ (footer.whiteKeysButton.getBounds(), Rect (10, 42, 60, 28));
    EXPECT_EQ (footer.keyboard->getBounds(), Rect (100, 0, 990, 80));

    root().midiKeyboardSize = 3;
    EXPECT_EQ (footer.normalKeysButton.getHeight(), 108);
    EXPECT_EQ (footer.whiteKeysButton.getBounds(), Rect (10, 122, 60, 108));
}

TEST_F (EditorTest, FooterButtonsChooseWhiteKeysOnlyAndRebuildTheKeyboard)
{
    createEditor();
    auto& footer = main().footer;
    EXPECT_TRUE (footer.normalKeysButton.getToggleState());
    EXPECT_FALSE (footer.whiteKeysButton.getToggleState());

    // The SafePointer turns null once the old keyboard is deleted, which shows the keyboard was
    // rebuilt. onClick is called directly so the change happens at once. Undoing through the
    // processor's undo manager shows the choice was recorded as an undoable change.
    juce::Component::SafePointer<juce::Component> before (footer.keyboard.get());
    footer.whiteKeysButton.onClick();
    EXPECT_TRUE (root().whiteKeysOnly.get());
    EXPECT_TRUE (footer.whiteKeysButton.getToggleState());
    EXPECT_FALSE (footer.normalKeysButton.getToggleState());
    EXPECT_EQ (before.getComponent(), nullptr);

    processor->undoManager.undo();
    EXPECT_FALSE (root().whiteKeysOnly.get());
    EXPECT_TRUE (footer.normalKeysButton.getToggleState());
}

TEST_F (EditorTest, PianoKeyboardCentresTheRootOctave)
{
    createEditor();
    for (bool whiteKeysOnly : { false, true })
    {
        SCOPED_TRACE (whiteKeysOnly);
        root().whiteKeysOnly = whiteKeysOnly;
        auto* piano = dynamic_cast<MidiKeyboard*> (main().footer.keyboard.get());
        ASSERT_NE (piano, nullptr);

        // Dividing by the key width counts the visible keys of the width the keyboard uses for
        // getKeyWidth. In full mode this count is scaled by 12/7 so that black keys are counted
        // too. The expected lowest key is the root start minus half of the spare keys. For
        // example, a width of 33 key widths gives about 56.57 keys, and a root octave 60 to 72
        // then gives 60 − (56.57 − 12) / 2 ≈ 37.7, which the int cast truncates to 37.
        float visible = (float) piano->getWidth() / piano->getKeyWidth();
        if (! whiteKeysOnly)
            visible *= 1.7142857f;
        const auto range = root().currentTuning->getRootOctaveRange();
        const int expected = (int) ((float) range.getStart() - (visible - (float) range.getLength()) / 2.0f);
        EXPECT_EQ (piano->getLowestVisibleKey(), juce::jlimit (0, 127, expected));
    }
}

TEST_F (EditorTest, EveryKeyboardSizeKeepsTheRootOctaveInView)
{
    createEditor();

    for (const int size : { 3, 1, 2, 3, 1 })
    {
        SCOPED_TRACE (size);
        root().midiKeyboardSize = size;
        auto* piano = dynamic_cast<MidiKeyboard*> (main().footer.keyboard.get());
        ASSERT_NE (piano, nullptr);
        // The keyboard's key width must equal the value keyWidthForSize gives for the current
        // size. The range checks below then show the whole root octave fits at that width.
        ASSERT_FLOAT_EQ (piano->getKeyWidth(), *MidiKeyboard::keyWidthForSize (size));

        const auto range = root().currentTuning->getRootOctaveRange();
        const auto first = piano->getRectangleForKey (range.getStart());
        const auto last = piano->getRectangleForKey (range.getEnd() - 1);
        EXPECT_GE (first.getX(), 0.0f);
        EXPECT_LE (last.getRight(), (float) piano->getWidth());
    }
}

TEST_F (EditorTest, KeyboardBuiltBeforeTheFooterHasItsSizeIsCentredOnceLaidOut)
{
    // At start the footer builds its keyboard while it is still 0 pixels wide.
    createEditor();
    auto* piano = dynamic_cast<MidiKeyboard*> (main().footer.keyboard.get());
    ASSERT_NE (piano, nullptr);
    // Because the keyboard was built at width 0, it must have been recentred after layout gave it
    // a real width.
    ASSERT_GT (piano->getWidth(), 0);

    // The root octave lies in the middle: as much keyboard left of it as right of it, up to the
    // whole note the lowest visible key is rounded to (less than a key's width on either side).
    const auto range = root().currentTuning->getRootOctaveRange();
    ASSERT_FALSE (range.isEmpty());
    const auto first = piano->getRectangleForKey (range.getStart());
    const auto last = piano->getRectangleForKey (range.getEnd() - 1);
    const auto spaceLeft = first.getX();
    const auto spaceRight = (float) piano->getWidth() - last.getRight();
    EXPECT_GT (spaceLeft, 0.0f);
    EXPECT_GT (spaceRight, 0.0f);
    EXPECT_NEAR (spaceLeft, spaceRight, 2.0f * piano->getKeyWidth());
}

TEST_F (EditorTest, MpeKeyboardBuiltAtStartStaysCentredThroughTheWindowsFirstLayout)
{
    root().inputMidiMode = MidiMode::MPE;
    auto& e = createEditor();

    auto* viewport = findViewport (*main().footer.keyboard);
    ASSERT_NE (viewport, nullptr);
    const auto range = root().currentTuning->getRootOctaveRange();
    // The MPE keyboard spreads 128 notes over 1500 pixels, about 11.72 per note. The wanted scroll
    // is the centre of the root range minus half the viewport width, clamped to the scrollable
    // span. Requiring a result above zero keeps the check from passing only because of the clamp.
    const double k = 1500.0 / 128.0;
    const double wanted = ((double) range.getStart() * k + (double) range.getEnd() * k) * 0.5 - viewport->getWidth() * 0.5;
    const int expected = juce::jlimit (0, 1500 - viewport->getViewWidth(), (int) wanted);
    ASSERT_GT (expected, 0);

    // The window lays its content out again before the message loop runs.
    e.setSize (e.getWidth() + 1, e.getHeight());
    e.setSize (e.getWidth() - 1, e.getHeight());
    ASSERT_TRUE (frametest::runPostedMessages());

    EXPECT_NEAR (viewport->getViewPositionX(), expected, 1);
}

TEST_F (EditorTest, MpeInputShowsTheScrollingMpeKeyboardCentredOnTheRootOctave)
{
    createEditor();
    auto& footer = main().footer;
    root().inputMidiMode = MidiMode::MPE;

    auto* viewport = findViewport (*footer.keyboard);
    ASSERT_NE (viewport, nullptr);
    auto* mpeKeyboard = viewport->getViewedComponent();
    ASSERT_NE (mpeKeyboard, nullptr);
    EXPECT_EQ (mpeKeyboard->getWidth(), 1500);
    EXPECT_TRUE (viewport->isHorizontalScrollBarShown());
    EXPECT_FALSE (viewport->isVerticalScrollBarShown());

    const auto range = root().currentTuning->getRootOctaveRange();
    const double k = 1500.0 / 128.0;
    const double wanted = ((double) range.getStart() * k + (double) range.getEnd() * k) * 0.5 - viewport->getWidth() * 0.5;
    const int expected = juce::jlimit (0, 1500 - viewport->getViewWidth(), (int) wanted);
    // The scroll position is set later through the message loop, so the test waits for it. One
    // pixel of tolerance covers the int truncation of wanted.
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (viewport->getViewPositionX() - expected) <= 1; }))
        << viewport->getViewPositionX() << " vs " << expected;

    // Switching back to MIDI input replaces the scrolling view with a plain MidiKeyboard.
    root().inputMidiMode = MidiMode::MIDI;
    EXPECT_NE (dynamic_cast<MidiKeyboard*> (footer.keyboard.get()), nullptr);
}

//==============================================================================
TEST_F (EditorTest, OverlayCoversTheWindowAboveTheMainComponent)
{
    auto& e = createEditor();
    main().showOverlay (makeDialogOverlay());
    auto* overlay = main().getOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getParentComponent(), &e);
    EXPECT_TRUE (overlay->isVisible());
    // The overlay is a child of the editor rather than of the main component, and it lies above
    // the main component in z-order. That is why the main component's scale transform leaves the
    // overlay's bounds equal to the window.
    EXPECT_GT (e.getIndexOfChildComponent (overlay), e.getIndexOfChildComponent (&main()));
    EXPECT_EQ (overlay->getBoundsInParent(), e.getLocalBounds());

    // At another interface scale it still covers exactly the window.
    settings().setValue (ApplicationSettings::globalScaleKey, 150);
    ASSERT_TRUE (pumpUntil ([&] { return juce::approximatelyEqual (main().getTransform().mat00, 1.5f); }));
    EXPECT_EQ (overlay->getBoundsInParent(), e.getLocalBounds());
}

TEST_F (EditorTest, NewOverlayReplacesTheShownOneWithoutRunningItsCallbacks)
{
    createEditor();
    int confirmed = 0, cancelled = 0;
    main().showOverlay (makeDialogOverlay (&confirmed, &cancelled));
    // This SafePointer turns null when the second showOverlay deletes the first overlay, and the
    // counters show that neither of its callbacks ran.
    juce::Component::SafePointer<juce::Component> first (main().getOverlay());

    main().showOverlay (makeDialogOverlay());
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_NE (main().getOverlay(), nullptr);
    EXPECT_EQ (confirmed + cancelled, 0);
}

TEST_F (EditorTest, OverlayClosesOnAPressBesideTheDialog)
{
    auto& e = createEditor();
    const int childrenBefore = e.getNumChildComponents();
    int confirmed = 0, cancelled = 0;
    main().showOverlay (makeDialogOverlay (&confirmed, &cancelled));
    auto* overlay = main().getOverlay();
    ASSERT_NE (overlay, nullptr);
    ASSERT_EQ (e.getNumChildComponents(), childrenBefore + 1);

    // Point (5, 5) lies beside the centred 300 x 200 dialog. The press removes the overlay before
    // mouseDown returns, so the editor's child count goes back down with no pumping.
    overlay->mouseDown (frametest::mouseEvent (*overlay, { 5, 5 }));
    EXPECT_EQ (main().getOverlay(), nullptr);
    EXPECT_EQ (e.getNumChildComponents(), childrenBefore);
    EXPECT_EQ (confirmed + cancelled, 0);
}

TEST_F (EditorTest, ReturnAndEscapeClickTheDialogButtons)
{
    struct Case { int key; int confirmed; int cancelled; };
    const Case cases[] = { { juce::KeyPress::returnKey, 1, 0 }, { juce::KeyPress::escapeKey, 0, 1 } };

    createEditor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        int confirmed = 0, cancelled = 0;
        main().showOverlay (makeDialogOverlay (&confirmed, &cancelled));
        auto* overlay = main().getOverlay();
        ASSERT_NE (overlay, nullptr);

        // keyPressed reports the key as consumed right away, but the overlay closes later through
        // the message loop. Each case shows a new overlay on the same editor.
        EXPECT_TRUE (overlay->keyPressed (juce::KeyPress (c.key)));
        ASSERT_TRUE (pumpUntil ([&] { return main().getOverlay() == nullptr; }));
        EXPECT_EQ (confirmed, c.confirmed);
        EXPECT_EQ (cancelled, c.cancelled);
    }
}

TEST_F (EditorTest, ClosingTheEditorDeletesTheShownOverlay)
{
    createEditor();
    main().showOverlay (makeDialogOverlay());
    juce::Component::SafePointer<juce::Component> overlay (main().getOverlay());
    ASSERT_NE (overlay.getComponent(), nullptr);

    // Destroying the editor deletes the overlay that is still shown, which the SafePointer sees as
    // null.
    editor = nullptr;
    EXPECT_EQ (overlay.getComponent(), nullptr);
}

TEST_F (EditorTest, LastEditorRemovesTheDefaultLookAndFeel)
{
    createEditor();
    // The first editor's look and feel stays the default while a second editor exists and after it
    // goes away. The default changes only once the last editor is gone. The pointer is only
    // compared and never dereferenced after that editor is destroyed.
    auto* ours = &editor->defaultLookAndFeel->lookAndFeel;
    {
        std::unique_ptr<juce::AudioProcessorEditor> second (processor->createEditor());
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), ours);
    }
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), ours);

    editor = nullptr;
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), ours);
}
