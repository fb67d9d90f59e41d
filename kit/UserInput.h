#pragma once

#include <QEvent>

// Whether an event of the type is the user's input: keys, the mouse, a pen,
// a touch, a drag (what a modal window keeps from the windows it blocks; a
// close request is none). For the filters that keep input from the windows
// while long work runs (BackgroundWork, RecordsProgress).
bool isUserInput(QEvent::Type type);
