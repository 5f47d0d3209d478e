/*
 * Tests the standalone window that wraps the plugin holder. The window shows the processor's
 * editor, or JUCE's generic editor, inside a content component. When the processor has an audio
 * input and input is muted, a 30-pixel notification bar sits above the editor. The window opens at
 * the saved position or centred on the primary display, writes its position back when destroyed,
 * and carries an Options button and menu. Each test builds the window through makeWindow, which
 * hands the holder a processor factory and fake MIDI inputs over the fixture's in-memory settings.
 */
#include "app/KelvaraStandaloneFilterWindow.h"
#include "app/StandaloneSettings.h"
#include "StandaloneTestDoubles.h"
#include "ui/frame/FrameTestHelpers.h"

#include <gtest/gtest.h>

using namespace standalone_test;

namespace
{
    // Reports no editor, so the window has to fall back on juce::GenericAudioProcessorEditor, as
    // ProcessorWithoutEditorGetsTheGenericOne checks.
    class EditorlessProcessor : public RecordingProcessor
    {
    public:
        bool hasEditor() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    };

    // An editor the user may resize between 300 x 200 and 800 x 600.
    class LimitedEditor : public FixedEditor
    {
    public:
        explicit LimitedEditor (juce::AudioProcessor& p) : FixedEditor (p)
        {
            // The first argument lets the window resize the editor; the second leaves out the
            // editor's own corner resizer.
            setResizable (true, false);
            // Minimum 300 x 200 and maximum 800 x 600; WindowSizesStayWithinTheEditorsLimits
            // expects exactly these numbers plus the window border.
            setResizeLimits (300, 200, 800, 600);
        }
    };

    class ResizableProcessor : public RecordingProcessor
    {
    public:
        // Every editor this processor creates carries the resize limits, so the window's
        // constraints come from the editor.
        juce::AudioProcessorEditor* createEditor() override { return new LimitedEditor (*this); }
    };

    class KelvaraStandaloneFilterWindowTest : public ::testing::Test
    {
    protected:
        // Destroys the window first, so its closing write of the position reaches settings while
        // the temporary home and the wrapper-type restorer are still in place.
        void TearDown() override { window = nullptr; }

        // With no factory given, the window gets a plain RecordingProcessor, which
        // ShowsTheProcessorsEditorUnderTheTitle treats as having no audio input. No device manager
        // preparation is passed, so the holder gets no fake audio device here.
        void makeWindow (std::function<std::unique_ptr<juce::AudioProcessor>()> createProcessor = {})
        {
            KelvaraStandalonePluginHolder::Services services;
            services.createProcessor = createProcessor ? std::move (createProcessor)
                                                       : [] { return std::make_unique<RecordingProcessor>(); };
            services.createMidiInputs = [] (juce::AudioDeviceManager&) { return std::make_unique<FakeMidiInputs>(); };

            window = std::make_unique<KelvaraStandaloneFilterWindow> ("Kelvara Studio", juce::Colours::black, &settings,
                                                                      std::move (services));
        }

        // Returns an empty rectangle when there is no primary display, which is why the tests
        // using it assert that the area is not empty.
        static juce::Rectangle<int> primaryUserArea()
        {
            const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
            return primary != nullptr ? primary->userArea : juce::Rectangle<int>();
        }

        juce::AudioProcessorEditor* editor() const
        {
            // Returns null while the content component has no children. Otherwise it returns the
            // first editor found among those children.
            return window->getContentComponent()->getChildren().isEmpty()
                       ? nullptr
                       : dynamic_cast<juce::AudioProcessorEditor*> (findEditor (*window->getContentComponent()));
        }

        static juce::Component* findEditor (juce::Component& content)
        {
            // Looks only at direct children, so the editor must sit directly in the content
            // component and not deeper, for example not under the notification bar.
            for (auto* child : content.getChildren())
                if (dynamic_cast<juce::AudioProcessorEditor*> (child) != nullptr)
                    return child;

            return nullptr;
        }

        ScopedWrapperTypeRestorer wrapperTypeRestorer;
        ScopedTemporaryHome home;
        juce::PropertySet settings;
        std::unique_ptr<KelvaraStandaloneFilterWindow> window;
    };
}

TEST_F (KelvaraStandaloneFilterWindowTest, ShowsTheProcessorsEditorUnderTheTitle)
{
    makeWindow();

    EXPECT_EQ (window->getName(), "Kelvara Studio");
    ASSERT_NE (editor(), nullptr);
    EXPECT_NE (dynamic_cast<FixedEditor*> (editor()), nullptr);
    // The editor sits at the top-left corner of the content with its own 400 x 300 size, and the
    // content is exactly that size.
    EXPECT_EQ (editor()->getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (window->getContentComponent()->getBounds().withZeroOrigin(), juce::Rectangle<int> (400, 300))
        << "no notification bar for a processor without audio input";
    EXPECT_EQ (window->getAudioProcessor()->getActiveEditor(), editor());
}

TEST_F (KelvaraStandaloneFilterWindowTest, ProcessorWithoutEditorGetsTheGenericOne)
{
    makeWindow ([] { return std::make_unique<EditorlessProcessor>(); });

    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor()), nullptr);
}

