/*
 * Holds the crash-record entry from construction until the watched editor has been found showing
 * at checksToOpen checks, or until the editor or the guard goes, then hands it back saying whether
 * the opening counts as done.
 */
#include "instrument/EditorOpeningGuard.h"

#include "instrument/PluginHostProcessor.h"

EditorOpeningGuard::EditorOpeningGuard (PluginHostProcessor& hostToUse)
    : host (&hostToUse),
      file (hostToUse.enterFirstEditorOpening())
{
}

EditorOpeningGuard::~EditorOpeningGuard()
{
    release (false);
}

void EditorOpeningGuard::watch (juce::Component& editorToWatch)
{
    // Without a record entry there is nothing to release, so no timer starts.
    if (! isGuarding())
        return;

    editor = &editorToWatch;
    startTimer (checkIntervalMs);
}

void EditorOpeningGuard::timerCallback()
{
    if (editor == nullptr)
    {
        release (false);
        return;
    }

    // Hidden checks do not reset the count: 10 showing checks 200 ms apart take at least 2 s.
    if (editor->isShowing() && ++checksShowing >= checksToOpen)
        release (true);
}

void EditorOpeningGuard::release (bool opened)
{
    stopTimer();

    if (! isGuarding())
        return;

    if (auto* hostNow = host.get())
        hostNow->leaveEditorOpening (file, opened);

    // An empty file makes isGuarding false, so later releases return early.
    file.clear();
}
