/*
 * Wraps a dialog in an overlay on the enclosing PluginEditor; without one, the dialog is destroyed
 * unshown.
 */
#include "ui/views/AllowedUserInputsDialog.h"

#include "ui/frame/PluginEditor.h"

void showDialogFor (juce::Component& component, std::unique_ptr<Dialog> dialog)
{
    if (auto* editor = component.findParentComponentOfClass<PluginEditor>())
        editor->showOverlay (std::make_unique<Dialog::Overlay> (std::move (dialog)));
}
