/*
 * Checks the menu bar's instrument control against the processor's tree. Each test builds the
 * editor through the fixture and reads the plug-in menu into flat entries, each with its text, id,
 * enabled and ticked flags and the submenu that holds it. It then runs a fixed item's action, or
 * hands an item's id to handleMenuResult, and checks the tree, the name button, the eye and the
 * menu as built again. Known plug-ins are either made-up descriptions at paths that hold nothing
 * or test plug-ins scanned from disk. The last test builds the MIDI effect edition on its own and
 * finds no control in its menu bar.
 */
#include "../ui/frame/EditorTestFixture.h"
#include "../ui/frame/FrameTestHelpers.h"

#include "instrument/MidiEffectPluginHost.h"
#include "instrument/PluginHostEditor.h"
#include "instrument/PluginHostProcessor.h"
#include "instrument/PluginManagerOverlay.h"
#include "instrument/SynthProcessor.h"
#include "support/ScopedEdition.h"
#include "support/TestPlugins.h"
#include "support/StudioEdition.h"

#include <list>

/*  The instrument control of the menu bar: the name button's text and the eye follow the tree,
    the plug-in menu's items, ticks and ids, and the choices written through the undo manager. */
using namespace editortest;

namespace
{
    // The ids of later types count up from this one in the order of the known list, which is how
    // the tests below work them out from an index.
    constexpr int firstPluginId = 843383796;   // JUCE's id of the first known plug-in in a menu

    // Describes a VST3 instrument well enough for the menu to list it; nothing is ever scanned
    // from its path.
    juce::PluginDescription makeType (const juce::String& name, const juce::String& category, int uid)
    {
        juce::PluginDescription type;
        // The name and the descriptive name share one value, as do the two ids, so whichever field
        // the menu reads gives the same result.
        type.name = type.descriptiveName = name;
        type.pluginFormatName = "VST3";
        type.category = category;
        type.fileOrIdentifier = "/nowhere/" + name + ".vst3";
        type.uniqueId = type.deprecatedUid = uid;
        type.isInstrument = true;
        return type;
    }

    // One item of the plug-in menu, flattened. A submenu header is an entry of its own, and
    // subMenu holds the text of the header directly above the item.
    struct MenuEntry
    {
        juce::String text;
        int id;
        bool enabled, ticked;
        juce::String subMenu;   // "" for the top level
    };

    // Walks the menu depth first and leaves out separators. A header is appended before its items,
    // and the header's text is passed down as their subMenu, so an item under "Synth" records
    // "Synth" and an item nested deeper records only its direct parent.
    void collect (const juce::PopupMenu& menu, const juce::String& subMenu, std::vector<MenuEntry>& entries)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.subMenu != nullptr)
            {
                entries.push_back ({ item.text, item.itemID, item.isEnabled, item.isTicked, subMenu });
                collect (*item.subMenu, item.text, entries);
            }
            else if (! item.isSeparator)
                entries.push_back ({ item.text, item.itemID, item.isEnabled, item.isTicked, subMenu });
        }
    }

    // Builds on EditorTest's processor and editor. SetUp swaps the host's load error report for a
    // list of titles, so a failed load is recorded in errors.
    class PluginHostEditorTest : public EditorTest
    {
    protected:
        void SetUp() override
        {
            EditorTest::SetUp();
            host().showLoadError = [this] (const juce::String& title, const juce::String&) { errors.add (title); };
            createEditor();
            // Every test here needs the control; in an edition that has none, the pointer is null,
            // as the last test shows.
            ASSERT_NE (chooser(), nullptr);
        }

        PluginHostProcessor& host() { return pluginHostOf (*processor); }
        // Null when the menu bar holds no control, or holds one of another type.
        PluginHostEditor* chooser() { return dynamic_cast<PluginHostEditor*> (main().menuBar.pluginHostEditor.get()); }

        std::vector<MenuEntry> menuEntries()
        {
            std::vector<MenuEntry> entries;
            // The menu is built from the known types as they are at this call, so a type added
            // later only shows in a menu built after it.
            collect (chooser()->createPluginMenu (host().knownPlugins.getTypes()), {}, entries);
            return entries;
        }

        /** The entry of that text in the menu as it is now; it stays valid for the whole test,
            also when the menu is asked for again. */
        const MenuEntry* entry (const juce::String& text)
        {
            // Each call keeps its own snapshot in menusSeen and returns a pointer into it, so a
            // pointer from an earlier call keeps showing the menu as it was at that call.
            const auto& entries = menusSeen.emplace_back (menuEntries());
            for (auto& e : entries)
                if (e.text == text)
                    return &e;
            return nullptr;
        }

        /** Runs a fixed item's action, as the menu does when it is chosen. */
        void choose (const juce::String& text)
        {
            // Only items that carry an action are run; headers and items that answer through their
            // id are passed over, and if two items share the text, both run.
            auto menu = chooser()->createPluginMenu (host().knownPlugins.getTypes());
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (it.getItem().text == text && it.getItem().action)
                    it.getItem().action();
        }

        // Grand gets a category and Bells none, so the menu puts them under "Synth" and "Other".
        // The known list may hold them in either order, which is why the tests look up Grand's
        // index first.
        void addTwoTypes()
        {
            host().knownPlugins.addType (makeType ("Grand", "Synth", 11));
            host().knownPlugins.addType (makeType ("Bells", "", 12));
        }

        juce::StringArray errors;
        std::list<std::vector<MenuEntry>> menusSeen;   // a list: a new menu moves no earlier entry
    };
}

