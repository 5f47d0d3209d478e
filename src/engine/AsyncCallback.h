#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/**
    Runs one stored callback on the message thread, some time after a trigger.

    Any thread may call triggerAsyncUpdate(); triggers that arrive before the
    callback has run are merged into one call. Without a callback the update
    does nothing. Destroying the object drops the callback and cancels a
    pending call, so a callback that captures its owner never runs after the
    owner is gone (as long as the owner holds this object as a member).

        AsyncCallback showEditorLater;
        showEditorLater.callback = [this] { showEditor(); };
        showEditorLater.triggerAsyncUpdate();
*/
class AsyncCallback : public juce::AsyncUpdater
{
public:
    AsyncCallback() = default;
    explicit AsyncCallback (std::function<void()> callbackToUse);
    ~AsyncCallback() override;

    std::function<void()> callback;

private:
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncCallback)
};
