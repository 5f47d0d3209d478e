#include "instrument/LoadedPluginEditorDetached.h"
#include "instrument/LoadedPluginEditorOverlay.h"
#include "instrument/MidiEffectPluginHost.h"
#include "instrument/PluginHostEditor.h"
#include "instrument/PluginHostProcessor.h"
#include "instrument/SimpleSynthEditor.h"
#include "instrument/SynthProcessor.h"
#include "support/ChildTest.h"
#include "support/NativeChildWindows.h"
#include "support/StudioEdition.h"
#include "support/TestPlugins.h"
#include "ui/frame/EditorTestFixture.h"
#include "ui/frame/FrameTestHelpers.h"

/*  The instrument's editor shown in the main window or in a window of its own: the titles, the
    framed overlay, the rule that sends a too large editor to its own window, growing the window
    to fit without tripping that rule, and the window kept within the display. */
using namespace editortest;
using Overlay = LoadedPluginEditorOverlay;
using Detached = LoadedPluginEditorDetached;
using Type = InstrumentEditorDisplay::ShowLoadedPluginEditorType;

namespace
{
    class LoadedPluginEditorTest : public EditorTest
    {
    protected:
        void SetUp() override
        {
            EditorTest::SetUp();
            createEditor();
        }

        /** The instrument editor display of the window's plug-in area. */
        InstrumentEditorDisplay& display()
        {
            return dynamic_cast<PluginHostEditor&> (*main().menuBar.pluginHostEditor).display;
        }

        Overlay* overlay() { return dynamic_cast<Overlay*> (main().getOverlay()); }
        Detached* window() { return dynamic_cast<Detached*> (display().loadedPluginEditorWindow.get()); }

        /** Asks for the instrument's editor; true once the request (a posted message) and what
            it posted in turn have run. */
        [[nodiscard]] bool show (Type type)
        {
            display().showLoadedPluginEditor (type);
            return frametest::runPostedMessages();
        }
    };
}

TEST_F (LoadedPluginEditorTest, TitlesNameTheInstrumentItsFormatAndTheScale)
{
    struct Case { SynthMode mode; const char* name; const char* format; const char* scale; const char* title; };
    const Case cases[] = {
        { SynthMode::None,         "Simple Synth", "internal",  "",             "Simple Synth | Untitled" },
        { SynthMode::RetunedMidi,  "Grand",        "VST3",      "Bohlen-Pierce", "Grand | VST3 | Bohlen-Pierce" },
        { SynthMode::RetunedMidi,  "Grand",        "AudioUnit", "Pelog",        "Grand | AU | Pelog" },
        { SynthMode::MtsEspMaster, "Grand",        "VST3",      "Pelog",        "Grand | Pelog" },
    };

    for (const auto& c : cases)
    {
        root().synthMode = c.mode;
        root().loadedPluginName = c.name;
        root().loadedPluginFormat = c.format;
        root().currentTuning->scale.title = c.scale;
        EXPECT_EQ (InstrumentEditorDisplay::generateWindowTitle (root()), c.title);
    }
}

TEST_F (LoadedPluginEditorTest, TheEyeShowsTheSynthPanelFramedInAnOverlay)
{
    ASSERT_TRUE (show (Type::Overlay));
    ASSERT_NE (overlay(), nullptr);
    auto* panel = dynamic_cast<SimpleSynthEditor*> (overlay()->editor.get());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 570);
    EXPECT_EQ (panel->getHeight(), 476);
    EXPECT_EQ (overlay()->paintContext.frameBounds.getWidth(), 572);
    EXPECT_EQ (overlay()->paintContext.frameBounds.getHeight(), 500);
    EXPECT_EQ (panel->getX(), overlay()->paintContext.frameBounds.getX() + 1);
    EXPECT_EQ (panel->getY(), overlay()->paintContext.frameBounds.getY() + 23);
    EXPECT_EQ (overlay()->closeButton.getRight(), overlay()->paintContext.titleBarBounds.getRight() - 4);
    EXPECT_EQ (overlay()->detachButton.getX(), overlay()->closeButton.getX() - 22);
    EXPECT_TRUE (root().pluginShown.get());

    overlay()->closeButton.triggerClick();
    EXPECT_TRUE (frametest::pumpUntil ([this] { return main().getOverlay() == nullptr; }));
    EXPECT_FALSE (root().pluginShown.get());
}

