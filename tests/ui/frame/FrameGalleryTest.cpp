/*
 * Builds one Gallery component that holds the frame's own widgets, standard JUCE widgets, a dialog
 * overlay, two painted menus, a hosted editor's frame and the embedded SVG icons. It snapshots
 * that component, two alert windows and an open text slider, and writes each picture to the
 * snapshot folder. embeddedIcons gathers the icons both for the gallery's paint and for a separate
 * test that checks each one parses. The gallery test sets a CustomLookAndFeel as the default
 * before any component is built. It clears that default only after the inner scope has destroyed
 * them all, so no component outlives the look it draws with.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "FrameTestHelpers.h"
#include "ui/frame/CustomLookAndFeel.h"
#include "ui/frame/DeleteButton.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/Icons.h"
#include "ui/frame/MinimisedPanel.h"
#include "ui/frame/PopupButton.h"
#include "ui/frame/RoundedToggle.h"
#include "ui/frame/SettingsMenuLookAndFeel.h"
#include "ui/frame/TabButtonGroup.h"
#include "ui/frame/TextSlider.h"
#include "ui/frame/UIColours.h"

/*
    Renders the frame's widgets, a dialog, menus, alert windows and every icon into
    pictures under the tests' build folder ("snapshots/frame-*.png"), to be looked
    at after a change of the look.
*/

namespace
{
    // Walks BinaryData's resource list and keeps only names ending in "_svg", pairing each name
    // with what Icons::fromSVG returns. A null drawable is kept, so the parse test can report it
    // by name and paint can skip it.
    std::vector<std::pair<juce::String, std::unique_ptr<juce::Drawable>>> embeddedIcons()
    {
        std::vector<std::pair<juce::String, std::unique_ptr<juce::Drawable>>> icons;

        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            const juce::String name (BinaryData::namedResourceList[i]);

            if (! name.endsWith ("_svg"))
                continue;

            int size = 0;
            // getNamedResource writes the resource's byte count into size, which fromSVG needs
            // along with the data pointer.
            const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
            icons.emplace_back (name, Icons::fromSVG (data, size));
        }

