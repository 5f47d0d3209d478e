/*
 * Supplies the rows of the plug-in manager's table. applySearchFilter rebuilds the row list from
 * every format's search paths, keeping the plug-ins whose name contains the filter text and
 * leaving out the program's own products. Cell texts, colours and toggle states are read from the
 * host's known plug-in list each time they are asked for, so they follow scans and blacklisting
 * without the rows being rebuilt. Turning a row on clears its blacklist entry, saves everything
 * and rescans its file; turning it off removes its known type. Sorting reorders the rows in place.
 */
#include "instrument/PluginListTableModel.h"

#include "app/ApplicationSettings.h"
#include "instrument/PluginHostProcessor.h"

namespace
{
    // Compared with the name the row shows, after a file-based format's name has become the file
    // name.
    bool isOwnProductName (const juce::String& name)
    {
        return name == "Kelvara Studio" || name == "Kelvara Studio Midi Effect";
    }

    // For these formats an identifier is a file path, so a row shows its file name without
    // extension, e.g. "/plugins/Synth.vst3" shows "Synth".
    bool namesFiles (const juce::AudioPluginFormat& format)
    {
        const auto name = format.getName();
        return name == "VST" || name == "VST3";
    }
}

PluginListTableModel::PluginListTableModel (juce::PluginListComponent& listToUse, PluginHostProcessor& hostToUse)
    : list (listToUse), host (hostToUse)
{
}

void PluginListTableModel::applySearchFilter (const juce::String& text)
{
    rows.clear();
    juce::SharedResourcePointer<ApplicationSettings> settings;

    for (auto* format : host.formatManager.getFormats())
    {
        // Searches each format's saved path recursively; a file is listed whether or not it has
        // been scanned.
        const auto path = settings->getPluginSearchPath (*format);
        for (const auto& id : format->searchPathsForPlugins (path, true, true))
        {
            auto name = format->getNameOfPluginFromIdentifier (id);
            // The filter matches the format's own name for the identifier, which is tested before
            // a VST or VST3 row takes its file name.
            if (! name.containsIgnoreCase (text))
                continue;

            if (namesFiles (*format))
                name = juce::File (id).getFileNameWithoutExtension();
            if (isOwnProductName (name))
                continue;

            rows.push_back (std::make_unique<Plugin> (Plugin { id, name, format, &list, &host.knownPlugins }));
        }
    }
}

juce::String PluginListTableModel::getCellText (int row, int columnId) const
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return {};

    const auto& plugin = *rows[(size_t) row];
    if (columnId == nameColumn)
        return plugin.name;
    if (columnId == formatColumn)
        return plugin.format != nullptr ? plugin.format->getName() : juce::String();

    // Name and format come from the row itself; every other column needs a scanned type and stays
    // empty while the file has none (never scanned, or turned off).
    const auto type = host.knownPlugins.getTypeForFile (plugin.fileOrIdentifier);
    if (type == nullptr)
        return {};

    switch (columnId)
    {
        case categoryColumn:     return type->category;
        case manufacturerColumn: return type->manufacturerName;
        case descriptionColumn:
        {
            // The descriptive name is shown only when it differs from the name. For example, a
            // descriptive name equal to the name and version "1.2" give "1.2"; when both parts are
            // empty the cell is "".
            juce::StringArray parts;
            if (type->descriptiveName != type->name)
                parts.add (type->descriptiveName);
            parts.add (type->version);
            parts.removeEmptyStrings();
            return parts.joinIntoString (" - ");
        }
        default:                 return {};
    }
}

bool PluginListTableModel::isBlacklisted (int row) const
{
    return juce::isPositiveAndBelow (row, (int) rows.size())
        && host.knownPlugins.getBlacklistedFiles().contains (rows[(size_t) row]->fileOrIdentifier);
}

bool PluginListTableModel::isEnabled (int row) const
{
    return juce::isPositiveAndBelow (row, (int) rows.size()) && isEnabled (host.knownPlugins, rows[(size_t) row]->fileOrIdentifier);
}

// A plug-in counts as on only while it has a known type and its file is not blacklisted, so a file
// whose scan crashed shows as off even if an older type is still known.
bool PluginListTableModel::isEnabled (const juce::KnownPluginList& known, const juce::String& fileOrIdentifier)
{
    return known.getTypeForFile (fileOrIdentifier) != nullptr && ! known.getBlacklistedFiles().contains (fileOrIdentifier);
}