TEST_F (PluginHostEditorTest, AFreshStateShowsTheBuiltInSynthesizer)
{
    EXPECT_EQ (chooser()->pluginButton.getButtonText(), "Simple Synth");
    EXPECT_TRUE (chooser()->showEditorButton.isEnabled());

    const auto entries = menuEntries();
    ASSERT_GE (entries.size(), 3u);
    // Clear and Manage Plugins come first, then the built-in synthesizer, which is ticked while it
    // plays.
    EXPECT_EQ (entries[0].text, "Clear");
    EXPECT_TRUE (entries[0].enabled);
    EXPECT_FALSE (entries[0].ticked);
    EXPECT_EQ (entries[1].text, "Manage Plugins...");
    EXPECT_EQ (entries[2].text, "Simple Synth");
    EXPECT_TRUE (entries[2].ticked);
    for (const auto& e : entries)
        EXPECT_LT (e.id, 1) << e.text;   // the fixed items act through their own actions
}

TEST_F (PluginHostEditorTest, KnownPluginsAreListedByCategoryWithJuceIds)
{
    addTwoTypes();
    const auto types = host().knownPlugins.getTypes();
    // Menu ids follow the order of the known list. With Grand at index 0, Grand gets firstPluginId
    // and Bells firstPluginId + 1; with Grand at index 1, the two ids are swapped.
    const auto grandIndex = types[0].name == "Grand" ? 0 : 1;

    const auto* grand = entry ("Grand");
    const auto* bells = entry ("Bells");
    ASSERT_NE (grand, nullptr);
    ASSERT_NE (bells, nullptr);
    EXPECT_EQ (grand->subMenu, "Synth");
    EXPECT_EQ (bells->subMenu, "Other");   // no category
    EXPECT_EQ (grand->id, firstPluginId + grandIndex);
    EXPECT_EQ (bells->id, firstPluginId + 1 - grandIndex);
    EXPECT_FALSE (grand->ticked);   // the built-in synthesizer plays
}

TEST_F (PluginHostEditorTest, ChoosingAPluginWritesTheTreeAndUndoBringsTheSynthBack)
{
    addTwoTypes();
    const auto types = host().knownPlugins.getTypes();
    const int grandIndex = types[0].name == "Grand" ? 0 : 1;

    // The choice is written through the undo manager, so opening a transaction here makes the
    // whole choice one step.
    processor->undoManager.beginNewTransaction();
    chooser()->handleMenuResult (firstPluginId + grandIndex, types);

    EXPECT_EQ (root().synthMode.get(), SynthMode::RetunedMidi);
    EXPECT_EQ (root().loadedPlugin.get(), types[grandIndex].createIdentifierString());
    EXPECT_TRUE (chooser()->pluginJustChosen);
    EXPECT_EQ (chooser()->pluginButton.getButtonText(), "Grand");
    EXPECT_TRUE (chooser()->showEditorButton.isEnabled());
    EXPECT_TRUE (entry ("Grand")->ticked);
    // The category header is ticked as well while an item under it is the chosen one.
    EXPECT_TRUE (entry ("Synth")->ticked);
    EXPECT_FALSE (entry ("Simple Synth")->ticked);

    // A new transaction closes the choice's own, so the undo that follows takes back the whole
    // choice at once.
    processor->undoManager.beginNewTransaction();
    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_EQ (root().synthMode.get(), SynthMode::None);
    EXPECT_EQ (chooser()->pluginButton.getButtonText(), "Simple Synth");
    EXPECT_TRUE (entry ("Simple Synth")->ticked);

    // A dismissed menu changes nothing.
    chooser()->handleMenuResult (0, types);
    EXPECT_EQ (root().synthMode.get(), SynthMode::None);
}