        return icons;
    }

    class Gallery : public juce::Component
    {
    public:
        // Both panels take expanded, which is declared before them, so it is already bound to
        // expandedTree when they are built. Moving those members below the panels would hand them
        // an unconstructed value.
        Gallery()
            : leftPanel ("Browser", false, expanded, UIColours::toolPanelBackground),
              rightPanel ("Scale", true, expanded, UIColours::toolPanelBackground),
              tabs ({ "Public", "User" }, { juce::String::fromUTF8 (BinaryData::group_svg, BinaryData::group_svgSize),
                                             juce::String::fromUTF8 (BinaryData::user_svg, BinaryData::user_svgSize) }),
              modeToggle ("Auto", "Custom"),
              inputButton ("MIDI"), retunerButton ("MPE"),
              relative ("Relative intervals"), harmonics ("Harmonics"),
              textButton ("Force Snap"), lightButton ("Learn"), disabledButton ("Disabled")
        {
            // Writes false into the property that both panels observe through expanded, so they
            // are drawn in that state.
            expandedTree.setProperty ("expanded", false, nullptr);

            // The overlay is not in this list: it is added last so it lies in front of every other
            // child.
            for (auto* c : std::initializer_list<juce::Component*> { &leftPanel, &rightPanel, &deleteButton, &tabs,
                                                                     &modeToggle, &inputButton, &retunerButton, &relative,
                                                                     &harmonics, &textButton, &lightButton, &textSlider,
                                                                     &disabledButton, &comboBox, &textEditor, &slider, &label })
                addAndMakeVisible (c);

            // Standard JUCE widgets as the look draws them.
            disabledButton.setEnabled (false);
            // Item IDs start at 1 because a ComboBox uses ID 0 for no selection.
            comboBox.addItemList ({ "Equal temperament", "Just intonation" }, 1);
            comboBox.setSelectedId (1, juce::dontSendNotification);
            textEditor.setText ("Pelog 7 (gamelan)", false);
            slider.setSliderStyle (juce::Slider::LinearHorizontal);
            slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 22);
            slider.setRange (0.0, 127.0, 1.0);
            slider.setValue (64.0, juce::dontSendNotification);
            label.setText ("Root frequency", juce::dontSendNotification);

            // The state is set silently, then clicked() is called directly, so the button's own
            // click handling runs for the on state without a mouse event.
            retunerButton.setToggleState (true, juce::dontSendNotification);
            retunerButton.clicked();
            relative.setToggleState (true, juce::dontSendNotification);
            lightButton.getProperties().set ("Font", "light");
            // Interval 0 makes the range continuous. The value is set without notification, so
            // updateText is called to refresh the shown text, which should read 440 with two
            // decimals.
            textSlider.slider.setRange (20.0, 20000.0, 0.0);
            textSlider.slider.setNumDecimalPlacesToDisplay (2);
            textSlider.slider.setValue (440.0, juce::dontSendNotification);
            textSlider.updateText();
            textSlider.setColour (juce::Label::backgroundColourId, UIColours::popupBackground);
            textSlider.setJustificationType (juce::Justification::centred);

            // The Overlay takes ownership of the dialog. The dialog keeps its 300 by 150 size
            // inside the overlay's larger 560 by 300 area set in resized.
            auto dialog = std::make_unique<Dialog> ("Save Tuning As", "Save", "Cancel");
            dialog->setSize (300, 150);
            overlay = std::make_unique<Dialog::Overlay> (std::move (dialog));
            addAndMakeVisible (*overlay);

            // This must come after the overlay exists, because setSize calls resized, which
            // dereferences overlay.
            setSize (900, 690);
        }

        // The upper widgets sit between y 10 and 310, the menus and editor frame at 330 to 460,
        // and the icons from 475. The standard widgets share the bottom row at y 650. The test
        // samples pixel (895, 685): it lies right of the label, which ends at x 890, and below the
        // row, which ends at 676, so it must show plain background.
        void resized() override
        {
            leftPanel.setBounds (10, 10, 30, 300);
            rightPanel.setBounds (50, 10, 30, 300);
            deleteButton.setBounds (100, 10, 20, 20);
            tabs.setBounds (100, 40, 200, 28);
            modeToggle.setBounds (100, 80, 120, 24);
            inputButton.setBounds (100, 115, 60, 22);
            retunerButton.setBounds (170, 115, 102, 22);
            relative.setBounds (100, 150, 160, 20);
            harmonics.setBounds (100, 175, 160, 20);
            textButton.setBounds (100, 205, 90, 28);
            lightButton.setBounds (200, 205, 90, 28);
            textSlider.setBounds (100, 245, 80, 22);
            overlay->setBounds (320, 10, 560, 300);

            disabledButton.setBounds (10, 650, 90, 28);
            comboBox.setBounds (110, 650, 170, 26);
            textEditor.setBounds (290, 650, 170, 26);
            slider.setBounds (470, 650, 250, 26);
            label.setBounds (730, 650, 160, 26);
        }

        // Painted beneath the child components, so these drawings sit only where no child covers
        // them.
        void paint (juce::Graphics& g) override
        {
            g.fillAll (UIColours::mainBackground);

            // Menus: a plain popup menu and the settings menu.
            paintMenu (g, plainLook, { 10, 330, 180, 130 });
            paintMenu (g, settingsLook, { 200, 330, 180, 130 });

            // A hosted editor's frame, as the detached window draws it.
            CustomLookAndFeel::EditorWrapperPaintContext context;
            context.titleText = "Instrument";
            context.frameBounds = { 400, 330, 220, 130 };
            context.titleBarBounds = { 400, 330, 220, 26 };
            context.drawLogo = true;
            CustomLookAndFeel::paintEditorWrapper (g, context);

            // Every embedded icon, enlarged in the upper rows and at its own size below.
            int index = 0;
            // index counts only the drawn icons, 18 to a row with a 48-pixel pitch. For example,
            // index 20 gives x = 10 + 2 × 48 = 106 and row 1: it is drawn enlarged at y 523 and at
            // its own size at y 604.
            for (auto& [name, icon] : icons)
            {
                if (icon == nullptr)
                    continue;

                const auto x = (float) (10 + (index % 18) * 48);
                const auto row = (float) (index / 18);
                icon->drawWithin (g, { x, 475.0f + row * 48.0f, 40.0f, 40.0f }, juce::RectanglePlacement::centred, 1.0f);
                icon->drawAt (g, x, 580.0f + row * 24.0f, 1.0f);
                ++index;
            }
        }

        // ScopedSaveState restores the origin when it goes out of scope, so the second menu's
        // offset does not add to the first.
        void paintMenu (juce::Graphics& g, CustomLookAndFeel& look, juce::Rectangle<int> area)
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (area.getPosition());
            look.drawPopupMenuBackgroundWithOptions (g, area.getWidth(), area.getHeight(), juce::PopupMenu::Options());

            // The empty entry becomes a 10-pixel separator and each other item is 24 high. The
            // total is 5 + 4 × 24 + 10 = 111, which fits the 130-pixel area.
            const char* items[] = { "Save Preset", "Load Preset", "", "Keyboard Size", "Interface Scaling" };
            int y = 5;
            for (int i = 0; i < 5; ++i)
            {
                const bool separator = juce::String (items[i]).isEmpty();
                const int h = separator ? 10 : 24;
                // The flags, in order, are: separator, active (all but "Load Preset"), highlighted
                // (the first item), ticked (the last item) and has a submenu ("Keyboard Size").
                // Only the first item shows a shortcut.
                look.drawPopupMenuItem (g, { 0, y, area.getWidth(), h }, separator, i != 1, i == 0, i == 4, i == 3,
                                        items[i], i == 0 ? "Ctrl+S" : "", nullptr, nullptr);
                y += h;
            }
        }

        // Members are built in this order, so expandedTree and expanded must stay ahead of the
        // panels that use them.
        juce::ValueTree expandedTree { "Data" };
        TypedValue<bool> expanded { expandedTree, "expanded", nullptr, false };
        CustomLookAndFeel plainLook;
        SettingsMenuLookAndFeel settingsLook;
        MinimisedPanel leftPanel, rightPanel;
        DeleteButton deleteButton;
        TabButtonGroup tabs;
        RoundedToggle modeToggle;
        PopupButton inputButton, retunerButton;
        juce::ToggleButton relative, harmonics;
        juce::TextButton textButton, lightButton, disabledButton;
        TextSlider textSlider;
        juce::ComboBox comboBox;
        juce::TextEditor textEditor;
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<Dialog::Overlay> overlay;
        // Loaded once when the gallery is constructed and kept for every paint.
        std::vector<std::pair<juce::String, std::unique_ptr<juce::Drawable>>> icons = embeddedIcons();
    };
}