TEST_F (LoadedPluginEditorTest, ALongTitleEndsBeforeTheTitleBarsButtonsAtEveryScale)
{
    // The title bar from its first button to its end, as a screen at that scale shows it: the
    // same whatever the title.
    const auto buttonsEnd = [] (juce::Component& shown, const CustomLookAndFeel::EditorWrapperPaintContext& context, float scale)
    {
        int firstButton = context.titleBarBounds.getRight();

        for (const auto& button : context.titleBarButtons)
            firstButton = juce::jmin (firstButton, button.getX());

        const auto area = context.titleBarBounds.withLeft (firstButton).withTrimmedBottom (1);
        return shown.createComponentSnapshot (area, true, scale);
    };

    const auto longTitle = juce::String::repeatedString ("Bohlen-Pierce ", 30);

    for (int percent : { 100, 125, 150 })
    {
        SCOPED_TRACE (percent);
        const auto scale = (float) percent / 100.0f;
        settings().setValue ("globalScale", percent);
        editor = nullptr;
        createEditor();

        root().currentTuning->scale.title = "Pelog";
        ASSERT_TRUE (show (Type::OverlayResizingWindow));   // scaled up, the window may be too small for the panel
        ASSERT_NE (overlay(), nullptr);
        ASSERT_EQ (overlay()->paintContext.titleBarButtons.size(), 2);
        const auto shortTitled = buttonsEnd (*overlay(), overlay()->paintContext, scale);

        root().currentTuning->scale.title = longTitle;
        EXPECT_TRUE (frametest::samePixels (buttonsEnd (*overlay(), overlay()->paintContext, scale), shortTitled))
            << "the overlay's title runs under its buttons";
        EXPECT_LE (CustomLookAndFeel::getTitleArea (overlay()->paintContext).getRight(), overlay()->detachButton.getX());

        // The detached window's title is its name, fixed when it is made.
        const auto detachedButtonsEnd = [&]
        {
            CustomLookAndFeel::EditorWrapperPaintContext context;
            context.titleBarBounds = window()->getTitleBarArea();
            context.titleBarButtons = { window()->getMinimiseButton()->getBounds(), window()->getCloseButton()->getBounds() };
            return buttonsEnd (*window(), context, scale);
        };

        root().currentTuning->scale.title = "Pelog";
        ASSERT_TRUE (show (Type::Detached));
        ASSERT_NE (window(), nullptr);
        const auto shortTitledWindow = detachedButtonsEnd();

        root().currentTuning->scale.title = longTitle;
        ASSERT_TRUE (show (Type::Detached));
        ASSERT_NE (window(), nullptr);
        ASSERT_TRUE (window()->getName().endsWith (longTitle));
        EXPECT_TRUE (frametest::samePixels (detachedButtonsEnd(), shortTitledWindow))
            << "the detached window's title runs under its buttons";
        window()->closeButtonPressed();
    }
}

TEST_F (LoadedPluginEditorTest, RequestsInQuickSuccessionShowOneOverlay)
{
    display().showLoadedPluginEditor (Type::OverlayResizingWindow);
    display().showLoadedPluginEditor (Type::Overlay);
    ASSERT_TRUE (frametest::runPostedMessages());
    ASSERT_NE (overlay(), nullptr);
    int overlays = 0;
    for (auto* child : editor->getChildren())
        overlays += dynamic_cast<Overlay*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (overlays, 1);
}

