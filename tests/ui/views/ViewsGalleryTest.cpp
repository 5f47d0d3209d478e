#include "ui/views/ScaleEditorTestFixture.h"

#include "ui/views/EqualTemperamentDialog.h"
#include "ui/views/LatticeTab.h"
#include "ui/views/MetaDataDialog.h"

/*
    Renders the views at the program's default window size with both side panels open, at the
    interface scales 100, 125 and 150 %, into pictures under the tests' build folder
    ("snapshots/views-gallery-*.png"), to be looked at after a change of their layout: the
    Mapping tab (also while learning), the Lattice tab with its legend, the browser's rows and
    the dialogs with single-line fields. Checks what a picture can be asked directly as well.
*/

namespace
{
    class ViewsGalleryTest : public scaletest::ScaleEditorTest
    {
    protected:
        void SetUp() override
        {
            ScaleEditorTest::SetUp();
            root().browserExpanded = true;
            root().scaleExpanded = true;
            createEditor();
            editor->setSize (1100, 600);
        }

        void render (juce::Component& component, const juce::String& name)
        {
            ASSERT_TRUE (frametest::runPostedMessages());

            for (const int percent : { 100, 125, 150 })
            {
                const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, (float) percent / 100.0f);
                ASSERT_TRUE (image.isValid());
                EXPECT_TRUE (frametest::writeSnapshot (image, "views-gallery-" + name + "-" + juce::String (percent) + ".png").existsAsFile());
            }
        }

        /** How wide a label's text is drawn in its own font. */
        static int textWidth (const juce::Label& label)
        {
            return juce::roundToInt (label.getFont().getStringWidthFloat (label.getText()));
        }
    };

    const juce::StringArray twelve { "1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "9/5", "15/8" };
}

TEST_F (ViewsGalleryTest, MappingTabTilesLeaveEveryTextWhole)
{
    setPitches (twelve);
    root().currentTab = 4;
    ASSERT_TRUE (frametest::runPostedMessages());
    auto& tab = mappingTab();
    render (main(), "mapping");

    for (const bool learning : { false, true })
    {
        tuning().rootNoteLearning.setValue (learning, nullptr);
        tuning().rootFreqLearning.setValue (learning, nullptr);
        ASSERT_TRUE (frametest::runPostedMessages());

        if (learning)
            render (main(), "mapping-learning");

        // Each title ends before its "Learn" button, and the hint shows whole.
        for (auto* setting : { static_cast<MappingTab::Setting*> (&tab.rootNoteSetting), static_cast<MappingTab::Setting*> (&tab.rootFrequencySetting) })
        {
            auto& button = setting == &tab.rootNoteSetting ? tab.rootNoteSetting.learnButton : tab.rootFrequencySetting.learnButton;
            auto& hint = setting == &tab.rootNoteSetting ? tab.rootNoteSetting.learnHint : tab.rootFrequencySetting.learnHint;
            SCOPED_TRACE (setting->titleLabel.getText() + (learning ? " learning" : ""));

            EXPECT_LE (setting->titleLabel.getX() + textWidth (setting->titleLabel) + 4, button.getX());
            EXPECT_LE (textWidth (hint), hint.getWidth() - hint.getBorderSize().getLeftAndRight());
        }
    }
}

TEST_F (ViewsGalleryTest, LatticeTabWithItsLegend)
{
    setPitches ({ "1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "9/5", "15/8" });
    root().latticeLegendExpanded = true;
    root().currentTab = 2;
    ASSERT_TRUE (frametest::runPostedMessages());
    render (main(), "lattice-duodene");

    setPitches ({ "1/1", "6/5", "5/4", "4/3", "3/2", "8/5", "5/3" });
    ASSERT_TRUE (frametest::runPostedMessages());
    render (main(), "lattice-diamond");
}

TEST_F (ViewsGalleryTest, BrowserRowWithItsX)
{
    auto& browser = main().centre.browser;
    TuningData scale (juce::ValueTree (IDs::Tuning), nullptr);
    const auto id = processor->userDatabase.addScale (scale, "A title long enough to reach the X", "Long", "", "", false);
    ASSERT_TRUE (id.has_value());
    root().visibleDatabase.setValue (DatabaseType::User, nullptr);
    browser.updateListBoxContent();

    auto* row = dynamic_cast<BrowserItem*> (browser.listBox.getComponentForRowNumber (0));
    ASSERT_NE (row, nullptr);
    row->mouseEnter (frametest::mouseEvent (*row, { 20, 5 }));
    render (browser, "browser-hover");
}

TEST_F (ViewsGalleryTest, SingleLineFieldsCentreTheirText)
{
    EqualTemperamentDialog equal;
    MetaDataDialog saveAs ({ "A title", "Short", "Some words" }, "Save As");

    for (auto* field : { &equal.divisionsEditor, &equal.octaveEditor, &saveAs.titleEditor, &saveAs.shortTitleEditor })
    {
        // The text's line sits in the middle of the field, as in the other fields of the program.
        const auto free = (float) field->getHeight() - field->getFont().getHeight();
        const auto top = (float) (field->getTopIndent() + field->getBorder().getTop());
        EXPECT_NEAR (top, free / 2.0f, 1.0f) << field->getText();
    }

    render (equal, "equal-temperament");
    render (saveAs, "save-as");
}

TEST_F (ViewsGalleryTest, LargeKeyboardAtEveryInterfaceScale)
{
    // The whole window as a 2000 x 1300 screen shows it, opened at its default size: the
    // window grows for the large keyboard and the views keep their size above it.
    const auto screen = editortest::ScopedDisplays::makeDisplay ({ 0, 0, 2000, 1300 }, { 0, 0, 2000, 1300 });
    editortest::ScopedDisplays displays (juce::Array<juce::Displays::Display> { screen });
    setPitches (twelve);
    root().currentTuning->scale.title = "Duodene";

    for (const int percent : { 100, 125, 150 })
    {
        SCOPED_TRACE (percent);
        settings().setValue (ApplicationSettings::globalScaleKey, percent);
        editor = nullptr;
        root().windowSize = juce::Point<int> (1100, 600);
        createEditor();
        root().midiKeyboardSize = 3;

        for (const auto& [tab, name] : { std::pair { 0, "info" }, { 1, "graph" }, { 3, "table" }, { 4, "mapping" } })
        {
            root().currentTab = tab;
            ASSERT_TRUE (frametest::runPostedMessages());
            const auto image = frametest::snapshot (*editor);
            EXPECT_TRUE (frametest::writeSnapshot (image, "views-gallery-large-keyboard-" + juce::String (name) + "-"
                                                              + juce::String (percent) + ".png").existsAsFile());
        }

        EXPECT_EQ (main().footer.getHeight(), 240);
        EXPECT_GE (main().centre.getHeight(), PluginEditor::minimumCentreHeight);
    }
}