void PluginListTableModel::paintRowBackground (juce::Graphics& g, int, int, int, bool selected)
{
    const auto background = list.findColour (juce::ListBox::backgroundColourId);
    g.fillAll (selected ? background.interpolatedWith (list.findColour (juce::ListBox::textColourId), 0.5f) : background);
}

void PluginListTableModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return;

    // Blacklisted rows are drawn in red, whatever the row's selection.
    g.setColour (isBlacklisted (row) ? juce::Colours::red : list.findColour (juce::ListBox::textColourId));
    g.setFont (juce::Font ((float) height * 0.7f, juce::Font::bold));
    g.drawFittedText (getCellText (row, columnId), 4, 0, width - 6, height, juce::Justification::centredLeft, 1, 0.9f);
}

void PluginListTableModel::setEnabled (int row, bool enabled)
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return;

    const auto& plugin = *rows[(size_t) row];
    if (enabled)
    {
        // A plug-in whose scan once crashed stays listed in red; turning it on is the user's
        // way to try it again, which the scanner would refuse while it is blacklisted.
        host.knownPlugins.removeFromBlacklist (plugin.fileOrIdentifier);
        if (plugin.format != nullptr)
        {
            // The scan runs the plug-in's code, which may kill the program.
            host.saveBeforeRunningPluginCode();
            // Scanning through the list component reports its result by changing the known list,
            // which refreshes the table.
            list.scanFor (*plugin.format, { plugin.fileOrIdentifier });
        }
    }
    else if (auto type = host.knownPlugins.getTypeForFile (plugin.fileOrIdentifier))
    {
        // Only the type is removed, so a later scan or toggle brings it back; the file is not
        // blacklisted.
        host.knownPlugins.removeType (*type);
    }
}

juce::Component* PluginListTableModel::refreshComponentForCell (int row, int columnId, bool, juce::Component* existing)
{
    // The table hands back the old component for every refresh; it is replaced each time, so only
    // the enabled column keeps one.
    delete existing;

    if (columnId != enabledColumn || ! juce::isPositiveAndBelow (row, (int) rows.size()))
        return nullptr;

    auto* toggle = new juce::ToggleButton();
    toggle->setToggleState (isEnabled (row), juce::dontSendNotification);
    toggle->onClick = [this, row, toggle]
    {
        const bool enabled = toggle->getToggleState();
        // The known list's change message refreshes the table, which shows the real state.
        toggle->setToggleState (false, juce::dontSendNotification);
        setEnabled (row, enabled);
    };
    return toggle;
}

void PluginListTableModel::sortOrderChanged (int columnId, bool forwards)
{
    auto& known = host.knownPlugins;
    auto text = [&known] (const Plugin& plugin, int column) -> juce::String
    {
        if (column == nameColumn)
            return plugin.name;
        if (column == formatColumn)
            return plugin.format != nullptr ? plugin.format->getName() : juce::String();
        const auto type = known.getTypeForFile (plugin.fileOrIdentifier);
        if (type == nullptr)
            return {};
        return column == categoryColumn ? type->category : type->manufacturerName;
    };

    std::function<bool (const std::unique_ptr<Plugin>&, const std::unique_ptr<Plugin>&)> less;
    if (columnId == enabledColumn)
        less = [&known] (const auto& a, const auto& b)
        {
            // Enabled rows sort before disabled ones; rows within each group keep no set order,
            // since std::sort is not stable.
            return isEnabled (known, a->fileOrIdentifier) && ! isEnabled (known, b->fileOrIdentifier);
        };
    else if (columnId >= nameColumn && columnId <= manufacturerColumn)
        less = [text, columnId] (const auto& a, const auto& b)
        {
            return text (*a, columnId).compare (text (*b, columnId)) < 0;
        };
    else
        return;

    // A backward sort runs the same comparison over reverse iterators, which leaves the rows in
    // descending order.
    if (forwards)
        std::sort (rows.begin(), rows.end(), less);
    else
        std::sort (rows.rbegin(), rows.rend(), less);
}
