// Short sounds on the default sound device: a click for controls that answer the mouse audibly,
// an alarm for a safety trip.
#pragma once

// Requests one click and returns at once. The click plays on a worker thread; without a sound
// library or device nothing happens, silently. A request while a click is still playing is
// dropped, so clicks never pile up.
void PlayClick();

// Three short beeps, the same way: for an alarm the user must look at.
void PlayAlarm();
