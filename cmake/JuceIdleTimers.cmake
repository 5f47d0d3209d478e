# JUCE 7.0.5's Linux window drives its repaints from a timer that runs at the display's refresh rate
# (100 Hz where the X server reports none, as Xvfb and many VNC servers do) for as long as the window
# exists, even when nothing is waiting to be painted. An idle program then wakes its timer thread and
# message thread a hundred times a second.
#
# Likewise the desktop polls the mouse position ten times a second for as long as any global mouse
# listener exists, and every juce::TextEditor is one for its whole life.
#
# This builds juce_gui_basics from a copy of the installed module with two changes:
# - the window starts its repaint timer when something asks for a repaint, and stops it once
#   everything is painted and the window's back buffer has been released (JUCE keeps it for three
#   seconds after the last paint); windows with vertical-blank listeners keep it running as before;
# - the desktop's mouse poll halves its rate each time it finds the mouse where it was, down to once
#   a second; a moving mouse or any mouse event brings it back to its own rate at once.
# - events that Xlib has read into its own queue are handled soon after: Xlib reads whatever
#   the server has sent while it waits for a reply (a window's state, the mouse position, the
#   check for finished paints), and the event loop, which only watches the connection, would not
#   see them until the next event arrives. A window grown by the program is painted beyond its old
#   size only when the server's exposure event is handled, so without this a grown window could
#   stay black until the mouse moved. (Stock JUCE has the same gap; its ever-running repaint
#   timer only made it rarer.)
# Every replacement is checked: a JUCE whose text differs stops the configure step instead of
# building something unpatched.

include(${CMAKE_CURRENT_LIST_DIR}/JucePatchedModule.cmake)

function(kelvara_use_idle_juce_timers)
    set(kelvara_idle_timers_failure "juce_gui_basics differs from JUCE 7.0.5: cannot make its timers idle")
    kelvara_copy_juce_module(juce_gui_basics patched_module)
    set(windowing_file "${patched_module}/native/juce_linux_Windowing.cpp")
    file(READ "${windowing_file}" text)

    # A repaint request starts the timer again if it had stopped.
    kelvara_replace_checked(text
        "            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));\n    }"
        "            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));\n\n        if (! vBlankManager.isTimerRunning())\n            updateVBlankTimer();\n    }"
        any "${kelvara_idle_timers_failure}")

    # After each tick: stop when there is nothing left to paint and no one listens for ticks.
    kelvara_replace_checked(text
        "        if (repainter != nullptr)\n            repainter->dispatchDeferredRepaints();\n    }"
        "        if (repainter != nullptr)\n            repainter->dispatchDeferredRepaints();\n\n        if (vBlankListeners.isEmpty() && (repainter == nullptr || repainter->isIdle()))\n            vBlankManager.stopTimer();\n    }"
        any "${kelvara_idle_timers_failure}")

    # The repaint manager tells when it is idle.
    kelvara_replace_checked(text
        "        void repaint (Rectangle<int> area)\n        {\n            regionsNeedingRepaint.add (area * peer.currentScaleFactor);\n        }"
        "        void repaint (Rectangle<int> area)\n        {\n            regionsNeedingRepaint.add (area * peer.currentScaleFactor);\n        }\n\n        bool isIdle() const\n        {\n            return regionsNeedingRepaint.isEmpty() && image.isNull()\n                && XWindowSystem::getInstance()->getNumPaintsPendingForWindow (peer.windowH) == 0;\n        }"
        any "${kelvara_idle_timers_failure}")

    file(WRITE "${windowing_file}" "${text}")

    set(x11_file "${patched_module}/native/x11/juce_linux_XWindowSystem.cpp")
    file(READ "${x11_file}" text)

    # Events that Xlib read into its queue while waiting for a reply are handled soon after.
    kelvara_replace_checked(text
        "namespace juce\n{\n\n#if JUCE_DEBUG && ! defined (JUCE_DEBUG_XERRORS)"
        "#include <juce_events/native/juce_linux_EventLoopInternal.h>\n\nnamespace juce\n{\n\n#if JUCE_DEBUG && ! defined (JUCE_DEBUG_XERRORS)"
        any "${kelvara_idle_timers_failure}")

    kelvara_replace_checked(text
        "XWindowSystemUtilities::ScopedXLock::ScopedXLock()\n{"
        "static std::atomic<bool> queuedEventsDispatchPending { false };\n\nstatic void dispatchQueuedEventsSoon (::Display* display)\n{\n    if (X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) == 0 || queuedEventsDispatchPending.exchange (true))\n        return;\n\n    const auto posted = MessageManager::callAsync ([]\n    {\n        queuedEventsDispatchPending = false;\n\n        if (auto* xWindow = XWindowSystem::getInstanceWithoutCreating())\n            if (auto* d = xWindow->getDisplay())\n                LinuxEventLoopInternal::invokeEventLoopCallbackForFd (X11Symbols::getInstance()->xConnectionNumber (d));\n    });\n\n    if (! posted)\n        queuedEventsDispatchPending = false;\n}\n\nXWindowSystemUtilities::ScopedXLock::ScopedXLock()\n{"
        any "${kelvara_idle_timers_failure}")

    kelvara_replace_checked(text
        "        if (auto* d = xWindow->getDisplay())\n            X11Symbols::getInstance()->xUnlockDisplay (d);\n}"
        "        if (auto* d = xWindow->getDisplay())\n        {\n            dispatchQueuedEventsSoon (d);\n            X11Symbols::getInstance()->xUnlockDisplay (d);\n        }\n}"
        any "${kelvara_idle_timers_failure}")

    file(WRITE "${x11_file}" "${text}")

    set(desktop_file "${patched_module}/desktop/juce_Desktop.cpp")
    file(READ "${desktop_file}" text)

    # A mouse found where it was polls again later, at most a second later.
    kelvara_replace_checked(text
        "    if (lastFakeMouseMove != getMousePositionFloat())\n        sendMouseMove();\n}"
        "    if (lastFakeMouseMove != getMousePositionFloat())\n        sendMouseMove();\n    else\n        startTimer (jmin (1000, getTimerInterval() * 2));\n}"
        any "${kelvara_idle_timers_failure}")

    file(WRITE "${desktop_file}" "${text}")

    kelvara_build_juce_module_from_copy(juce_gui_basics)
endfunction()
