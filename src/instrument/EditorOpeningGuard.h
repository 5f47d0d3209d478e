#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginHostProcessor;

/**
    Guards the first opening of the hosted instrument's editor in this run with the crash record
    (PluginHostProcessor::enterFirstEditorOpening). A plug-in's editor may end the program while
    it opens, or soon after it is on screen (amsynth's GTK editor does on an X error it did not
    expect); the plug-in is then kept off at the next start instead of ending every later start
    the same way.

    Made right before the editor; it lets go of the record once the editor has been on screen
    for a while (then the plug-in's editor counts as opened and is not guarded again), or, with
    the editor still unproven, when the editor or the guard goes. Message thread only.
*/
class EditorOpeningGuard : private juce::Timer
{
public:
    explicit EditorOpeningGuard (PluginHostProcessor& host);
    ~EditorOpeningGuard() override;

    /** Whether the record names the plug-in because of this guard. */
    bool isGuarding() const noexcept { return file.isNotEmpty(); }

    /** Follows the editor made under this guard until it has been on screen long enough. */
    void watch (juce::Component& editor);

    // How long the editor must have been on screen: checks that find it showing, and their
    // interval. Counted in checks as well as time, so a busy message loop still gets to run the
    // editor's own timers in between.
    static constexpr int checkIntervalMs = 200;
    static constexpr int checksToOpen = 10;

private:
    void timerCallback() override;
    void release (bool opened);

    juce::WeakReference<PluginHostProcessor> host;
    juce::String file;
    juce::Component::SafePointer<juce::Component> editor;
    int checksShowing = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorOpeningGuard)
};
