/*
 * Draws the editor in fixed states for each scale and writes each as a picture: the scale is set
 * and posted messages run, then tab and legend settings are changed on root and picture is called.
 * picture runs posted messages again before taking the snapshot, so the picture shows the settings
 * just made. A lattice point is held down across the first two lattice pictures and a key is held
 * across the table picture, so both views show a sounding pitch.
 */
#include "PlayingViewTest.h"

#include "app/ApplicationSettings.h"
#include "engine/MidiKeyboardInputState.h"
#include "ui/views/LatticeTab.h"
#include "ui/views/TableTab.h"

/*
    Renders the whole editor on the Lattice and the Table tab for a 5-limit and a 13-limit scale,
    with a note sounding, into pictures under the tests' build folder ("snapshots/views-*.png"),
    to be looked at after a change of either view.
*/

namespace
{
    class LatticeTableGallery : public viewtest::PlayingViewTest
    {
    protected:
        TabbedView& tabs() { return main().centre.tabbedView; }
        // A dynamic_cast to a reference throws std::bad_cast if the tab holds other content,
        // instead of giving null.
        LatticeTab& latticeTab() { return dynamic_cast<LatticeTab&> (*tabs().latticeTab->content); }
        TableTab& tableTab() { return dynamic_cast<TableTab&> (*tabs().tableTab->content); }

        void picture (const juce::String& name, float scale = 1.0f)
        {
            // If the posted messages do not finish, ASSERT_TRUE returns from the helper and no
            // picture is taken.
            ASSERT_TRUE (frametest::runPostedMessages()) << "the views are up to date";
            // The whole editor at the given scale; 2.0 gives a picture of twice the pixel size.
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
            EXPECT_TRUE (frametest::writeSnapshot (image, "views-" + name + ".png").existsAsFile());
        }
    };

    struct GalleryScale
    {
        const char* name;
        std::initializer_list<const char*> texts;
    };

    // The 13-limit list ends in "1200.0c", which has neither a slash nor digits alone and so gets
    // no lattice point.
    const GalleryScale scales[] = {
        { "5-limit", { "1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "9/5", "15/8" } },
        { "13-limit", { "1/1", "14/13", "13/12", "9/8", "7/6", "6/5", "5/4", "9/7", "4/3", "11/8", "7/5", "13/9",
                        "3/2", "14/9", "8/5", "13/8", "5/3", "27/16", "7/4", "16/9", "11/6", "15/8", "13/7", "1200.0c" } },
    };
}

TEST_F (LatticeTableGallery, LatticeAndTableTabsOfAFiveAndAThirteenLimitScale)
{
    createEditor();
    editor->setSize (1280, 760);
    root().scaleExpanded = true;

    for (const auto& scale : scales)
    {
        setScale (scale.texts);
        ASSERT_TRUE (frametest::runPostedMessages());

        root().latticeLegendExpanded = true;
        root().currentTab = 2;
        auto& view = *latticeTab().view;
        // The fifth point, or the last when fewer exist, is held during the two lattice pictures
        // and released after them.
        const auto& point = view.lattice.points[std::min<size_t> (4, view.lattice.points.size() - 1)];
        view.mouseDown (frametest::mouseEvent (view, point.position));
        picture (juce::String ("lattice-") + scale.name);
        picture (juce::String ("lattice-") + scale.name + "-2x", 2.0f);
        view.mouseUp (frametest::mouseEvent (view, point.position));

        root().latticeLegendExpanded = false;
        picture (juce::String ("lattice-") + scale.name + "-legend-collapsed");

        root().currentTab = 3;
        // Key 64 on channel 1 sounds while the table is drawn; row 72 is scrolled into view first.
        processor->midiKeyboardInputState->keyboardState.noteOn (1, 64, 1.0f);
        tableTab().table.scrollToEnsureRowIsOnscreen (72);
        picture (juce::String ("table-") + scale.name);
        processor->midiKeyboardInputState->keyboardState.noteOff (1, 64, 0.0f);
    }
}