TEST (LoadedPluginEditorRuleTest, AFrameMustLeaveFiftyPixelsOrTheEditorDetaches)
{
    struct Case { int overlayWidth, overlayHeight, frameWidth, frameHeight; bool fits; };
    const Case cases[] = {
        { 1000, 800, 960, 500, false },   // 1000 - 50 < 960
        { 1000, 800, 950, 500, true },
        { 1000, 540, 572, 500, false },
        { 1000, 550, 572, 500, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Overlay::frameFits ({ c.overlayWidth, c.overlayHeight }, { c.frameWidth, c.frameHeight }), c.fits)
            << c.overlayWidth << " x " << c.overlayHeight << " framing " << c.frameWidth << " x " << c.frameHeight;
}

TEST (LoadedPluginEditorRuleTest, GrowingToFitNeverTripsTheDetachRule)
{
    for (auto [w, h] : { std::pair { 570, 476 }, { 1200, 700 }, { 300, 200 }, { 1500, 900 } })
    {
        const auto grown = InstrumentEditorDisplay::sizeToFitLoadedPluginEditor ({ 1090, 700 }, w, h);
        EXPECT_TRUE (Overlay::frameFits (grown, { w + 2, h + 24 })) << w << " x " << h;
        EXPECT_GE (grown.getWidth(), 1090);
        EXPECT_GE (grown.getHeight(), 700);
    }
}

TEST_F (LoadedPluginEditorTest, GrowingTheWindowKeepsTheEditorInTheOverlayAtAnyScale)
{
    for (int percent : { 100, 150 })
    {
        settings().setValue ("globalScale", percent);
        editor = nullptr;
        createEditor();
        editor->setSize (700, 500);
        ASSERT_TRUE (show (Type::OverlayResizingWindow));
        EXPECT_NE (overlay(), nullptr) << percent << " %";
        EXPECT_EQ (window(), nullptr) << percent << " %";
        main().showOverlay (nullptr);
    }
}

TEST_F (LoadedPluginEditorTest, GrowingTheWindowTakesJustTheSizeNeededAndOnlyOnceAtAnyScale)
{
    // The synth panel (570 x 476) framed, with the space the overlay keeps free around it.
    const juce::Point<int> needed { 570 + 2 + Overlay::margin, 476 + 2 + Overlay::titleBarHeight + Overlay::margin };

    for (int percent : { 100, 125, 150 })
    {
        SCOPED_TRACE (percent);
        settings().setValue ("globalScale", percent);
        editor = nullptr;
        createEditor();
        const auto startSize = juce::Point<int> (editor->getWidth(), editor->getHeight());

        ASSERT_TRUE (show (Type::OverlayResizingWindow));
        ASSERT_NE (overlay(), nullptr);
        const auto grownSize = juce::Point<int> (editor->getWidth(), editor->getHeight());
        const auto mainSize = [&] (juce::Point<int> size)
        {
            return KelvaraStudioAudioProcessorEditor::getMainComponentSize (size, main().getTransform());
        };

        // Each side is either as it was (large enough) or the smallest that holds the frame.
        EXPECT_GE (main().getWidth(), needed.x);
        EXPECT_GE (main().getHeight(), needed.y);
        EXPECT_TRUE (grownSize.x == startSize.x || mainSize (grownSize - juce::Point<int> (1, 0)).x < needed.x);
        EXPECT_TRUE (grownSize.y == startSize.y || mainSize (grownSize - juce::Point<int> (0, 1)).y < needed.y);

        for (int again = 0; again < 2; ++again)
        {
            ASSERT_TRUE (show (Type::OverlayResizingWindow));
            EXPECT_EQ (juce::Point<int> (editor->getWidth(), editor->getHeight()).toString(), grownSize.toString());
        }

        main().showOverlay (nullptr);
    }
}

TEST_F (LoadedPluginEditorTest, AnOverlayTooSmallForItsEditorDetachesItAndMinimiseBringsItBack)
{
    ASSERT_TRUE (show (Type::Overlay));
    ASSERT_NE (overlay(), nullptr);
    editor->setSize (600, 500);
    main().resized();
    EXPECT_TRUE (frametest::pumpUntil ([this] { return window() != nullptr; }));
    EXPECT_EQ (main().getOverlay(), nullptr);
    EXPECT_FALSE (root().pluginShown.get());
    ASSERT_NE (window(), nullptr);
    EXPECT_EQ (window()->getName(), InstrumentEditorDisplay::generateWindowTitle (root()));
    EXPECT_EQ (window()->getContentComponent()->getWidth(), 570);

    editor->setSize (1090, 700);
    window()->minimiseButtonPressed();
    EXPECT_TRUE (frametest::pumpUntil ([this] { return window() == nullptr && overlay() != nullptr; }));
    EXPECT_TRUE (root().pluginShown.get());
}

TEST_F (LoadedPluginEditorTest, TheDetachedWindowStaysInsideTheUsableArea)
{
    const juce::Rectangle<int> user (0, 25, 1920, 1055);
    struct Case { juce::Rectangle<int> window; };
    for (auto window : { juce::Rectangle<int> (5000, 5000, 600, 500), juce::Rectangle<int> (0, 0, 2500, 1500),
                         juce::Rectangle<int> (-300, 900, 800, 600) })
    {
        const auto placed = Detached::placeWithin (user, window);
        EXPECT_TRUE (user.contains (placed)) << placed.toString();
        EXPECT_LE (placed.getWidth(), window.getWidth());
    }
    EXPECT_EQ (Detached::placeWithin (user, { 0, 0, 600, 500 }).getCentre(), user.getCentre());

    ASSERT_TRUE (show (Type::Detached));
    ASSERT_NE (window(), nullptr);
    EXPECT_TRUE (user.contains (window()->getBounds()));
    // The window follows its editor.
    window()->getContentComponent()->setSize (400, 300);
    const auto border = window()->getContentComponentBorder();
    EXPECT_EQ (window()->getWidth(), 400 + border.getLeftAndRight());
    EXPECT_EQ (window()->getHeight(), 300 + border.getTopAndBottom());
    window()->closeButtonPressed();
    EXPECT_EQ (window(), nullptr);
}

TEST_F (LoadedPluginEditorTest, AnInstrumentEditorShownWhileAnotherLoadsClosesWithItsInstance)
{
    // Two plug-ins: the test VST3 and a copy of it elsewhere (another file, another plug-in).
    auto& host = pluginHostOf (*processor);
    const auto copy = home->getFolder().getChildFile ("copy/" + testplugins::sineSynthBundle().getFileName());
    ASSERT_TRUE (copy.getParentDirectory().createDirectory());
    ASSERT_TRUE (testplugins::sineSynthBundle().copyDirectoryTo (copy));
    juce::StringArray identifiers;
    for (const auto& bundle : { testplugins::sineSynthBundle(), copy })
    {
        ASSERT_TRUE (host.scanAndAddFile (bundle.getFullPathName()));
        identifiers.add (testplugins::identifierIn (host.knownPlugins, bundle));
    }
    ASSERT_EQ (identifiers.size(), 2);

    auto loaded = [&] (const juce::String& identifier) { return testplugins::isInstanceOf (host.getInstance(), identifier); };

    root().synthMode = SynthMode::RetunedMidi;
    for (auto type : { Type::Overlay, Type::Detached, Type::Overlay })
    {
        SCOPED_TRACE ((int) type);
        const auto shownNow = host.getInstance() == nullptr || loaded (identifiers[1]) ? identifiers[0] : identifiers[1];
        const auto next = shownNow == identifiers[0] ? identifiers[1] : identifiers[0];
        root().loadedPlugin = shownNow;
        ASSERT_TRUE (frametest::pumpUntil ([&] { return loaded (shownNow); }));

        // Another choice; before it has loaded, the user opens the editor of the instrument that
        // is still in the slot.
        root().loadedPlugin = next;
        display().showLoadedPluginEditor (type);
        ASSERT_TRUE (frametest::pumpUntil ([&] { return overlay() != nullptr || window() != nullptr; }));
        auto* shownEditor = overlay() != nullptr ? overlay()->editor.get() : window()->getContentComponent();
        ASSERT_EQ (shownEditor, host.getInstance()->getActiveEditor());

        // The load replaces the instance and its editor: the display closes with it (and the
        // new instrument's editor is shown, as after every load).
        ASSERT_TRUE (frametest::pumpUntil ([&] { return loaded (next); }));
        ASSERT_TRUE (frametest::pumpUntil ([&] { return window() == nullptr && overlay() != nullptr; }));
        EXPECT_EQ (overlay()->editor.get(), host.getInstance()->getActiveEditor());
    }

    main().showOverlay (nullptr);
    EXPECT_EQ (host.getInstance()->getActiveEditor(), nullptr);
}

TEST_F (LoadedPluginEditorTest, TheSynthPanelOpensInTheMainWindowAtTheInterfaceScaleWhereverItFits)
{
    using Display = ScopedDisplays;
    const juce::Rectangle<int> large (0, 0, 2000, 1300), fullHd (0, 25, 1920, 1055), low (0, 0, 1280, 540);
    struct Case { juce::Rectangle<int> userArea; int percent; bool inMainWindow; };
    const Case cases[] = {
        { large, 100, true }, { large, 125, true }, { large, 150, true },
        { fullHd, 125, true }, { fullHd, 150, true },
        { low, 100, false },   // the framed panel is higher than the display can make the window
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.percent) + " % on " + c.userArea.toString());
        Display screen (juce::Array<juce::Displays::Display> { Display::makeDisplay (c.userArea.withY (0), c.userArea) });
        settings().setValue ("globalScale", c.percent);
        editor = nullptr;
        root().windowSize = juce::Point<int> (1100, 600);
        createEditor();
        const float scale = editor->getScale();

        ASSERT_TRUE (show (Type::Overlay));

        // A window that grew for the panel stays within the display.
        EXPECT_LE (editor->getWidth(), c.userArea.getWidth());
        EXPECT_LE (editor->getHeight(), c.userArea.getHeight());

        if (! c.inMainWindow)
        {
            ASSERT_TRUE (frametest::pumpUntil ([this] { return window() != nullptr; }));
            EXPECT_EQ (overlay(), nullptr);
            window()->closeButtonPressed();
            continue;
        }

        ASSERT_NE (overlay(), nullptr);
        EXPECT_EQ (window(), nullptr);
        EXPECT_TRUE (Overlay::frameFits (overlay()->getLocalBounds(), overlay()->paintContext.frameBounds));

        // Drawn in the window at the interface scale.
        auto& panel = *overlay()->editor;
        const auto drawn = editor->getLocalArea (&panel, panel.getLocalBounds());
        EXPECT_NEAR (drawn.getWidth(), 570.0f * scale, 1.0f);
        EXPECT_NEAR (drawn.getHeight(), 476.0f * scale, 1.0f);
        EXPECT_TRUE (editor->getLocalBounds().contains (drawn));

        ASSERT_TRUE (frametest::runPostedMessages());
        EXPECT_NE (overlay(), nullptr) << "moved to a window of its own after all";
        frametest::writeSnapshot (frametest::snapshot (*editor), "synth-panel-overlay-" + juce::String (c.percent) + ".png");
        main().showOverlay (nullptr);
    }
}