TEST_F (PluginHostEditorTest, ClearLeavesNoInstrument)
{
    // A state is set first, so the test can check that Clear removes it along with the choice.
    root().loadedPluginState = "state";
    choose ("Clear");

    EXPECT_EQ (root().synthMode.get(), SynthMode::RetunedMidi);
    // Clear removes both properties from the tree rather than writing empty values, and keeps
    // RetunedMidi, so the button asks for a plug-in to be selected.
    EXPECT_FALSE (root().state.hasProperty (root().loadedPlugin.getPropertyID()));
    EXPECT_FALSE (root().state.hasProperty (root().loadedPluginState.getPropertyID()));
    EXPECT_EQ (chooser()->pluginButton.getButtonText(), "Select Plug-in");
    EXPECT_FALSE (chooser()->showEditorButton.isEnabled());
    // With nothing loaded, there is nothing left for Clear to do.
    EXPECT_FALSE (entry ("Clear")->enabled);
    for (const auto& e : menuEntries())
        EXPECT_FALSE (e.ticked) << e.text;

    // Choosing the built-in synthesizer returns to SynthMode::None and names it with the format
    // "internal".
    choose ("Simple Synth");
    EXPECT_EQ (root().synthMode.get(), SynthMode::None);
    EXPECT_EQ (root().loadedPluginFormat.get(), "internal");
    EXPECT_EQ (root().loadedPluginName.get(), "Simple Synth");
    EXPECT_EQ (chooser()->pluginButton.getButtonText(), "Simple Synth");
}

TEST_F (PluginHostEditorTest, ManagePluginsOpensThePluginManager)
{
    choose ("Manage Plugins...");
    // The overlay the item opens is the plug-in manager.
    ASSERT_NE (main().getOverlay(), nullptr);
    EXPECT_NE (dynamic_cast<PluginManagerOverlay*> (main().getOverlay()), nullptr);
}

TEST_F (PluginHostEditorTest, AnEditorShownWhenTheStateWasSavedComesBack)
{
    // A state saved with the plug-in shown makes a newly created editor bring back the overlay;
    // the test pumps messages until the overlay appears.
    root().pluginShown = true;
    editor = nullptr;
    createEditor();
    EXPECT_TRUE (frametest::pumpUntil ([this] { return main().getOverlay() != nullptr; }));
}

TEST_F (PluginHostEditorTest, TheEyeIsOffWhileTheLoadedInstrumentHasNoEditor)
{
    // Kars shows no editor of its own; the test VST3 shows JUCE's generic one.
    juce::StringArray identifiers;
    for (const auto& file : { testplugins::kars(), testplugins::sineSynthBundle() })
    {
        ASSERT_TRUE (host().scanAndAddFile (file.getFullPathName())) << file.getFullPathName();
        identifiers.add (testplugins::identifierIn (host().knownPlugins, file));
    }
    ASSERT_EQ (identifiers.size(), 2);

    // The two identifiers are loaded in turn, each paired with whether it has an editor. The eye's
    // tooltip is empty for one that has an editor and is noEditorText for one that has none.
    for (const auto& [identifier, hasEditor] : { std::pair { identifiers[0], false }, std::pair { identifiers[1], true } })
    {
        root().synthMode = SynthMode::RetunedMidi;
        root().loadedPlugin = identifier;
        // The wait is for this identifier's own instance, because the one loaded before it may
        // still be in the slot.
        ASSERT_TRUE (frametest::pumpUntil ([&] { return testplugins::isInstanceOf (host().getInstance(), identifier); }));
        EXPECT_EQ (chooser()->showEditorButton.isEnabled(), hasEditor) << identifier;
        EXPECT_EQ (chooser()->showEditorButton.getTooltip(), hasEditor ? "" : PluginHostEditor::noEditorText);
    }
}

TEST (PluginHostEditorEditionTest, TheMidiEffectHasNoInstrumentControl)
{
    // Declared first, the edition outlives the home, the processor and the editor made after it,
    // and the editor goes before its processor.
    const ScopedEdition midiEffect (Edition::midiEffect());
    TemporaryHome home;
    KelvaraStudioAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    // The menu bar belongs to the inner pluginEditor of the outer editor.
    auto* main = dynamic_cast<KelvaraStudioAudioProcessorEditor*> (editor.get())->pluginEditor.get();
    EXPECT_EQ (main->menuBar.pluginHostEditor, nullptr);
}
