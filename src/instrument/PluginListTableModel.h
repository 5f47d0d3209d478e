#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginHostProcessor;

/**
    The Plugin Manager's table: every plug-in file or component that the formats find on their
    search paths (not only the known ones), with a toggle in the "Enabled" column that scans the
    row into the known list or removes it. Rows in red are blacklisted (their scan crashed);
    turning one on takes it off the blacklist and scans it again. Message thread only.
*/
class PluginListTableModel : public juce::TableListBoxModel
{
public:
    struct Plugin
    {
        juce::String fileOrIdentifier;
        juce::String name;
        juce::AudioPluginFormat* format = nullptr;
        juce::PluginListComponent* list = nullptr;
        juce::KnownPluginList* knownList = nullptr;
    };

    enum ColumnIds
    {
        nameColumn = 1,
        formatColumn = 2,
        categoryColumn = 3,
        manufacturerColumn = 4,
        descriptionColumn = 5,
        enabledColumn = 6
    };

    PluginListTableModel (juce::PluginListComponent& list, PluginHostProcessor& host);
    ~PluginListTableModel() override = default;

    int getNumRows() override { return (int) rows.size(); }
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void sortOrderChanged (int columnId, bool forwards) override;

    /** Lists again every plug-in on the search paths whose name (for VST and VST3 the full
        path) contains text, ignoring case; the program's own products are left out. */
    void applySearchFilter (const juce::String& text);

    /** The text of a cell as the table shows it ("Enabled" has none). */
    juce::String getCellText (int row, int columnId) const;

    /** Whether the row's file is on the known list's blacklist. */
    bool isBlacklisted (int row) const;

    /** Whether the row's toggle is on: the file has a known type and is not blacklisted (a
        plug-in that crashed the program while it was loaded keeps its type but is off, so one
        click turns it on again). */
    bool isEnabled (int row) const;

    /** What the row's toggle does: on scans the row (off its blacklist first), off removes its
        known type. */
    void setEnabled (int row, bool enabled);

    juce::PluginListComponent& list;
    PluginHostProcessor& host;
    std::vector<std::unique_ptr<Plugin>> rows;

private:
    static bool isEnabled (const juce::KnownPluginList& known, const juce::String& fileOrIdentifier);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginListTableModel)
};