TEST_F (LoadedPluginEditorTest, TheDetachedSynthPanelFollowsTheInterfaceScale)
{
    const auto large = ScopedDisplays::makeDisplay ({ 0, 0, 2000, 1300 }, { 0, 0, 2000, 1300 });
    ScopedDisplays screen (juce::Array<juce::Displays::Display> { large });

    // The window on the screen: its size as the window system has it.
    const auto onScreen = [this] { return window()->getPeer()->getBounds(); };

    for (const int percent : { 100, 125, 150 })
    {
        SCOPED_TRACE (percent);
        settings().setValue ("globalScale", percent);
        ASSERT_TRUE (frametest::pumpUntil ([&] { return juce::approximatelyEqual (editor->getScale(), (float) percent / 100.0f); }));

        ASSERT_TRUE (show (Type::Detached));
        ASSERT_NE (window(), nullptr);
        ASSERT_NE (window()->getPeer(), nullptr);
        const float scale = (float) percent / 100.0f;
        const auto border = window()->getContentComponentBorder();
        EXPECT_NEAR (onScreen().getWidth(), (570.0f + (float) border.getLeftAndRight()) * scale, 1.0f);
        EXPECT_NEAR (onScreen().getHeight(), (476.0f + (float) border.getTopAndBottom()) * scale, 1.0f);
        EXPECT_TRUE (large.userArea.contains (onScreen()));

        const auto image = window()->createComponentSnapshot (window()->getLocalBounds(), true, scale);
        frametest::writeSnapshot (image, "synth-panel-detached-" + juce::String (percent) + ".png");
    }

    // Open while the scale changes: the window follows.
    const auto before = onScreen();
    settings().setValue ("globalScale", 100);
    ASSERT_TRUE (frametest::pumpUntil ([&] { return juce::approximatelyEqual (window()->getDesktopScaleFactor(), 1.0f); }));
    EXPECT_NEAR (onScreen().getWidth(), (float) before.getWidth() / 1.5f, 1.0f);
    EXPECT_NEAR (onScreen().getHeight(), (float) before.getHeight() / 1.5f, 1.0f);
    EXPECT_TRUE (large.userArea.contains (onScreen()));
    window()->closeButtonPressed();
}

