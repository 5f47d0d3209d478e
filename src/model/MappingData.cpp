#include "model/MappingData.h"

MappingData::MappingData (juce::ValueTree mappingNode, juce::UndoManager* undoManagerToUse)
    : TreeWrapperBase (std::move (mappingNode), undoManagerToUse),
      modeEnabled (state, IDs::modeEnabled, undoManager, false)
{
}

std::vector<std::shared_ptr<KeyData>> MappingData::getKeys() const
{
    std::vector<std::shared_ptr<KeyData>> keys;
    keys.reserve ((size_t) state.getNumChildren());

    for (const auto& child : state)
        if (child.hasType (IDs::Key))
            keys.push_back (std::make_shared<KeyData> (child, undoManager));

    return keys;
}
