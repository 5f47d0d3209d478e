#include "engine/AsyncCallback.h"

AsyncCallback::AsyncCallback (std::function<void()> callbackToUse)
    : callback (std::move (callbackToUse))
{
}

AsyncCallback::~AsyncCallback()
{
    cancelPendingUpdate();
    callback = nullptr;
}

void AsyncCallback::handleAsyncUpdate()
{
    // Copied first: the callback may replace itself (or be cleared) while it runs.
    if (auto toRun = callback)
        toRun();
}