namespace
{
    /** The test VST3 loaded and its editor shown on screen: a native window, which the window
        system shows at the pixel size the plug-in asks for, whatever the interface scale. */
    class HostedEditorScaleTest : public LoadedPluginEditorTest
    {
    protected:
        void SetUp() override
        {
            LoadedPluginEditorTest::SetUp();
            ASSERT_TRUE (host().scanAndAddFile (testplugins::sineSynthBundle().getFullPathName()));
            root().synthMode = SynthMode::RetunedMidi;
            root().loadedPlugin = testplugins::identifierIn (host().knownPlugins, testplugins::sineSynthBundle());
            ASSERT_TRUE (frametest::pumpUntil ([this] { return host().getInstance() != nullptr; }));

            // The load shows the editor itself; each test shows it as it needs.
            ASSERT_TRUE (frametest::runPostedMessages());
            main().showOverlay (nullptr);

            // What the plug-in asks for: the size of its editor as made, placed nowhere yet.
            std::unique_ptr<juce::AudioProcessorEditor> unplaced (host().getInstance()->createEditor());
            ASSERT_NE (unplaced, nullptr);
            requested = { unplaced->getWidth(), unplaced->getHeight() };
            ASSERT_GT (requested.x, 10);
            ASSERT_GT (requested.y, 10);
        }