TEST_F (KelvaraStandaloneFilterWindowTest, NotificationBarFollowsInputMutingWhenFeedbackIsPossible)
{
    // A stereo input makes feedback possible, and a first start mutes input, so the bar shows from
    // the beginning.
    makeWindow ([] { return std::make_unique<RecordingProcessor> (RecordingProcessor::Input::stereo); });
    auto* content = window->getContentComponent();
    auto& muted = window->pluginHolder->getMuteInputValue();

    ASSERT_TRUE ((bool) muted.getValue());
    // 300 for the editor plus 30 for the notification bar; the editor moves down by the bar's
    // height.
    EXPECT_EQ (content->getHeight(), 330);
    EXPECT_EQ (editor()->getY(), 30);

    // Value listeners hear of changes on the message loop.
    muted = false;
    EXPECT_TRUE (frametest::pumpUntil ([&] { return content->getHeight() == 300; }));
    EXPECT_EQ (editor()->getY(), 0);

    muted = true;
    EXPECT_TRUE (frametest::pumpUntil ([&] { return content->getHeight() == 330; }));
    EXPECT_EQ (editor()->getY(), 30);
}

//==============================================================================
TEST_F (KelvaraStandaloneFilterWindowTest, FirstStartCentresTheWindowOnThePrimaryDisplay)
{
    makeWindow();
    const auto user = primaryUserArea();
    ASSERT_FALSE (user.isEmpty());

    // A tolerance of one pixel allows for rounding when the window is centred on an odd-sized
    // area.
    EXPECT_NEAR (window->getBounds().getCentreX(), user.getCentreX(), 1);
    EXPECT_NEAR (window->getBounds().getCentreY(), user.getCentreY(), 1);
}

TEST_F (KelvaraStandaloneFilterWindowTest, ReopensWhereItWasClosed)
{
    const auto user = primaryUserArea();
    // Offsets from the user area keep the saved point on a real display on any machine.
    settings.setValue (StandaloneSettings::windowXKey, user.getX() + 10);
    settings.setValue (StandaloneSettings::windowYKey, user.getY() + 20);

    makeWindow();
    EXPECT_EQ (window->getPosition(), user.getTopLeft() + juce::Point<int> (10, 20));

    window->setTopLeftPosition (user.getTopLeft() + juce::Point<int> (30, 40));
    // Destroying the window writes its current top-left to the two keys; that write is what the
    // test checks next.
    window = nullptr;

    EXPECT_EQ (settings.getIntValue (StandaloneSettings::windowXKey), user.getX() + 30);
    EXPECT_EQ (settings.getIntValue (StandaloneSettings::windowYKey), user.getY() + 40);
}

TEST_F (KelvaraStandaloneFilterWindowTest, SavedPositionsOffEveryDisplayArePulledOntoOne)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    ASSERT_FALSE (displays.isEmpty());
    // Positions saved off every display are expected to land on the last listed display, so its
    // user area is the reference.
    const auto lastUserArea = displays.getLast().userArea;

    // The third point lies just under the largest int, so adding the window width to it goes past
    // the int range.
    for (const auto& saved : { juce::Point<int> (100000, 100000), juce::Point<int> (-100000, -5000), juce::Point<int> (2147483000, 0) })
    {
        SCOPED_TRACE (saved.toString());
        settings.setValue (StandaloneSettings::windowXKey, saved.x);
        settings.setValue (StandaloneSettings::windowYKey, saved.y);

        makeWindow();
        const auto bounds = window->getBounds();

        EXPECT_TRUE (lastUserArea.contains (bounds.getTopLeft())) << bounds.toString();
        // The window either fits inside the area or, when it is bigger than the area, is pinned to
        // the area's left and top edges.
        EXPECT_TRUE (bounds.getRight() <= lastUserArea.getRight() || bounds.getX() == lastUserArea.getX());
        EXPECT_TRUE (bounds.getBottom() <= lastUserArea.getBottom() || bounds.getY() == lastUserArea.getY());
    }
}

//==============================================================================
TEST_F (KelvaraStandaloneFilterWindowTest, OptionsButtonSitsInTheTitleBar)
{
    makeWindow();
    const auto& button = window->getOptionsButton();

    ASSERT_FALSE (window->isUsingNativeTitleBar());
    EXPECT_EQ (button.getButtonText(), "Options");
    EXPECT_TRUE (button.isVisible());
    // The button is 8 pixels in and 6 down, 60 wide, and 8 pixels shorter than the title bar.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (8, 6, 60, window->getTitleBarHeight() - 8));
}