namespace
{
    /** A text slider being edited inside an editor, with its pop-up slider under it. */
    juce::Image openTextSlider()
    {
        frametest::SilentProcessor processor;
        // The editor is declared before textSlider, so the slider is destroyed first and leaves
        // the editor while it still exists.
        frametest::HostEditor editor (processor);
        editor.setSize (320, 120);
        TextSlider textSlider;
        editor.addAndMakeVisible (textSlider);
        textSlider.setBounds (130, 20, 60, 22);
        textSlider.setJustificationType (juce::Justification::centred);
        textSlider.slider.setRange (0.0, 127.0, 1.0);
        textSlider.slider.setValue (60.0, juce::dontSendNotification);
        textSlider.updateText();
        // Opening the editor is expected to create textSlider.popup inside the host editor, which
        // is why the slider sits in a top-level editor here.
        textSlider.showEditor();

        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (UIColours::mainBackground);
            editor.paintEntireComponent (g, false);
        }

        EXPECT_NE (textSlider.popup, nullptr);
        // Closes the editor before returning, so the popup is gone before the slider and editor
        // are destroyed.
        textSlider.hideEditor (true);
        return image;
    }
}

TEST (FrameIcons, EveryEmbeddedIconParsesIntoADrawable)
{
    const auto icons = embeddedIcons();
    // A lower bound, so adding icons keeps the test passing while losing them makes it fail.
    ASSERT_GE (icons.size(), 17u);

    for (const auto& [name, icon] : icons)
    {
        // Names the resource in any failure below.
        SCOPED_TRACE (name);
        ASSERT_NE (icon, nullptr);
        EXPECT_FALSE (icon->getDrawableBounds().isEmpty());
    }
}

TEST (FrameGallery, EverythingDrawsInTheProgramsLook)
{
    CustomLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    {
        Gallery gallery;
        const auto image = frametest::snapshot (gallery);
        ASSERT_TRUE (image.isValid());
        // The bottom-right corner lies outside every child (see resized), so it should show only
        // the gallery's background fill.
        EXPECT_TRUE (frametest::near (image.getPixelAt (895, 685), UIColours::mainBackground));

        // The arguments are title, message, up to three button texts, icon type, button count and
        // associated component. This alert has two buttons and the warning below has one. The
        // unique_ptr owns each window.
        std::unique_ptr<juce::AlertWindow> alert (look.createAlertWindow ("Scan for plug-ins", "Scanning may take a while. Scan the folder now?",
                                                                          "Scan", "Cancel", {}, juce::MessageBoxIconType::QuestionIcon, 2, nullptr));
        const auto alertImage = frametest::snapshot (*alert);
        ASSERT_TRUE (alertImage.isValid());

        std::unique_ptr<juce::AlertWindow> warning (look.createAlertWindow ("Error whilst loading", "Couldn't read from the specified file!",
                                                                            "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr));
        const auto warningImage = frametest::snapshot (*warning);

        // openTextSlider runs here, while the default look is still set.
        for (const auto& [name, picture] : { std::pair (juce::String ("frame-gallery.png"), image),
                                             std::pair (juce::String ("frame-alert.png"), alertImage),
                                             std::pair (juce::String ("frame-alert-warning.png"), warningImage),
                                             std::pair (juce::String ("frame-text-slider.png"), openTextSlider()) })
        {
            SCOPED_TRACE (name);
            EXPECT_TRUE (frametest::writeSnapshot (picture, name).existsAsFile());
        }
    }

    // Cleared only after the inner scope has destroyed every component that used the look.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