        PluginHostProcessor& host() { return pluginHostOf (*processor); }

        /** The main window anew, on screen, at the interface scale. */
        void openWindowAt (int percent)
        {
            settings().setValue ("globalScale", percent);
            editor = nullptr;
            createEditor();
            editor->addToDesktop (0);
            editor->setVisible (true);
            ASSERT_TRUE (juce::approximatelyEqual (editor->getScale(), (float) percent / 100.0f));
        }

        /** The interface scale changed in the settings, as the settings menu does, while the
            window is open. */
        void changeScaleTo (int percent)
        {
            settings().setValue ("globalScale", percent);
            ASSERT_TRUE (frametest::pumpUntil ([&] { return juce::approximatelyEqual (editor->getScale(), (float) percent / 100.0f); }));
        }

        /** An area of a component in the physical pixels of the desktop window it lies in. */
        static juce::Rectangle<int> inWindowPixels (juce::Component& component, juce::Rectangle<int> area)
        {
            auto& window = *component.getTopLevelComponent();
            return (window.getLocalArea (&component, area).toFloat() * window.getDesktopScaleFactor()).toNearestInt();
        }

        static juce::String describe (const juce::Array<juce::Rectangle<int>>& windows)
        {
            juce::StringArray texts;
            for (const auto& w : windows)
                texts.add (w.toString());
            return "native windows: " + texts.joinIntoString ("; ");
        }

        /** The hosted editor is shown whole at the size it asked for, in a native window of
            that size; the frame is the editor's plus its border and title bar. */
        void expectShownWholeAtRequestedSize (juce::Component& hosted)
        {
            ASSERT_TRUE (frametest::pumpUntil ([&] { return hosted.isShowing(); }));
            auto& window = *hosted.getTopLevelComponent();
            const auto shown = inWindowPixels (hosted, hosted.getLocalBounds());
            EXPECT_EQ (shown.getWidth(), requested.x);
            EXPECT_EQ (shown.getHeight(), requested.y);
            EXPECT_TRUE ((window.getLocalBounds().toFloat() * window.getDesktopScaleFactor()).toNearestInt().contains (shown))
                << "cut off by its window";

            const auto native = shown.withSize (requested.x, requested.y);
            EXPECT_TRUE (frametest::pumpUntil ([&] { return nativewindows::isShownInside (window, native); }))
                << "expected " << native.toString() << ", " << describe (nativewindows::shownInside (window));
        }