TEST_F (KelvaraStandaloneFilterWindowTest, OptionsButtonStaysReachableUnderANativeTitleBar)
{
    makeWindow();
    // With a native title bar the JUCE title bar is gone, so the button has to move into a strip
    // above the content.
    window->setUsingNativeTitleBar (true);

    const auto& button = window->getOptionsButton();
    const auto contentTop = window->getContentComponent()->getY();

    EXPECT_TRUE (button.isVisible());
    EXPECT_GE (button.getHeight(), 16);
    EXPECT_GE (button.getY(), 0);
    EXPECT_LE (button.getBottom(), contentTop) << "the button must not cover the editor";

    window->setUsingNativeTitleBar (false);
    // Switching back puts the button into the JUCE title bar again at the same bounds as before.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (8, 6, 60, window->getTitleBarHeight() - 8));
}

TEST_F (KelvaraStandaloneFilterWindowTest, ResetToDefaultStateStartsAFreshProcessorAndForgetsTheSavedState)
{
    settings.setValue (StandaloneSettings::filterStateKey,
                       StandaloneSettings::encodeState (RecordingProcessor::makeState ("saved")));
    makeWindow();

    auto* before = dynamic_cast<RecordingProcessor*> (window->getAudioProcessor());
    ASSERT_NE (before, nullptr);
    ASSERT_EQ (before->marker, "saved");

    // Menu result 4 is the reset item. It swaps in a new processor, removes the stored state, and
    // points both the editor and the player at the new processor.
    KelvaraStandaloneFilterWindow::menuCallback (4, window.get());

    auto* after = dynamic_cast<RecordingProcessor*> (window->getAudioProcessor());
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->marker, "initial");
    EXPECT_FALSE (settings.containsKey (StandaloneSettings::filterStateKey));
    ASSERT_NE (editor(), nullptr);
    EXPECT_EQ (&editor()->processor, after);
    EXPECT_EQ (window->pluginHolder->player.getCurrentProcessor(), after);

    // The next save stores the new state.
    window->pluginHolder->savePluginState();
    // The stored text is the Base64 form of the processor's state blob.
    EXPECT_EQ (settings.getValue (StandaloneSettings::filterStateKey),
               RecordingProcessor::makeState ("initial").toBase64Encoding());
}

TEST_F (KelvaraStandaloneFilterWindowTest, MenuCallbackIgnoresNoChoiceAndAVanishedWindow)
{
    makeWindow();
    auto* processor = window->getAudioProcessor();

    // Result 0 is a menu dismissed without a choice. A null window is one that was closed before
    // the asynchronous callback ran. Neither case changes the processor.
    KelvaraStandaloneFilterWindow::menuCallback (0, window.get());
    KelvaraStandaloneFilterWindow::menuCallback (4, nullptr);

    EXPECT_EQ (window->getAudioProcessor(), processor);
}

TEST_F (KelvaraStandaloneFilterWindowTest, OptionsButtonOpensTheMenu)
{
    makeWindow();
    window->setVisible (true);

    // A popup menu is a separate desktop window, so the count of desktop components rises by one
    // while the menu is open.
    const auto before = juce::Desktop::getInstance().getNumComponents();
    window->getOptionsButton().triggerClick();

    // The menu opens asynchronously.
    EXPECT_TRUE (frametest::pumpUntil ([&] { return juce::Desktop::getInstance().getNumComponents() > before; }))
        << "a popup menu window appeared";
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_TRUE (frametest::pumpUntil ([&] { return juce::Desktop::getInstance().getNumComponents() <= before; }));
}

TEST_F (KelvaraStandaloneFilterWindowTest, WindowSizesStayWithinTheEditorsLimits)
{
    makeWindow ([] { return std::make_unique<ResizableProcessor>(); });
    ASSERT_TRUE (window->isResizable());

    const auto border = window->getContentComponentBorder();
    const auto origin = window->getPosition();

    // 50 x 50 is clamped up to the editor's 300 x 200 minimum plus the border, and 5000 x 5000 is
    // clamped down to 800 x 600. In both cases the window keeps its top-left position.
    window->setBoundsConstrained ({ origin.x, origin.y, 50, 50 });
    EXPECT_EQ (window->getWidth(), 300 + border.getLeftAndRight());
    EXPECT_EQ (window->getHeight(), 200 + border.getTopAndBottom());
    EXPECT_EQ (editor()->getBounds().getWidth(), 300);
    EXPECT_EQ (editor()->getBounds().getHeight(), 200);

    window->setBoundsConstrained ({ origin.x, origin.y, 5000, 5000 });
    EXPECT_EQ (window->getWidth(), 800 + border.getLeftAndRight());
    EXPECT_EQ (window->getHeight(), 600 + border.getTopAndBottom());
    EXPECT_EQ (window->getPosition(), origin);
}