        void expectFramedInTheMainWindow()
        {
            ASSERT_NE (overlay(), nullptr);
            EXPECT_EQ (window(), nullptr);
            expectShownWholeAtRequestedSize (*overlay()->editor);

            const auto frame = inWindowPixels (*overlay(), overlay()->paintContext.frameBounds);
            EXPECT_EQ (frame.getWidth(), requested.x + 2);
            EXPECT_EQ (frame.getHeight(), requested.y + 2 + Overlay::titleBarHeight);

            // The overlay darkens the whole window, and nothing beyond it.
            EXPECT_EQ (editor->getLocalArea (overlay(), overlay()->getLocalBounds()), editor->getLocalBounds());
        }

        void expectInItsOwnWindow()
        {
            ASSERT_NE (window(), nullptr);
            EXPECT_EQ (overlay(), nullptr);
            ASSERT_NE (window()->getContentComponent(), nullptr);
            expectShownWholeAtRequestedSize (*window()->getContentComponent());
        }

        juce::Point<int> requested;
    };
}

TEST_F (HostedEditorScaleTest, GetsThePixelSizeItAsksForAtEveryInterfaceScale)
{
    for (int percent : { 50, 75, 100, 150 })
    {
        SCOPED_TRACE (juce::String (percent) + " %");
        openWindowAt (percent);

        ASSERT_TRUE (show (Type::Overlay));
        expectFramedInTheMainWindow();

        ASSERT_TRUE (show (Type::Detached));
        expectInItsOwnWindow();
        window()->closeButtonPressed();
    }
}

TEST_F (HostedEditorScaleTest, IsLaidOutAgainAtOnceWhenTheScaleChangesWhileItIsOpen)
{
    openWindowAt (100);
    ASSERT_TRUE (show (Type::Overlay));

    for (int percent : { 50, 150, 75 })
    {
        SCOPED_TRACE (juce::String ("main window, now ") + juce::String (percent) + " %");
        changeScaleTo (percent);
        expectFramedInTheMainWindow();
    }

    ASSERT_TRUE (show (Type::Detached));

    for (int percent : { 125, 50, 100 })
    {
        SCOPED_TRACE (juce::String ("own window, now ") + juce::String (percent) + " %");
        changeScaleTo (percent);
        expectInItsOwnWindow();
    }

    window()->closeButtonPressed();
}

TEST_F (HostedEditorScaleTest, DISABLED_ChildLetsTheEditorOutgrowTheMainWindowAgainAndAgain)
{
    if (! childtest::isChild())
        GTEST_SKIP() << "started by HostedEditorOutgrowingTheWindow";

    // At 50 % the main component is twice the window's size: what counts is the window's.
    openWindowAt (50);

    // Each time anew: the editor that moves away is deleted while the window system may still
    // be telling it about its new size.
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (show (Type::Overlay));
        ASSERT_NE (overlay(), nullptr);

        // The plug-in's editor grows to a size that, framed, leaves less than 50 pixels free.
        overlay()->editor->setSize (editor->getWidth() - 40, editor->getHeight() - 60);

        // Its own window shows it anew, as the plug-in makes it.
        ASSERT_TRUE (frametest::pumpUntil ([this] { return window() != nullptr; }));
        expectInItsOwnWindow();
        window()->closeButtonPressed();
        ASSERT_TRUE (frametest::runPostedMessages());
    }
}

TEST (HostedEditorOutgrowingTheWindow, GoesToAWindowOfItsOwnWhereItsPixelsDoNotFitTheMainWindow)
{
    const auto outcome = childtest::run ("HostedEditorScaleTest.DISABLED_ChildLetsTheEditorOutgrowTheMainWindowAgainAndAgain");
    EXPECT_TRUE (outcome.passed()) << "exit code " << outcome.exitCode << ", signal " << outcome.signal << "\n"
                                   << outcome.output.getLastCharacters (3000);
}
